#pragma once

#include <cmath>
#include <cstdint>

#include "core/money.h"

// Rounding as the engine needs it thousands of times per asset. The shared round-to-n
// routine takes a text round trip that costs more than the rest of a posting; these give
// the same results without it (the engine's tests hold them to the shared routine bit for
// bit).
namespace asset8::engine {

// roundTo(x, decimals) without the text round trip. decimals 0..4.
double roundToFast(double x, int decimals);

// The whole number of cents the shared routine rounds x to.
inline std::int64_t roundedCents(double x) {
  if (x == 0) return 0;
  // x x 100 + 0.5 away from zero; a value within half a hundredth below the next whole
  // number is lifted to it, as the routine's two-decimal text does (see roundToFast).
  const double y = x * 100.0 + (x >= 0 ? 0.5 : -0.5);
  // Truncated by conversion, which is exact below 2^53 and cheaper than trunc on every
  // processor; larger magnitudes (no asset has them) go through trunc.
  double t =
      y > -9.0e15 && y < 9.0e15 ? static_cast<double>(static_cast<std::int64_t>(y)) : std::trunc(y);
  if (y >= 0) {
    if (y - t > 0.995) t += 1.0;
  } else {
    if (t - y > 0.995) t -= 1.0;
  }
  return static_cast<std::int64_t>(t);
}

// A double rounded to cents by the shared routine, as money.
inline Money centsOf(double x) {
  return Money::fromCents(roundedCents(x));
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

// The whole number of cents by which a sum of rounded amounts misses the unrounded sum,
// truncated toward zero, sign dropped: the count of the cent corrections. The unrounded
// sum is a sum of doubles, so their difference is taken to six decimals first; binary
// noise (0.0299999... for three cents) then never costs a cent, and a shortfall of 3.93
// cents is still 3.
inline std::int64_t centsToCorrect(double unrounded, Money rounded) {
  const std::int64_t micro = std::llround((unrounded - rounded.toDouble()) * 1e6);
  return (micro < 0 ? -micro : micro) / 10000;
}

// Trunc(amount x 100) / 100 on the exact count.
constexpr Money truncCents(Money m) {
  return Money::fromUnits(m.units() / 100 * 100);
}

inline constexpr Money kCent = Money::fromCents(1);

}  // namespace asset8::engine
