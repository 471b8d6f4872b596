#include "engine/period_math.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/period.h"

namespace asset8::engine {

namespace {

// "00" to "99", for writing two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void writeTwoDigits(char* out, int n) {
  std::memcpy(out, kDigitPairs.data() + 2 * n, 2);
}

}  // namespace

// The digits are written into a buffer of fixed length first, two at a time, so that the
// string is made by one copy of a known size.
std::string makePeriod(int year, int number) {
  if (year < 0 || year > 9999 || number < 0 || number > 99) return period::make(year, number);
  char s[6];
  writeTwoDigits(s, year / 100);
  writeTwoDigits(s + 2, year % 100);
  writeTwoDigits(s + 4, number);
  return std::string(s, sizeof s);
}

std::string yearText(int year) {
  if (year < 0 || year > 9999) {
    std::string s = period::make(year, 0);
    s.resize(s.size() - 2);
    return s;
  }
  char s[4];
  writeTwoDigits(s, year / 100);
  writeTwoDigits(s + 2, year % 100);
  return std::string(s, sizeof s);
}

std::string addMonths(std::string_view p, int n) {
  const int key = periodKey(p);
  if (key < 0) return {};
  const int total = key / 100 * 12 + key % 100 - 1 + n;
  const int year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  return makePeriod(year, total - year * 12 + 1);
}

std::string periodOf(std::string_view year, int k) {
  if (year.size() == 4 && k >= 0 && k <= 99) {
    const char p[6] = {year[0],
                       year[1],
                       year[2],
                       year[3],
                       static_cast<char>('0' + k / 10),
                       static_cast<char>('0' + k % 10)};
    return std::string(p, sizeof p);
  }
  std::string s(year.size() + 2, '0');
  year.copy(s.data(), year.size());
  s[year.size()] = static_cast<char>('0' + k / 10);
  s[year.size() + 1] = static_cast<char>('0' + k % 10);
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

}  // namespace asset8::engine
