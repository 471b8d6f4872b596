/*
 * Implements Value's conversions by visiting the variant with an Overloaded set of lambdas, one
 * per alternative, so each conversion states its result for every stored type. Null gives each
 * target's empty result. Alternatives with no sensible meaning also give that empty result instead
 * of throwing. The one exception is toMoney, which throws AmountOverflow when an integer cannot be
 * scaled. display() returns toString().
 */
#include "db/value.h"

#include <cstdlib>
#include <type_traits>

#include "core/error.h"

namespace asset8::db {

namespace {
// Merges the lambdas into one callable whose operator() overloads are chosen by the variant's
// stored type.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// The deduction guide lets Overloaded{...} take its base classes from the lambdas written in the
// braces.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string doubleText(double d) {
  char buf[64];
  // "%.15g" keeps up to 15 significant digits and drops trailing zeros, so 2.5 prints as "2.5" and
  // 1e20 as "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}
}  // namespace

// Logicals print as "T" or "F", money with four decimals, dates in ISO form, and blob bytes are
// copied as characters.
std::string Value::toString() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](std::int64_t v) { return std::to_string(v); },
                        [](double v) { return doubleText(v); },
                        [](const std::string& v) { return v; },
                        [](Money v) { return v.toString(4); },
                        [](Date v) { return v.toIso(); },
                        [](bool v) { return std::string(v ? "T" : "F"); },
                        [](const Blob& v) { return std::string(v.begin(), v.end()); },
                    },
                    v_);
}

std::int64_t Value::toInt() const {
  return std::visit(
      Overloaded{
          [](std::monostate) -> std::int64_t { return 0; },
          [](std::int64_t v) { return v; },
          [](double v) { return static_cast<std::int64_t>(v); },
          [](const std::string& v) -> std::int64_t { return std::strtoll(v.c_str(), nullptr, 10); },
          [](Money v) { return v.units() / Money::kScale; },
          [](Date v) -> std::int64_t { return v.serial(); },
          [](bool v) -> std::int64_t { return v ? 1 : 0; },
          [](const Blob&) -> std::int64_t { return 0; },
      },
      v_);
}

double Value::toDouble() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return 0.0; },
                        [](std::int64_t v) { return static_cast<double>(v); },
                        [](double v) { return v; },
                        [](const std::string& v) { return std::strtod(v.c_str(), nullptr); },
                        [](Money v) { return v.toDouble(); },
                        [](Date v) { return static_cast<double>(v.serial()); },
                        [](bool v) { return v ? 1.0 : 0.0; },
                        [](const Blob&) { return 0.0; },
                    },
                    v_);
}

Money Value::toMoney() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return Money(); },
                        [](std::int64_t v) {
                          std::int64_t units = 0;
                          // An integer counts whole money units and is scaled by kScale. The
                          // compiler builtin detects overflow and throws instead of wrapping.
                          if (__builtin_mul_overflow(v, Money::kScale, &units))
                            throw AmountOverflow();
                          return Money::fromUnits(units);
                        },
                        [](double v) { return Money::fromDouble(v); },
                        [](const std::string& v) { return Money::parse(v).value_or(Money()); },
                        [](Money v) { return v; },
                        [](Date) { return Money(); },
                        [](bool) { return Money(); },
                        [](const Blob&) { return Money(); },
                    },
                    v_);
}

Date Value::toDate() const {
  return std::visit(
      Overloaded{
          [](std::monostate) { return Date(); },
          [](std::int64_t v) { return Date::fromSerial(static_cast<std::int32_t>(v)); },
          [](double v) { return Date::fromSerial(static_cast<std::int32_t>(v)); },
          [](const std::string& v) { return Date::parseIso(v).value_or(Date()); },
          [](Money) { return Date(); },
          [](Date v) { return v; },
          [](bool) { return Date(); },
          [](const Blob&) { return Date(); },
      },
      v_);
}

bool Value::toBool() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return false; },
                        [](std::int64_t v) { return v != 0; },
                        [](double v) { return v != 0.0; },
                        [](const std::string& v) {
                          // Only these exact spellings count as true, so "True", "yes" and "2"
                          // give false.
                          return v == "T" || v == "t" || v == "1" || v == "Y" || v == "y" ||
                                 v == "true" || v == "TRUE";
                        },
                        [](Money v) { return !v.isZero(); },
                        [](Date) { return false; },
                        [](bool v) { return v; },
                        [](const Blob&) { return false; },
                    },
                    v_);
}

const Blob& Value::toBlob() const {
  // The static empty blob lets a reference be returned for a value that holds no blob, and it
  // lives for the whole program.
  static const Blob kEmpty;
  if (const Blob* b = std::get_if<Blob>(&v_)) return *b;
  return kEmpty;
}

std::string Value::display() const {
  return toString();
}

}  // namespace asset8::db
