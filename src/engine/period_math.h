#pragma once

#include <string>
#include <string_view>

// Period arithmetic the calculators need beyond the core period routines.
namespace asset8::engine {

// Period and year strings compare as text: both parts have a fixed width.
inline int compareText(std::string_view a, std::string_view b) {
  return a.compare(b);
}
inline bool same(std::string_view a, std::string_view b) {
  return a == b;
}
inline bool before(std::string_view a, std::string_view b) {
  return a < b;
}
inline bool after(std::string_view a, std::string_view b) {
  return a > b;
}
inline bool notAfter(std::string_view a, std::string_view b) {
  return a <= b;
}
inline bool notBefore(std::string_view a, std::string_view b) {
  return a >= b;
}

// The number the digits of s spell, -1 when s is empty or any character is not a digit.
inline int digitsValue(std::string_view s) {
  if (s.empty()) return -1;
  int value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// yyyymm of a six-digit period, -1 for anything else.
inline int periodKey(std::string_view p) {
  return p.size() == 6 ? digitsValue(p) : -1;
}

// yyyy of a four-digit year, -1 for anything else.
inline int yearKey(std::string_view y) {
  return y.size() == 4 ? digitsValue(y) : -1;
}

// The number of two decimal digits, -1 when either is not a digit.
inline int twoDigits(char tens, char units) {
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  return (tens - '0') * 10 + (units - '0');
}

// Year text followed by the two-digit period number.
std::string periodOf(std::string_view year, int k);

// A period string set against the periods of one year: period k of the year (the year
// followed by the two-digit k) is compared with it as text without being written out.
// Both views must outlive the mark.
class PeriodMark {
 public:
  PeriodMark() = default;
  PeriodMark(std::string_view year, std::string_view period) : year_(year), period_(period) {
    const int y = yearKey(year), p = periodKey(period);
    numeric_ = y >= 0 && p >= 0;
    base_ = y * 100;
    key_ = p;
  }
  // Below, equal to or above 0 as period k is before, the same as or after the period.
  int compare(int k) const {
    if (numeric_) return base_ + k < key_ ? -1 : (base_ + k > key_ ? 1 : 0);
    return compareText(periodOf(year_, k), period_);
  }

 private:
  std::string_view year_, period_;
  bool numeric_ = false;
  int base_ = 0, key_ = 0;
};

// period::make and period::yearText, written digit by digit for the years 0 to 9999.
std::string makePeriod(int year, int number);
std::string yearText(int year);

// True when the first four characters are digits.
inline bool hasNumericYear(std::string_view p) {
  if (p.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

// The period n months after p (n may be negative): n is added to the period number and
// carried into the year in steps of 12. Empty when p is not six digits.
std::string addMonths(std::string_view p, int n);

// Months from s to p: (year(p) - year(s)) x 12 + MM(p) - MM(s).
int monthsFrom(std::string_view s, std::string_view p);

// Trunc of a factor as a whole number, held to a range that no life reaches.
int truncFactor(double f);

// Blanks trimmed from both ends.
inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A revaluation start that names a period ("000000" is what a new asset carries).
inline bool isRevaluationStart(std::string_view p) {
  p = trimmed(p);
  return !p.empty() && p != "000000";
}

}  // namespace asset8::engine
