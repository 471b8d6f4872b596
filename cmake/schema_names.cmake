# Writes OUT: a C++ header listing every table and field name of data/schema, upper-cased,
# sorted and without repeats, so that names written in the code are checked while it compiles.
set(_tables "")
set(_fields "")
foreach(_file ${DIR}/company.schema ${DIR}/catalogue.schema)
  file(STRINGS ${_file} _lines)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^TABLE[ \t]+([A-Za-z_0-9]+)")
      string(TOUPPER "${CMAKE_MATCH_1}" _name)
      list(APPEND _tables "${_name}")
    elseif(_line MATCHES "^[ \t]+TAG[ \t]")
      # an index tag, not a field
    elseif(_line MATCHES "^[ \t]+([A-Za-z_][-A-Za-z_0-9]*)[ \t]+[A-Za-z]")
      string(TOUPPER "${CMAKE_MATCH_1}" _name)
      list(APPEND _fields "${_name}")
    endif()
  endforeach()
endforeach()
foreach(_list _tables _fields)
  list(REMOVE_DUPLICATES ${_list})
  list(SORT ${_list})
  set(_text "")
  foreach(_name IN LISTS ${_list})
    string(APPEND _text "    \"${_name}\",\n")
  endforeach()
  set(${_list}_text "${_text}")
endforeach()
string(CONCAT _out "// Generated from data/schema; do not edit.\n#pragma once\n#include <string_view>\n\n"
  "namespace asset8::db::schema_names {\n\n"
  "inline constexpr std::string_view kTables[] = {\n${_tables_text}};\n\n"
  "inline constexpr std::string_view kFields[] = {\n${_fields_text}};\n\n"
  "}  // namespace asset8::db::schema_names\n")
# Written only when it changes, so that a comment edited in the schema rebuilds nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
endif()
if(NOT "${_old}" STREQUAL "${_out}")
  file(WRITE ${OUT} "${_out}")
endif()
