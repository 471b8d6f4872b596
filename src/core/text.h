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

// Writes `value` (0 to 10^width - 1) at `out` as `width` decimal digits, zeros in front.
inline void putDigits(char* out, int value, int width) {
  for (int k = width - 1; k >= 0; --k, value /= 10) out[k] = static_cast<char>('0' + value % 10);
}

}  // namespace asset8::text
