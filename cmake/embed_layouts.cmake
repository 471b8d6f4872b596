# Writes OUT: a C++ file holding every built-in report layout of DIR (*.json) as a
# string constant, so that the program and the company template read the same files.
file(GLOB _files ${DIR}/*.json)
list(SORT _files)
set(_body "")
foreach(_f ${_files})
  file(READ ${_f} _json)
  get_filename_component(_stem ${_f} NAME_WE)
  string(APPEND _body "  {\"${_stem}\", R\"ASSET8LAYOUT(${_json})ASSET8LAYOUT\"},\n")
endforeach()
file(WRITE ${OUT} "// Generated from data/layouts; do not edit.\n"
  "#include \"reports/builtin_layouts.h\"\n"
  "namespace asset8::reports {\n"
  "std::span<const BuiltInLayoutText> builtInLayoutTexts() {\n"
  "  static const BuiltInLayoutText texts[] = {\n${_body}  {\"\", \"\"}};\n"
  "  return {texts, sizeof texts / sizeof texts[0] - 1};\n"
  "}\n}\n")
