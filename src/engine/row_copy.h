#pragma once

// Copies of the engine's rows for the posting's hot path. The texts of a row are short
// codes, years and periods; std::string's own copy hands every one of them to the
// library's memcpy with a length it only learns at run time, and in a posting that call
// costs more than the figures of the row. A copy of a length known at compile time is a
// couple of moves, so the length is dispatched once and the copy made with it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/rows.h"

namespace asset8::engine {

// A copy of s; texts of up to fifteen characters are copied with their length fixed.
[[gnu::always_inline]] inline std::string copyText(std::string_view s) {
  const char* p = s.data();
  switch (s.size()) {
    case 0:
      return {};
    case 1:
      return std::string(p, 1);
    case 2:
      return std::string(p, 2);
    case 3:
      return std::string(p, 3);
    case 4:
      return std::string(p, 4);
    case 5:
      return std::string(p, 5);
    case 6:
      return std::string(p, 6);
    case 7:
      return std::string(p, 7);
    case 8:
      return std::string(p, 8);
    case 9:
      return std::string(p, 9);
    case 10:
      return std::string(p, 10);
    case 11:
      return std::string(p, 11);
    case 12:
      return std::string(p, 12);
    case 13:
      return std::string(p, 13);
    case 14:
      return std::string(p, 14);
    case 15:
      return std::string(p, 15);
    default:
      return std::string(s);
  }
}

// The same, with the length a field nearly always has tried first (a year's four
// characters, a period's six): a comparison the processor guesses right costs less than
// the jump through the table of lengths.
template <std::size_t Usual>
[[gnu::always_inline]] inline std::string copyText(std::string_view s) {
  if (s.size() == Usual) return std::string(s.data(), Usual);
  return copyText(s);
}

namespace detail {

// The number of fields of an aggregate: the most initialisers it accepts. The copies
// below name every field, so each is checked against its row: a field added to a row
// fails the build here until the copy takes it.
struct AnyField {
  template <class T>
  operator T() const;  // never defined: used in unevaluated braces only
};

template <class T, std::size_t... I>
constexpr bool bracesTake(std::index_sequence<I...>) {
  return requires {
    T{(static_cast<void>(I), AnyField{})...};
  };
}

template <class T, std::size_t N = 0>
constexpr std::size_t fieldCount() {
  if constexpr (bracesTake<T>(std::make_index_sequence<N + 1>{}))
    return fieldCount<T, N + 1>();
  else
    return N;
}

}  // namespace detail

// Field-by-field copies, equal to the copy constructor's.
DeprRow copyOf(const DeprRow& r);
AccDepRow copyOf(const AccDepRow& r);
RevTransRow copyOf(const RevTransRow& r);

}  // namespace asset8::engine
