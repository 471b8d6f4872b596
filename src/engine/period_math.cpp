/*
 * Builds six-character period text ("yyyymm") and four-character year text digit by digit, shifts
 * a period by a number of months, and counts the months between two periods. Years outside 0 to
 * 9999 and period numbers outside 0 to 99 fall back to the core period routines.
 */
#include "engine/period_math.h"

#include <cmath>

#include "core/period.h"

namespace asset8::engine {

namespace {

// n must be 0 to 9. Callers pass single digits taken with / and % from values already checked to
// be in range.
char digit(int n) {
  return static_cast<char>('0' + n);
}

}  // namespace

std::string makePeriod(int year, int number) {
  if (year < 0 || year > 9999 || number < 0 || number > 99) return period::make(year, number);
  return {digit(year / 1000), digit(year / 100 % 10), digit(year / 10 % 10),
          digit(year % 10),   digit(number / 10),     digit(number % 10)};
}

std::string yearText(int year) {
  if (year < 0 || year > 9999) return period::yearText(year);
  return {digit(year / 1000), digit(year / 100 % 10), digit(year / 10 % 10), digit(year % 10)};
}

std::string addMonths(std::string_view p, int n) {
  const int key = periodKey(p);
  if (key < 0) return {};
  // Months counted from January of year 0. For example, 202411 plus 3 gives 2024 x 12 + 11 - 1 + 3
  // = 24301, which is year 2025, month 1 + 1 = 2, so "202502".
  const int total = key / 100 * 12 + key % 100 - 1 + n;
  // Floor division, so a negative total still leaves a month of 1 to 12.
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
  // For a year that is not four characters, the year is copied as it stands and two digits of k
  // are appended.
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
  // NaN is the only value that differs from itself, and it gives 0.
  if (!(f == f)) return 0;
  // Clamped so that the cast to int below stays in range.
  if (f > 1e6) return 1000000;
  if (f < -1e6) return -1000000;
  return static_cast<int>(std::trunc(f));
}

}  // namespace asset8::engine
