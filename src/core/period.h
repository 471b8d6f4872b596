#pragma once

#include <string>
#include <string_view>

// Period strings "YYYYMM": YYYY the financial year, MM the number of the period in it.
// They compare correctly as strings because both parts have a fixed width.
namespace asset8::period {

inline constexpr std::string_view kDefault = "199901";

// The year and the period number of a period string (0 when not numeric).
int yearOf(std::string_view period);
int numberOf(std::string_view period);
// Year followed by the two-digit period number.
std::string make(int year, int number);
std::string yearText(int year);
// Six digits.
bool isWellFormed(std::string_view period);

std::string next(std::string_view period);
std::string previous(std::string_view period);

// How many periods P lies ahead of the working period W; when P is not later than W
// the plain difference of the two six-digit numbers (0 or negative).
int monthsAhead(std::string_view p, std::string_view working);

// "Y Years M Months" from the working period to an asset's retirement period.
std::string remainingLifeText(std::string_view retirePeriod, std::string_view assetFlag,
                              std::string_view working);

// Number of periods from S to E, both included.
int periodsBetween(std::string_view s, std::string_view e);

// True when the first four characters of START_DEPR are the year.
bool startYearMatches(std::string_view year, std::string_view startDepr);

// True when the year of P is before Y.
bool yearBefore(int year, std::string_view p);

}  // namespace asset8::period
