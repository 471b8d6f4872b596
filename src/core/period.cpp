/*
 * Converts YYYYMM period strings to and from their year and period number, and does the runs'
 * period arithmetic on them. All parsing goes through digits, so a non-numeric part reads as 0
 * instead of failing.
 */
#include "core/period.h"

#include <cstdio>

#include "core/text.h"

namespace asset8::period {

namespace {
// Only an optional leading minus and decimal digits are read: "-12" gives -12, while "19a9" and
// empty text give 0.
int digits(std::string_view s) {
  if (s.empty()) return 0;
  int v = 0;
  bool negative = false;
  size_t i = 0;
  if (s[0] == '-') {
    negative = true;
    i = 1;
  }
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}
}  // namespace

int yearOf(std::string_view p) {
  return digits(p.substr(0, 4));
}

int numberOf(std::string_view p) {
  // Without a fifth character there is no number part, so "2024" gives 0.
  return p.size() > 4 ? digits(p.substr(4, 2)) : 0;
}

// The runs make twelve periods of every asset: the usual years and numbers are written digit
// by digit, anything else as printf has it.
std::string make(int year, int number) {
  if (year >= 0 && year <= 9999 && number >= 0 && number <= 99) {
    std::string out(6, '0');
    text::putDigits(&out[0], year, 4);
    text::putDigits(&out[4], number, 2);
    return out;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d%02d", year, number);
  return buf;
}

std::string yearText(int year) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", year);
  return buf;
}

bool isWellFormed(std::string_view p) {
  if (p.size() != 6) return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string next(std::string_view p) {
  const int y = yearOf(p), n = numberOf(p);
  // Period 12 or later rolls into period 1 of the next year: next("202412") gives "202501".
  return n >= 12 ? make(y + 1, 1) : make(y, n + 1);
}

std::string previous(std::string_view p) {
  const int y = yearOf(p), n = numberOf(p);
  return n <= 1 ? make(y - 1, 12) : make(y, n - 1);
}

int monthsAhead(std::string_view p, std::string_view w) {
  // P "202502" against W "202411" gives 24302 - 24299 = 3. When P is not later, "202401" against
  // "202412" gives 202401 - 202412 = -11.
  if (p > w) return (yearOf(p) * 12 + numberOf(p)) - (yearOf(w) * 12 + numberOf(w));
  return digits(p) - digits(w);
}

std::string remainingLifeText(std::string_view retire, std::string_view flag, std::string_view w) {
  if (flag == "N" || flag == "D" || retire.empty() || !(retire > w)) return "0 Years 0 Months";
  // A negative month difference borrows a year: retire "202603" and W "202410" give m = -7, so the
  // text is 1 Years 5 Months.
  const int m = numberOf(retire) - numberOf(w);
  int years = yearOf(retire) - yearOf(w);
  if (m < 0) --years;
  const int months = m < 0 ? m + 12 : m;
  return std::to_string(years) + " Years " + std::to_string(months) + " Months";
}

int periodsBetween(std::string_view s, std::string_view e) {
  // Both ends count: "202401" to "202412" gives 0 * 12 + 12 - 1 + 1 = 12.
  return (yearOf(e) - yearOf(s)) * 12 + numberOf(e) - numberOf(s) + 1;
}

bool startYearMatches(std::string_view year, std::string_view startDepr) {
  return startDepr.substr(0, 4) == year;
}

bool yearBefore(int year, std::string_view p) {
  return yearOf(p) < year;
}

}  // namespace asset8::period
