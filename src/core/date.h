#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace asset8 {

// A calendar date counted in days from 30 December 1899, the zero date (value 0) that a
// live asset carries as its disposal date.
class Date {
 public:
  constexpr Date() = default;
  static constexpr Date fromSerial(std::int32_t days) {
    Date d;
    d.days_ = days;
    return d;
  }
  // Throws UsageError for a day the calendar does not have.
  static Date fromYmd(int year, int month, int day);
  static bool isValidYmd(int year, int month, int day);
  static constexpr Date zero() { return Date(); }
  static Date today();
  // "YYYY-MM-DD"; nullopt when the text is not a valid date.
  static std::optional<Date> parseIso(std::string_view text);

  constexpr std::int32_t serial() const { return days_; }
  constexpr bool isZero() const { return days_ == 0; }
  int year() const;
  int month() const;
  int day() const;
  // Day of the week, 0 = Sunday.
  int weekday() const;

  Date addDays(int n) const { return fromSerial(days_ + n); }
  // Same day n months later, clipped to the last day of the target month.
  Date addMonths(int n) const;
  Date endOfMonth() const;

  std::string toIso() const;
  // "DD/MM/YYYY" or "MM/DD/YYYY" as the company date format asks.
  std::string toText(std::string_view dateFormat = "DD/MM/YYYY") const;

  friend constexpr auto operator<=>(Date, Date) = default;
  friend constexpr std::int32_t operator-(Date a, Date b) { return a.days_ - b.days_; }

  static int daysInMonth(int year, int month);

 private:
  std::int32_t days_ = 0;
};

}  // namespace asset8
