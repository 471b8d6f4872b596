#pragma once

// The depreciation schedule of one asset record: posting one financial year (the twelve
// DEPR rows and the FAACCDEP row of the year) and the routines that read the rows back.
//
// Everything here is a pure function of the rows it is given. The caller reads the asset
// record's rows, calls the posting, and writes what it returns in one transaction.
// Every span of rows belongs to one asset record (asset number, disposal date and, for
// DEPR, disposal period); the routines do not look at the key fields.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "engine/rows.h"

namespace asset8::engine {

// ---- Reading routines ----------------------------------------------------------------

// Sum of AMOUNT of the rows of year(P) with PERIOD up to P.
Money yearToDateDepreciation(std::span<const DeprRow> depr, std::string_view period);
// Sum of AMT_CCA of the rows of year(P) with PERIOD up to P.
Money yearToDateRevaluation(std::span<const DeprRow> depr, std::string_view period);
// Sum of AMOUNT with P1 <= PERIOD <= P2 in year(P1).
Money periodRangeDepreciation(std::span<const DeprRow> depr, std::string_view p1,
                              std::string_view p2);
// Sum over the periods of the year of AMOUNT, each rounded to cents.
Money workingYearDepreciation(std::span<const DeprRow> depr, std::string_view year);
// Accumulated depreciation brought forward into year Y, as the posting takes it. With the
// history switch, always the sum of AMOUNT from the year of START_DEPR to Y - 1.
Money accumulatedBroughtForward(std::span<const DeprRow> depr, std::span<const AccDepRow> accDep,
                                std::string_view year, std::string_view startDepr, bool history);
// ACC_DEP of year Y; without that row ACC_DEP of Y - 1 plus the AMOUNT of Y - 1; else 0.
Money accumulatedOfYear(std::span<const DeprRow> depr, std::span<const AccDepRow> accDep,
                        std::string_view year);
// ACC_ADJ_DEP of year Y - 1, 0 when missing.
Money priorAdjustments(std::span<const AccDepRow> accDep, std::string_view year);
// AMT_ADJUST of the row of period "01" of the year of START_DEPR, 0 when missing.
Money openingAdjustment(std::span<const DeprRow> depr, std::string_view startDepr);
// Periods S to E, both included.
int periodsBetween(std::string_view s, std::string_view e);
// True when year(P) is before Y.
bool yearBefore(std::string_view year, std::string_view period);

// ---- Posting one year ----------------------------------------------------------------

struct AssetRows {
  std::span<const DeprRow> depr;          // any years
  std::span<const AccDepRow> accDep;      // any years
  std::span<const RevTransRow> revTrans;  // in key order (ASSET_NO_SUB)
};

struct PostingSwitches {
  // "Recalculate Accm.Depr ?": the brought-forward amount is summed from DEPR alone.
  bool history = false;
  // The company's FAACCDEP has the ACC_ADJ_DEP column.
  bool accAdjDepColumn = true;
};

struct YearPosting {
  // The twelve rows of the year, period 01 to 12, with the fields of rows already stored
  // carried over (ID, AMT_ADJUST, ...). A row whose ID is 0 is new.
  std::array<DeprRow, 12> depr{};
  // The FAACCDEP row of the year (ID-less: found by its key).
  AccDepRow accDep{};
  bool accDepIsNew = true;
  // The FAACCDEP row of the next year is stale and is to be removed.
  bool removeNextYearAccDep = false;
  // The new FIRST_PERIOD_DEP_AMT when the posting fixes it.
  std::optional<Money> firstPeriodDepAmt{};
  // REVTRANS rows that took part, with MTH_AMOUNT and ACC_AMOUNT written back.
  std::vector<RevTransRow> revTrans{};

  // Depreciation of the year up to the period processed.
  Money yearToDate{};
  std::string yearToDateText() const { return yearToDate.toString(2); }
  // Figures of the run, for the caller's display and checks.
  std::string endPeriod{};              // the last period of depreciation
  Money broughtForward{};               // accumulated depreciation brought into the year
  Money openingAdjustment{};            // adjustment on period 01 of the start year
  Money priorAdjustments{};             // ACC_ADJ_DEP of the year before
  Money remainingAtStart{};             // left to depreciate at the start of the year
  std::array<Money, 12> adjustments{};  // REVTRANS charge of each period
  Money adjustmentsTotal{};
  bool netBook = false;
  // The record is disposed of: its rows up to its disposal year are those the disposal
  // wrote (a charge set by hand included), and they stand.
  bool disposed = false;
  // The year lies after the record's disposal year: the record keeps no rows in it, and
  // any stored there are stale.
  bool afterDisposal = false;
};

// Posts year(P) for the asset record. P is the period processed (year of the run and
// the working period's number). A disposed record (ASSET_FLAG "D") keeps the charges and
// the accumulated row its disposal wrote; a period without a stored charge follows its
// DISPOSE_TYPE in the disposal year, and nothing is charged after that year. Throws
// BusinessError for a method without a calculator and for "Current Period not assign!".
YearPosting postYear(const AssetFigures& asset, const AssetRows& rows, const CompanyParams& company,
                     std::string_view period, const PostingSwitches& switches = {});

}  // namespace asset8::engine
