#pragma once

#include <string>
#include <string_view>

// Period arithmetic the calculators need beyond the core period routines.
namespace asset8::engine {

// True when the first four characters are digits.
bool hasNumericYear(std::string_view period);

// The period n months after p (n may be negative): n is added to the period number and
// carried into the year in steps of 12. Empty when p is not six digits.
std::string addMonths(std::string_view p, int n);

// Year text followed by the two-digit period number.
std::string periodOf(std::string_view year, int k);

// Months from s to p: (year(p) - year(s)) x 12 + MM(p) - MM(s).
int monthsFrom(std::string_view s, std::string_view p);

// Trunc of a factor as a whole number, held to a range that no life reaches.
int truncFactor(double f);

// A revaluation start that names a period ("000000" is what a new asset carries).
bool isRevaluationStart(std::string_view p);

// Blanks trimmed from both ends.
std::string_view trimmed(std::string_view s);

}  // namespace asset8::engine
