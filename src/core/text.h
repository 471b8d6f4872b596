#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace asset8::text {

std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string trimRight(std::string_view s);
std::string trim(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

}  // namespace asset8::text
