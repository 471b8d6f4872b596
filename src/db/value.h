#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date.h"
#include "core/money.h"

namespace asset8::db {

using Blob = std::vector<unsigned char>;

// One field value as the store hands it out. Null is an empty field (an empty date,
// a logical never set); text fields are never null once read, just empty.
class Value {
 public:
  using Variant =
      std::variant<std::monostate, std::int64_t, double, std::string, Money, Date, bool, Blob>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(std::int64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(Money v) : v_(v) {}
  Value(Date v) : v_(v) {}
  Value(bool v) : v_(v) {}
  Value(Blob v) : v_(std::move(v)) {}

  const Variant& variant() const { return v_; }
  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }

  // Conversions used by the typed accessors of Record; null gives the empty value
  // (empty text, 0, zero money, the zero date, false).
  std::string toString() const;
  std::int64_t toInt() const;
  double toDouble() const;
  Money toMoney() const;
  Date toDate() const;
  bool toBool() const;
  const Blob& toBlob() const;

  // Text for listings and the audit trail: money with four decimals, dates ISO.
  std::string display() const;

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  Variant v_;
};

// A SUM over a money column as money. SQL sums the stored ten-thousandths exactly and
// hands back that count (an integer); a value already typed as money is taken as it is.
inline Money sumAsMoney(const Value& v) {
  if (v.is<std::int64_t>()) return Money::fromUnits(v.toInt());
  return v.toMoney();
}

}  // namespace asset8::db
