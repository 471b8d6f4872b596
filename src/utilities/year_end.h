#pragma once

// "Initialize New Year": the financial year after the working year is opened. Its company
// parameters are carried over from the latest year, its calendar is made, and, when asked,
// every asset is recalculated for its last period.

#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "core/prompter.h"
#include "runs/recalculation.h"

namespace asset8::utilities {

inline constexpr std::string_view kInitializeNewYearQuestion = "Initialize new year ?";
inline constexpr std::string_view kRecalculateNewPeriodQuestion =
    "Recalculate record for new period ?";
inline constexpr std::string_view kInitializeCompanyParameter = "Initialize Company Parameter";

// The year-end data step: the FASYS row of `newYear` gets every stored field of the latest
// FASYS row (YEAR;CO_REG order) except YEAR and START_USE; a row appended for the year
// gets YEAR and START_USE = the year. Returns false, writing nothing, when there is no
// FASYS row at all.
bool copyCompanyParameters(db::Store& store, std::string_view newYear, Progress& progress);

struct NewYearResult {
  std::string newYear;
  bool parametersWritten = false;
  bool calendarCreated = false;
  // The recalculation for new year + "12", when it was asked for.
  std::optional<runs::RecalculationResult> recalculation;
};

// The command: "Initialize new year ?" (No changes nothing and gives nullopt), the audit
// entry "Initialize New Period", the data step, the calendar of the new year, then
// "Recalculate record for new period ?" and on Yes the recalculation of the new year with
// the user's audit flag off, given back afterwards whatever happens.
std::optional<NewYearResult> initializeNewYear(app::Session& session, Prompter& prompter,
                                               Progress& progress);

}  // namespace asset8::utilities
