#include "core/money.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"

namespace asset8 {

namespace {
double pow10(int n) {
  double p = 1.0;
  for (int i = 0; i < n; ++i) p *= 10.0;
  return p;
}
}  // namespace

double roundTo(double x, int decimals) {
  const double scale = pow10(decimals);
  double y = x * scale + (x >= 0 ? 0.5 : -0.5);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", y);
  y = std::trunc(std::strtod(buf, nullptr));
  double r = y / scale;
  if (r > -0.00000001 && r < 0.00000001) r = 0.0;
  return r;
}

double truncate(double x) {
  return std::trunc(x);
}

std::int64_t toTenThousandths(double x) {
  return roundHalfEven(x * static_cast<double>(Money::kScale));
}

std::int64_t roundHalfEven(double x) {
  // 2^63 is the first double past the 64-bit range; converting it, an infinity or a NaN
  // would give a meaningless count.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(x > -kLimit && x < kLimit)) throw AmountOverflow();
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
  // somebody changed it; be explicit so a stray fesetround cannot move a cent.
  const int saved = std::fegetround();
  if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(x);
  if (saved != FE_TONEAREST) std::fesetround(saved);
  return static_cast<std::int64_t>(r);
}

void Money::overflow() {
  throw AmountOverflow();
}

std::optional<Money> Money::parse(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (fraction.size() > 4) return std::nullopt;

  // The whole part: digits, with commas allowed only as thousands separators, so that
  // "1,5" is not read as 15 nor "1,2,3.4" as 123.4.
  std::int64_t units = 0;
  int digitsInGroup = 0;
  bool grouped = false;
  for (char c : whole) {
    if (c == ',') {
      if (digitsInGroup == 0 || (grouped && digitsInGroup != 3) || digitsInGroup > 3)
        return std::nullopt;
      grouped = true;
      digitsInGroup = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    ++digitsInGroup;
    // Past the range long before 64 bits: no overflow while reading.
    units = units * 10 + (c - '0');
    if (units > kMaxUnits / kScale) return std::nullopt;
  }
  if (grouped && digitsInGroup != 3) return std::nullopt;
  units *= kScale;
  std::int64_t scale = kScale;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    scale /= 10;
    units += (c - '0') * scale;
  }
  return fromUnits(negative ? -units : units);
}

std::string Money::rangeText() {
  const Money top = fromUnits(kMaxUnits);
  return (-top).toString(4, true) + " to " + top.toString(4, true);
}

std::string Money::toString(int decimals, bool thousands) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  std::int64_t divisor = 1;
  for (int i = decimals; i < 4; ++i) divisor *= 10;
  const bool negative = units_ < 0;
  // Magnitude as unsigned so that the most negative value does not overflow.
  std::uint64_t mag =
      negative ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  const std::uint64_t d = static_cast<std::uint64_t>(divisor);
  mag = (mag + d / 2) / d;  // half away from zero
  std::uint64_t fracScale = 1;
  for (int i = 0; i < decimals; ++i) fracScale *= 10;
  const std::uint64_t whole = mag / fracScale;
  const std::uint64_t frac = mag % fracScale;

  std::string digits = std::to_string(whole);
  if (thousands) {
    std::string grouped;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
      if (i > 0 && (n - i) % 3 == 0) grouped += ',';
      grouped += digits[static_cast<size_t>(i)];
    }
    digits = grouped;
  }
  std::string out = (negative && mag != 0) ? "-" : "";
  out += digits;
  if (decimals > 0) {
    std::string f = std::to_string(frac);
    out += '.';
    out.append(static_cast<size_t>(decimals) - f.size(), '0');
    out += f;
  }
  return out;
}

}  // namespace asset8
