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

// Round a double to the nearest integer, halves to even.
std::int64_t roundHalfEven(double x);

// A currency amount: an exact count of ten-thousandths.
class Money {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money fromUnits(std::int64_t tenThousandths) {
    Money m;
    m.units_ = tenThousandths;
    return m;
  }
  static Money fromDouble(double value) { return fromUnits(toTenThousandths(value)); }
  static constexpr Money fromCents(std::int64_t cents) { return fromUnits(cents * 100); }
  // Reads "1234.5", "-0.0001", "1,234.56"; nullopt on anything else or on more than
  // four decimals.
  static std::optional<Money> parse(std::string_view text);

  constexpr std::int64_t units() const { return units_; }
  double toDouble() const { return static_cast<double>(units_) / kScale; }
  constexpr bool isZero() const { return units_ == 0; }

  constexpr Money operator-() const { return fromUnits(-units_); }
  constexpr Money& operator+=(Money o) {
    units_ += o.units_;
    return *this;
  }
  constexpr Money& operator-=(Money o) {
    units_ -= o.units_;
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
  double scaled() const { return static_cast<double>(units_); }
  std::int64_t units_ = 0;
};

}  // namespace asset8
