#pragma once

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string_view>

#include "db/schema_names.h"  // generated from data/schema

namespace asset8::db {

namespace detail {

constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares as the generated lists are sorted: byte by byte, upper-cased.
constexpr int compareUpper(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const char x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <std::size_t N>
constexpr bool listed(const std::string_view (&names)[N], std::string_view name) {
  std::size_t low = 0, high = N;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    const int c = compareUpper(names[mid], name);
    if (c == 0) return true;
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return false;
}

// Deliberately not constexpr: a name that reaches one of these while the program is compiled
// stops the build there, with the misspelt name in the compiler's message.
void thisFieldIsNotInTheSchema();
void thisTableIsNotInTheSchema();

}  // namespace detail

// The name of a field of a company or catalogue table. A name written in the code is checked
// against data/schema while the program compiles, so a misspelt field, or a field the schema
// no longer has, stops the build at every place that names it. A name known only at run time
// (a column of an import source, a field chosen by the user) is made with runtime(); the table
// it is used on checks it then.
class FieldName {
 public:
  template <std::size_t N>
  consteval FieldName(const char (&name)[N]) : name_(name, N - 1) {  // NOLINT: implicit on purpose
    if (!detail::listed(schema_names::kFields, name_)) detail::thisFieldIsNotInTheSchema();
  }
  constexpr FieldName() = default;  // no field
  static constexpr FieldName runtime(std::string_view name) { return FieldName(name, 0); }

  constexpr std::string_view view() const { return name_; }
  constexpr operator std::string_view() const { return name_; }  // NOLINT: implicit on purpose

 private:
  constexpr FieldName(std::string_view name, int) : name_(name) {}
  std::string_view name_;
};

inline std::ostream& operator<<(std::ostream& os, FieldName f) {
  return os << f.view();
}

// A list of field names written in the code, each checked: for (FieldName f : FieldNames{...}).
using FieldNames = std::initializer_list<FieldName>;

// The name of a table, checked the same way; the ".ADT" extension of the system's SQL texts
// may follow it.
class TableName {
 public:
  template <std::size_t N>
  consteval TableName(const char (&name)[N]) : name_(name, N - 1) {  // NOLINT: implicit on purpose
    std::string_view bare = name_;
    if (bare.size() > 4 && detail::compareUpper(bare.substr(bare.size() - 4), ".ADT") == 0)
      bare.remove_suffix(4);
    if (!detail::listed(schema_names::kTables, bare)) detail::thisTableIsNotInTheSchema();
  }
  constexpr TableName() = default;  // no table
  static constexpr TableName runtime(std::string_view name) { return TableName(name, 0); }

  constexpr std::string_view view() const { return name_; }
  constexpr operator std::string_view() const { return name_; }  // NOLINT: implicit on purpose

 private:
  constexpr TableName(std::string_view name, int) : name_(name) {}
  std::string_view name_;
};

inline std::ostream& operator<<(std::ostream& os, TableName t) {
  return os << t.view();
}

// A list of table names written in the code, each checked.
using TableNames = std::initializer_list<TableName>;

}  // namespace asset8::db
