#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace asset8 {

// Round to n decimals the way every figure of the system is rounded: half away from
// zero, with the binary noise of the intermediate product removed by a two-decimal
// text round trip, and results that are practically zero made exactly zero.
double roundTo(double x, int decimals);

// Truncation toward zero.
double truncate(double x);

// Round half to even at the fourth decimal: the conversion of a double into money.
std::int64_t toTenThousandths(double x);

// Round a double to the nearest integer, halves to even. A value that is not a number,
// or too large for 64 bits, throws AmountOverflow.
std::int64_t roundHalfEven(double x);

// A currency amount: an exact count of ten-thousandths. Arithmetic that would leave
// 64 bits throws AmountOverflow instead of wrapping.
class Money {
 public:
  static constexpr std::int64_t kScale = 10000;
  // The largest amount the system takes in, either sign: 999 999 999 999.9999. Some nine
  // hundred such amounts still add up within 64 bits, and their products with the
  // factors, rates and quantities of the system stay within it; whatever goes past it
  // throws.
  static constexpr std::int64_t kMaxUnits = 9'999'999'999'999'999;

  constexpr Money() = default;
  static constexpr Money fromUnits(std::int64_t tenThousandths) {
    Money m;
    m.units_ = tenThousandths;
    return m;
  }
  static Money fromDouble(double value) { return fromUnits(toTenThousandths(value)); }
  static constexpr Money fromCents(std::int64_t cents) {
    std::int64_t units = 0;
    if (__builtin_mul_overflow(cents, std::int64_t{100}, &units)) overflow();
    return fromUnits(units);
  }
  // Reads an amount as it is typed or imported: "1234.5", "-0.0001", "+7", "1,234.56"
  // (commas only between groups of three digits). nullopt on anything else: more than
  // four decimals, misplaced commas ("1,5", "1,2,3.4"), exponents, "inf", "nan", or an
  // amount outside the range.
  static std::optional<Money> parse(std::string_view text);
  // Whether the amount lies within the range the system takes in.
  constexpr bool inRange() const { return units_ >= -kMaxUnits && units_ <= kMaxUnits; }
  // The range in the user's words: "-999,999,999,999.9999 to 999,999,999,999.9999".
  static std::string rangeText();

  constexpr std::int64_t units() const { return units_; }
  double toDouble() const { return static_cast<double>(units_) / kScale; }
  constexpr bool isZero() const { return units_ == 0; }

  constexpr Money operator-() const {
    std::int64_t units = 0;
    if (__builtin_sub_overflow(std::int64_t{0}, units_, &units)) overflow();
    return fromUnits(units);
  }
  constexpr Money& operator+=(Money o) {
    std::int64_t units = 0;
    if (__builtin_add_overflow(units_, o.units_, &units)) overflow();
    units_ = units;
    return *this;
  }
  constexpr Money& operator-=(Money o) {
    std::int64_t units = 0;
    if (__builtin_sub_overflow(units_, o.units_, &units)) overflow();
    units_ = units;
    return *this;
  }
  friend constexpr Money operator+(Money a, Money b) { return a += b; }
  friend constexpr Money operator-(Money a, Money b) { return a -= b; }
  // Products and quotients are computed in double and rounded back half to even.
  // Computed on the exact count so that no binary noise enters before the rounding.
  friend Money operator*(Money a, double f) { return fromUnits(roundHalfEven(a.scaled() * f)); }
  friend Money operator*(double f, Money a) { return a * f; }
  friend Money operator/(Money a, double d) { return fromUnits(roundHalfEven(a.scaled() / d)); }
  friend constexpr auto operator<=>(Money, Money) = default;

  // The shared rounding routine applied to the amount (n <= 4).
  Money roundedTo(int decimals) const { return fromDouble(roundTo(toDouble(), decimals)); }
  Money rounded() const { return roundedTo(2); }

  // Fixed decimals, rounded half away from zero on the exact value; optional thousands
  // separators ("#,##0.00").
  std::string toString(int decimals = 2, bool thousands = false) const;

 private:
  [[noreturn]] static void overflow();
  double scaled() const { return static_cast<double>(units_); }
  std::int64_t units_ = 0;
};

}  // namespace asset8
