#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "db/record.h"
#include "db/store.h"

// The financial calendar of a company: one PGRP_HDR row per financial year and twelve
// PGRP_TRX rows per year, and the routines that map dates to periods and back.
namespace asset8::periods {

// The system's own texts for the calendar.
inline constexpr std::string_view kInvalidDatePeriod = "Invalid date period !";
inline constexpr std::string_view kPeriodFormat = "Period must in 999999 format !";
inline constexpr std::string_view kPeriodNotDefine = "Period Not Define";
inline constexpr std::string_view kConfirmDeleteYear = "Are you sure to delete Pay Group ";
inline constexpr std::string_view kLockedPrefix = "System has locked for period ";
// Caption and menu key under which deleting a financial year is right-checked.
inline constexpr std::string_view kDeleteRightTitle = "Period Delete";
inline constexpr std::string_view kRightMenu = "AssetPeriod";
inline constexpr std::string_view kDefaultHint = "Default financial period from 1 JAN to 31 DEC";
inline constexpr int kPeriodsPerYear = 12;

// A PGRP_HDR row.
struct FinancialYear {
  int year = 0;
  Date start;
  Date end;
  friend bool operator==(const FinancialYear&, const FinancialYear&) = default;
};

// A PGRP_TRX row (the fields this system sets).
struct PeriodRow {
  int year = 0;
  std::string period;
  Date start;
  Date mid;
  Date end;
};

// Last day of the financial year that starts on `start`: the day before its first
// anniversary (1 January -> 31 December, 1 March 2010 -> 28 February 2011,
// 15 April 2010 -> 14 April 2011).
Date endOfFinancialYear(Date start);

// Writes the twelve PGRP_TRX rows of a financial year that starts on `start`, editing
// the rows that exist and appending the others.
void generatePeriods(db::Store& store, int year, Date start);

// Financial year set-up when a company is created.
// The "Default" choice: the calendar year of `today`.
FinancialYear defaultFinancialYear(Date today);
// The "Ok" check of a keyed start and end; throws BusinessError "Invalid date period !".
void validateFinancialYear(Date start, Date end);
// Writes the header (as given) and the twelve periods; returns the company's first
// financial year, the calendar year of `start`. The dates are taken as they are: a caller
// that lets the user key both dates checks them with validateFinancialYear first.
int setupFinancialPeriods(db::Store& store, Date start, Date end);

// Makes the header and periods of `year` unless the year has a header already; a new
// year starts on the month and day of the last year's start. Returns true when created.
bool ensureCalendarForYear(db::Store& store, int year);

// A snapshot of PGRP_TRX for the date/period mappings, for callers that map many dates
// (one read instead of one per asset).
class Calendar {
 public:
  static Calendar load(db::Store& store);
  // Rows in primary order (PAY_GROUP;YEAR;PERIOD).
  explicit Calendar(std::vector<PeriodRow> rows);

  const std::vector<PeriodRow>& rows() const { return rows_; }

  // Month matching: the first period whose end date lies in the date's calendar month.
  std::string periodOfDate(Date date) const;
  // Date-range mapping (the FINPERIOD switch): the first period that contains the date.
  std::string periodOfDateByRange(Date date) const;
  // First (begin) or last day of the calendar month in which the period ends; today
  // when the calendar has no period of that number.
  Date calendarDateOfPeriod(std::string_view period, bool begin) const;
  // Option "1": the period of the date; "2": the period after it; "3": the first period
  // of that financial year; any other option: empty.
  std::string startPeriodByOption(Date date, std::string_view option, bool dateRangeMapping) const;

 private:
  std::vector<PeriodRow> rows_;
  std::vector<size_t> byPeriod_;  // indexes of rows_ in PERIOD order
};

std::string periodOfDate(db::Store& store, Date date);
std::string periodOfDateByRange(db::Store& store, Date date);
Date calendarDateOfPeriod(db::Store& store, std::string_view period, bool begin);
std::string startPeriodByOption(db::Store& store, Date date, std::string_view option,
                                bool dateRangeMapping);

// The start period of an asset by kind: "STD" (PURCHASE_DATE with DEF_DEPR_PERIOD_OPT,
// fills START_DEPR), "REV" (STD_REVALUE_DATE with DEF_REV_PERIOD_OPT, fills
// START_REV_DEP), "ADJ" (REV_DATE of a REVTRANS row with DEF_REV_PERIOD_OPT). `row` is the
// ASSET row (the REVTRANS row for "ADJ"), `fasys` the company parameters of the year.
// Throws UsageError for another kind.
std::string startPeriodByKind(db::Store& store, const db::Record& row, const db::Record& fasys,
                              std::string_view kind, bool dateRangeMapping);
std::string startDeprPeriod(db::Store& store, const db::Record& asset, const db::Record& fasys,
                            bool dateRangeMapping);
std::string startRevaluePeriod(db::Store& store, const db::Record& asset, const db::Record& fasys,
                               bool dateRangeMapping);
std::string adjustmentStartPeriod(db::Store& store, const db::Record& revtrans,
                                  const db::Record& fasys, bool dateRangeMapping);

// Whether the company turns on date-range mapping: its optional CUSTOM table holds a
// row whose PARAMETER is "FINPERIOD".
bool dateRangeMappingEnabled(db::Store& store);

// True when postings in `period` are locked: LOCKMTH of the first FASYS row (YEAR;CO_REG
// order) is not less than the period. "MASTER" is never locked; an empty LOCKMTH locks
// nothing. With `raise` a locked period throws BusinessError "System has locked for
// period " + period instead.
bool isPeriodLocked(db::Store& store, std::string_view period, std::string_view userId, bool raise);

// The operations behind the "Global Period Setting" screen.
class FinancialPeriodSetup {
 public:
  explicit FinancialPeriodSetup(db::Store& store) : store_(store) {}

  // The financial years in YEAR order.
  std::vector<FinancialYear> years() const;
  // The header of one year; nullopt means "Period Not Define".
  std::optional<FinancialYear> year(int year) const;
  // The periods of one year in PERIOD order.
  std::vector<PeriodRow> periods(int year) const;

  // The row New starts (not stored): the last year + 1, or the working year when there
  // is no year yet, starting on 1 January.
  FinancialYear newYear(int workingYear) const;
  // Save and "Re-Generate": posts the header (END_DATE recomputed from the start) and
  // regenerates its twelve periods.
  FinancialYear save(int year, Date start);
  // A post of the header alone (moving off an edited row): END_DATE is recomputed, the
  // periods are left as they are.
  FinancialYear postHeader(int year, Date start);
  // Deletes the year's periods and header. `checkDeleteRight` runs first and throws
  // to refuse, in which case nothing is deleted.
  void deleteYear(int year, const std::function<void()>& checkDeleteRight);

  // The rule for a period string keyed in the period grid: a length other than 6
  // throws BusinessError "Period must in 999999 format !"; six characters that are not
  // all digits are accepted with that text returned as a warning to show.
  static std::optional<std::string> checkPeriodText(std::string_view text);

 private:
  db::Store& store_;
};

}  // namespace asset8::periods
