#include "engine/rounding.h"

#include <cmath>

namespace asset8::engine {

namespace {

constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// The integer part the shared routine takes of x x 10^n.
double scaledWhole(double x, double scale) {
  const double y = x * scale + (x >= 0 ? 0.5 : -0.5);
  double t = std::trunc(y);
  // The shared routine writes y with two decimals before it takes the integer part, so a
  // y within half a hundredth below the next whole number is lifted to it. y - t is exact,
  // and no double equals 0.995 exactly, so the comparison decides as the text does.
  if (y >= 0) {
    if (y - t > 0.995) t += 1.0;
  } else {
    if (t - y > 0.995) t -= 1.0;
  }
  return t;
}

}  // namespace

double roundToFast(double x, int decimals) {
  const double scale = kScale[decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals)];
  const double t = scaledWhole(x, scale);
  double r = t / scale;
  if (r > -0.00000001 && r < 0.00000001) r = 0.0;
  return r;
}

}  // namespace asset8::engine
