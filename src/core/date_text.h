#pragma once

// Dates as the user reads and types them: in the company's date format.

#include <optional>
#include <string_view>

#include "core/date.h"

namespace asset8 {

// Whether a date format puts the day first. The format is kept as the user chose it, in
// any case ("DD/mm/yyyy" is the default of a company without one).
bool dateFormatDayFirst(std::string_view dateFormat);

// A date typed in the company date format: day, month and year separated by '/', '-' or
// '.', a two-digit year read as 19xx from 50 on, else 20xx. nullopt when it is no date.
std::optional<Date> parseDateText(std::string_view text, std::string_view dateFormat);

}  // namespace asset8
