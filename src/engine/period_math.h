#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Period arithmetic the calculators need beyond the core period routines.
namespace asset8::engine {

// Period and year strings compare as text. These compare inline: a run compares periods
// millions of times and a library call costs more than the comparison itself.
inline int compareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
inline bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareText(a, b) == 0;
}
inline bool before(std::string_view a, std::string_view b) {
  return compareText(a, b) < 0;
}
inline bool after(std::string_view a, std::string_view b) {
  return compareText(a, b) > 0;
}
inline bool notAfter(std::string_view a, std::string_view b) {
  return compareText(a, b) <= 0;
}
inline bool notBefore(std::string_view a, std::string_view b) {
  return compareText(a, b) >= 0;
}

// yyyymm of a six-digit period, -1 for anything else. A posting parses every row it reads,
// so the digits are checked and combined a word at a time: each byte must lie in 0x30..0x39
// (high half 3, and still 3 after adding 6), then neighbouring digits are paired by one
// multiply and shift. The six bytes are read as a word of four and one of two and joined
// in a register: stored into a zeroed word of eight and read back, the two writes cannot
// be forwarded to the read, which then waits for them to reach the cache.
inline int periodKey(std::string_view p) {
  if (p.size() != 6) return -1;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t lo = 0;
    std::uint16_t hi = 0;
    std::memcpy(&lo, p.data(), 4);
    std::memcpy(&hi, p.data() + 4, 2);
    const std::uint64_t x = lo | static_cast<std::uint64_t>(hi) << 32;
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0ull, zeros = 0x303030303030ull;
    if ((x & high) != zeros || ((x + 0x060606060606ull) & high) != zeros) return -1;
    const std::uint64_t d = x - zeros;
    const std::uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FFull;
    return static_cast<int>((pairs & 0xFF) * 10000 + ((pairs >> 16) & 0xFF) * 100 +
                            ((pairs >> 32) & 0xFF));
  } else {
    const unsigned d0 = static_cast<unsigned char>(p[0]) - 48u,
                   d1 = static_cast<unsigned char>(p[1]) - 48u,
                   d2 = static_cast<unsigned char>(p[2]) - 48u,
                   d3 = static_cast<unsigned char>(p[3]) - 48u,
                   d4 = static_cast<unsigned char>(p[4]) - 48u,
                   d5 = static_cast<unsigned char>(p[5]) - 48u;
    if ((d0 > 9) | (d1 > 9) | (d2 > 9) | (d3 > 9) | (d4 > 9) | (d5 > 9)) return -1;
    return static_cast<int>(((d0 * 10 + d1) * 10 + d2) * 1000 + d3 * 100 + d4 * 10 + d5);
  }
}

// yyyy of a four-digit year, -1 for anything else. The same word-wise reading.
inline int yearKey(std::string_view y) {
  if (y.size() != 4) return -1;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t x = 0;
    std::memcpy(&x, y.data(), 4);
    constexpr std::uint32_t high = 0xF0F0F0F0u, zeros = 0x30303030u;
    if ((x & high) != zeros || ((x + 0x06060606u) & high) != zeros) return -1;
    const std::uint32_t d = x - zeros;
    const std::uint32_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FFu;
    return static_cast<int>((pairs & 0xFF) * 100 + (pairs >> 16));
  } else {
    const unsigned d0 = static_cast<unsigned char>(y[0]) - 48u,
                   d1 = static_cast<unsigned char>(y[1]) - 48u,
                   d2 = static_cast<unsigned char>(y[2]) - 48u,
                   d3 = static_cast<unsigned char>(y[3]) - 48u;
    if ((d0 > 9) | (d1 > 9) | (d2 > 9) | (d3 > 9)) return -1;
    return static_cast<int>(d0 * 1000 + d1 * 100 + d2 * 10 + d3);
  }
}

// The number of two decimal digits, -1 when either is not a digit.
inline int twoDigits(char tens, char units) {
  const unsigned t = static_cast<unsigned char>(tens) - 48u,
                 u = static_cast<unsigned char>(units) - 48u;
  return t <= 9 && u <= 9 ? static_cast<int>(t * 10 + u) : -1;
}

// A text of four characters held as one word, for the texts a posting compares with
// every row it reads (the year, the year before): is() compares a whole text with it and
// startsPeriod() the first four characters of a six-character period. A text of another
// length is compared as text. The text must outlive the word.
class TextWord {
 public:
  explicit TextWord(std::string_view text) : text_(text) {
    if (text_.size() == 4) std::memcpy(&word_, text_.data(), 4);
  }
  bool is(std::string_view s) const {
    if (text_.size() != 4) return s == text_;
    return s.size() == 4 && wordOf(s) == word_;
  }
  bool startsPeriod(std::string_view p) const {
    return text_.size() == 4 && p.size() == 6 && wordOf(p) == word_;
  }

 private:
  static std::uint32_t wordOf(std::string_view s) {
    std::uint32_t w;
    std::memcpy(&w, s.data(), 4);
    return w;
  }
  std::string_view text_;
  std::uint32_t word_ = 0;
};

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

// period::make and period::yearText without the formatting library.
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
