#pragma once

#include <cstdint>

#include "core/money.h"

// Rounding as the engine needs it thousands of times per asset. The shared round-to-n
// routine takes a text round trip that costs more than the rest of a posting; these give
// the same results without it (the engine's tests hold them to the shared routine bit for
// bit).
namespace asset8::engine {

// roundTo(x, decimals) without the text round trip. decimals 0..4.
double roundToFast(double x, int decimals);

// A double rounded to cents by the shared routine, as money.
inline Money centsOf(double x) {
  return Money::fromDouble(roundToFast(x, 2));
}

// Money rounded to cents, half away from zero, on the exact count: what Money::rounded()
// gives for every amount of four decimals.
constexpr Money centRound(Money m) {
  const std::int64_t u = m.units();
  const std::int64_t q = (u >= 0 ? u + 50 : u - 50) / 100;
  return Money::fromUnits(q * 100);
}

// The whole number of cents in an amount, truncated toward zero.
constexpr std::int64_t wholeCents(Money m) {
  return m.units() / 100;
}

// Trunc(amount x 100) / 100 on the exact count.
constexpr Money truncCents(Money m) {
  return Money::fromUnits(m.units() / 100 * 100);
}

inline constexpr Money kCent = Money::fromCents(1);

}  // namespace asset8::engine
