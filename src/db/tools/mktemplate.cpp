// Build step: writes the company template archives from the schema, the seed rows and the
// built-in report layouts (one REPORTS row per standard report, so that a new company
// can edit its layouts from the start).
#include <cstdio>
#include <exception>
#include <filesystem>

#include "db/company_template.h"
#include "reports/builtin_layouts.h"
#include "reports/layout.h"

int main(int argc, char** argv) {
  using namespace asset8;
  if (argc != 3) {
    std::fprintf(stderr, "usage: asset8-mktemplate OUTPUT_FOLDER SEED_FOLDER\n");
    return 2;
  }
  try {
    db::company_template::buildArchives(argv[1], argv[2], [](db::Store& store) {
      for (const reports::BuiltInLayoutText& t : reports::builtInLayoutTexts())
        reports::storeLayout(store, reports::parseLayout(t.json));
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset8-mktemplate: %s\n", e.what());
    return 1;
  }
  return 0;
}
