#include "engine/period_math.h"

#include <cmath>

#include "core/period.h"

namespace asset8::engine {

bool hasNumericYear(std::string_view p) {
  if (p.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

std::string addMonths(std::string_view p, int n) {
  if (!period::isWellFormed(p)) return {};
  const int total = period::yearOf(p) * 12 + period::numberOf(p) - 1 + n;
  const int year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  return period::make(year, total - year * 12 + 1);
}

std::string periodOf(std::string_view year, int k) {
  std::string s(year);
  s += static_cast<char>('0' + k / 10);
  s += static_cast<char>('0' + k % 10);
  return s;
}

int monthsFrom(std::string_view s, std::string_view p) {
  return (period::yearOf(p) - period::yearOf(s)) * 12 + period::numberOf(p) - period::numberOf(s);
}

int truncFactor(double f) {
  if (!(f == f)) return 0;
  if (f > 1e6) return 1000000;
  if (f < -1e6) return -1000000;
  return static_cast<int>(std::trunc(f));
}

bool isRevaluationStart(std::string_view p) {
  p = trimmed(p);
  return !p.empty() && p != "000000";
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace asset8::engine
