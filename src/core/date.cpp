/*
 * Converts between calendar dates and the day serial that Date keeps: fromYmd checks a year, month
 * and day and turns them into a serial, and every accessor and formatter recomputes year, month
 * and day from the serial through civilFromDays.
 */
#include "core/date.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "core/date_text.h"
#include "core/error.h"
#include "core/text.h"

namespace asset8 {

namespace {
// Days from 1970-01-01 to 1899-12-30.
constexpr std::int32_t kEpochOffset = 25569;

// Civil calendar conversions (proleptic Gregorian), days relative to 1970-01-01.
std::int32_t daysFromCivil(int y, int m, int d) {
  // Worked example: 1970-01-01 gives 0 here, and fromYmd adds kEpochOffset to make serial 25569.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(std::int32_t z, int& y, int& m, int& d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}
}  // namespace

// The month must be 1 to 12, since it indexes the table; isValidYmd checks the month before it
// calls this.
int Date::daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

// Years 1 to 9999 only, so toIso's digit-by-digit path covers every date made from parts.
bool Date::isValidYmd(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

Date Date::fromYmd(int year, int month, int day) {
  if (!isValidYmd(year, month, day)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Invalid date %04d-%02d-%02d", year, month, day);
    throw UsageError(buf);
  }
  return fromSerial(daysFromCivil(year, month, day) + kEpochOffset);
}

Date Date::today() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0; local time gives the local calendar day.
  return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<Date> Date::parseIso(std::string_view text) {
  // Exactly ten characters with dashes at places 4 and 7; num gives -1 for any non-digit, which
  // the check below refuses.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto num = [&](size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (y < 0 || m < 0 || d < 0 || !isValidYmd(y, m, d)) return std::nullopt;
  return fromYmd(y, m, d);
}

int Date::year() const {
  int y, m, d;
  civilFromDays(days_ - kEpochOffset, y, m, d);
  return y;
}

int Date::month() const {
  int y, m, d;
  civilFromDays(days_ - kEpochOffset, y, m, d);
  return m;
}

int Date::day() const {
  int y, m, d;
  civilFromDays(days_ - kEpochOffset, y, m, d);
  return d;
}

int Date::weekday() const {
  // 1899-12-30 was a Saturday.
  const int w = (days_ + 6) % 7;
  return w < 0 ? w + 7 : w;
}

Date Date::addMonths(int n) const {
  int y, m, d;
  civilFromDays(days_ - kEpochOffset, y, m, d);
  // Months are counted from year zero so that n may carry over years: 2024-01-31 plus 1 gives
  // February 2024, and day 31 is clipped to 29.
  int total = y * 12 + (m - 1) + n;
  y = total / 12;
  m = total % 12 + 1;
  const int last = daysInMonth(y, m);
  return fromYmd(y, m, d > last ? last : d);
}

Date Date::endOfMonth() const {
  int y, m, d;
  civilFromDays(days_ - kEpochOffset, y, m, d);
  return fromYmd(y, m, daysInMonth(y, m));
}

std::string Date::toIso() const {
  int y, m, d;
  // The zero date of a live asset, serial 0, comes out as 1899-12-30.
  civilFromDays(days_ - kEpochOffset, y, m, d);
  // Every stored row carries a date: the usual years are written digit by digit.
  if (y >= 0 && y <= 9999) {
    std::string out = "0000-00-00";
    text::putDigits(&out[0], y, 4);
    text::putDigits(&out[5], m, 2);
    text::putDigits(&out[8], d, 2);
    return out;
  }
  char buf[40];  // room for any int, so that no optimiser sees a possible cut
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string Date::toText(std::string_view dateFormat) const {
  int y, m, d;
  civilFromDays(days_ - kEpochOffset, y, m, d);
  char buf[40];
  // Only the first two letters of the format decide the order; the year is padded to four digits.
  if (dateFormatDayFirst(dateFormat))
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  else
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

}  // namespace asset8
