#pragma once

// The built-in layouts of the standard reports: the JSON files of data/layouts, compiled
// into the program. A new company's template ships them as rows of REPORTS too.

#include <span>
#include <string_view>

namespace asset8::reports {

struct BuiltInLayoutText {
  std::string_view file;  // the file's name without ".json": the report code in lower case
  std::string_view json;
};

std::span<const BuiltInLayoutText> builtInLayoutTexts();

}  // namespace asset8::reports
