# Writes OUT: a C++ file holding the schema data files as string constants.
file(READ ${DIR}/company.schema _company)
file(READ ${DIR}/catalogue.schema _catalogue)
file(WRITE ${OUT} "// Generated from data/schema; do not edit.\n#include <string_view>\n"
  "namespace asset8::db::data {\n"
  "extern const std::string_view kCompanySchema;\nextern const std::string_view kCatalogueSchema;\n"
  "const std::string_view kCompanySchema = R\"ASSET8SCHEMA(${_company})ASSET8SCHEMA\";\n"
  "const std::string_view kCatalogueSchema = R\"ASSET8SCHEMA(${_catalogue})ASSET8SCHEMA\";\n"
  "}\n")
