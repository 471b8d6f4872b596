/*
 * Reads dates in the company's date format, with dateFormatDayFirst choosing whether the first
 * number is the day.
 */
#include "core/date_text.h"

namespace asset8 {

bool dateFormatDayFirst(std::string_view dateFormat) {
  return dateFormat.size() >= 2 && (dateFormat[0] == 'D' || dateFormat[0] == 'd') &&
         (dateFormat[1] == 'D' || dateFormat[1] == 'd');
}

std::optional<Date> parseDateText(std::string_view text, std::string_view dateFormat) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int n = 0;
  for (char c : text) {
    // Leading spaces are skipped; a space after the first digit ends the date, so trailing text is
    // ignored.
    if (c == ' ' && n == 0 && digits[0] == 0) continue;
    if (c >= '0' && c <= '9') {
      if (digits[n] == 4) return std::nullopt;
      parts[n] = parts[n] * 10 + (c - '0');
      ++digits[n];
    } else if ((c == '/' || c == '-' || c == '.') && n < 2 && digits[n] > 0) {
      ++n;
    } else if (c == ' ') {
      break;
    } else {
      return std::nullopt;
    }
  }
  // Year of 1, 2 or 4 digits, day and month of at most 2: "31.12.99" day first is 1999-12-31, and
  // "1/2/7" has year 2007.
  if (n != 2 || digits[2] == 0 || digits[2] == 3 || digits[0] > 2 || digits[1] > 2)
    return std::nullopt;
  int year = parts[2];
  if (digits[2] <= 2) year += year >= 50 ? 1900 : 2000;
  const int day = dateFormatDayFirst(dateFormat) ? parts[0] : parts[1];
  const int month = dateFormatDayFirst(dateFormat) ? parts[1] : parts[0];
  if (!Date::isValidYmd(year, month, day)) return std::nullopt;
  return Date::fromYmd(year, month, day);
}

}  // namespace asset8
