#include "engine/schedule.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "core/error.h"
#include "core/period.h"
#include "engine/calculators.h"
#include "engine/netbook.h"
#include "engine/period_math.h"
#include "engine/revtrans.h"
#include "engine/rounding.h"

namespace asset8::engine {

// ---- Reading routines ----------------------------------------------------------------

namespace {

std::string_view yearPart(std::string_view p) {
  return p.substr(0, 4);
}

// period::yearOf and period::numberOf, read inline from a six-digit period: they run for
// every posting.
int yearNumber(std::string_view p) {
  const int key = periodKey(p);
  return key >= 0 ? key / 100 : period::yearOf(p);
}
int periodNumber(std::string_view p) {
  const int key = periodKey(p);
  return key >= 0 ? key % 100 : period::numberOf(p);
}

std::string previousYear(std::string_view year) {
  const int y = yearKey(year);
  return yearText((y >= 0 ? y : period::yearOf(year)) - 1);
}

const AccDepRow* accDepOf(std::span<const AccDepRow> rows, std::string_view year) {
  for (const AccDepRow& r : rows)
    if (same(r.YEAR, year)) return &r;
  return nullptr;
}

Money sumOfYears(std::span<const DeprRow> depr, std::string_view from, std::string_view to) {
  Money total;
  for (const DeprRow& r : depr)
    if (notBefore(r.YEAR, from) && notAfter(r.YEAR, to)) total += r.AMOUNT;
  return total;
}

}  // namespace

Money yearToDateDepreciation(std::span<const DeprRow> depr, std::string_view p) {
  Money total;
  const std::string_view year = yearPart(p);
  for (const DeprRow& r : depr)
    if (same(r.YEAR, year) && notAfter(r.PERIOD, p)) total += r.AMOUNT;
  return total;
}

Money yearToDateRevaluation(std::span<const DeprRow> depr, std::string_view p) {
  Money total;
  const std::string_view year = yearPart(p);
  for (const DeprRow& r : depr)
    if (same(r.YEAR, year) && notAfter(r.PERIOD, p)) total += r.AMT_CCA;
  return total;
}

Money periodRangeDepreciation(std::span<const DeprRow> depr, std::string_view p1,
                              std::string_view p2) {
  Money total;
  const std::string_view year = yearPart(p1);
  for (const DeprRow& r : depr)
    if (same(r.YEAR, year) && notBefore(r.PERIOD, p1) && notAfter(r.PERIOD, p2)) total += r.AMOUNT;
  return total;
}

Money workingYearDepreciation(std::span<const DeprRow> depr, std::string_view year) {
  Money total;
  for (const DeprRow& r : depr)
    if (same(r.YEAR, year)) total += centRound(r.AMOUNT);
  return total;
}

namespace {

// The accumulated depreciation at the start of the year as the FAACCDEP rows keep it: the
// year's own row, else last year's row with last year's charges; nothing without either.
std::optional<Money> recordedAccumulation(std::span<const DeprRow> depr,
                                          std::span<const AccDepRow> accDep,
                                          std::string_view year) {
  if (const AccDepRow* row = accDepOf(accDep, year)) return row->ACC_DEP;
  const std::string before = previousYear(year);
  if (const AccDepRow* row = accDepOf(accDep, before))
    return row->ACC_DEP + sumOfYears(depr, before, before);
  return std::nullopt;
}

}  // namespace

Money accumulatedBroughtForward(std::span<const DeprRow> depr, std::span<const AccDepRow> accDep,
                                std::string_view year, std::string_view startDepr, bool history) {
  if (!history) {
    if (const auto recorded = recordedAccumulation(depr, accDep, year)) return *recorded;
  }
  return sumOfYears(depr, yearPart(startDepr), previousYear(year));
}

Money accumulatedOfYear(std::span<const DeprRow> depr, std::span<const AccDepRow> accDep,
                        std::string_view year) {
  return recordedAccumulation(depr, accDep, year).value_or(Money());
}

Money priorAdjustments(std::span<const AccDepRow> accDep, std::string_view year) {
  const AccDepRow* row = accDepOf(accDep, previousYear(year));
  return row ? row->ACC_ADJ_DEP : Money();
}

Money openingAdjustment(std::span<const DeprRow> depr, std::string_view startDepr) {
  const std::string_view year = yearPart(startDepr);
  const std::string first = periodOf(year, 1);
  for (const DeprRow& r : depr)
    if (same(r.YEAR, year) && same(r.PERIOD, first)) return r.AMT_ADJUST;
  return {};
}

int periodsBetween(std::string_view s, std::string_view e) {
  return period::periodsBetween(s, e);
}

bool yearBefore(std::string_view year, std::string_view p) {
  return period::yearBefore(period::yearOf(year), p);
}

// ---- Posting one year ----------------------------------------------------------------

namespace {

// What the posting works out for the periods of the year before its rows are made.
struct Charges {
  std::array<Money, 12> amount{};  // AMOUNT of period k at index k - 1
  std::array<Money, 12> cca{};     // AMT_CCA
  Money yearToDate;                // charged up to the period processed
  Money remainingAtStart;
  std::optional<Money> firstPeriodDepAmt;
};

struct Run {
  const AssetFigures& asset;
  std::string_view period;  // the period processed
  std::string_view year;    // its year
  std::string_view end;     // the last period of depreciation
  Money broughtForward;     // accumulated depreciation brought into the year
  Money openingAdjustment;  // the adjustment on the first period of the start year
  Money priorAdjustments;   // adjustments accumulated up to the year before
  const YearAdjustments& adjustments;
  PeriodMark processed;  // the period processed against the periods of the year
  Charges& out;
};

// The caller works out a period's charge by the method and its revaluation charge; this
// applies the end period, the remaining amount and the period's adjustment, and adds the
// period to the year to date. A disposed record's treatment of its disposal year is
// applied afterwards (closeDisposedYear).
// Returns the method's amount (before the adjustment).
Money settlePeriod(Run& run, int k, Money amount, Money& remaining, const PeriodMark& end,
                   bool nothingCharged) {
  const size_t i = static_cast<size_t>(k - 1);
  const int toEnd = end.compare(k);
  if (nothingCharged || toEnd > 0) {
    amount = Money();
  } else if (toEnd < 0) {
    // One of three cases: a period equal to what remains takes it all and leaves nothing.
    if (amount <= remaining) {
      remaining = centRound(remaining - amount);
    } else if (remaining > Money()) {
      amount = centRound(remaining);
      remaining = Money();
    } else {
      amount = Money();
    }
  } else {
    // The last period takes whatever remains, which can be negative.
    amount = centRound(remaining);
    remaining = Money();
  }
  if (amount.isZero()) run.out.cca[i] = Money();
  run.out.amount[i] = amount + run.adjustments.monthly[i];
  if (run.processed.compare(k) <= 0) run.out.yearToDate += run.out.amount[i];
  return amount;
}

// The periods of the year's table rounded to cents, with the cent correction: the periods
// up to the end period must come to their unrounded sum, to the whole cent (the count is
// truncated). Then, when the end period lies in the year, the whole cents of the remaining
// amount r that the year leaves short of the end go to the periods before it.
// firstPeriodKept: the start period charges the asset's first-period amount, which the
// correction leaves as it is. Index k holds period k.
std::array<Money, 13> centCorrected(const YearTable& table, std::string_view year,
                                    std::string_view start, std::string_view end,
                                    bool nothingCharged, bool firstPeriodKept, Money r) {
  auto total = [&table](int k) { return table.total(k); };
  const int y = yearKey(year);
  const int endKey = periodKey(end);
  const int endYear = endKey >= 0 ? endKey / 100 : period::yearOf(end);
  const bool endInYear = !nothingCharged && endYear == y;
  const int taken =
      nothingCharged ? 0 : (endYear == y ? periodNumber(end) : (endYear > y ? 12 : 0));
  // Each period rounded to cents, and the sums of the periods taken (d unrounded, in
  // period order; e of the rounded amounts).
  std::array<Money, 13> cents{};
  double d = 0;
  Money e;
  for (int k = 1; k <= 12; ++k) {
    cents[static_cast<size_t>(k)] = centsOf(total(k));
    if (k <= taken) {
      d += total(k);
      e += cents[static_cast<size_t>(k)];
    }
  }
  int o = 0;
  if (taken > 0) {
    const Money target = centsOf(d);
    const std::int64_t n = centsToCorrect(d, e);
    const int m = y > yearNumber(start) ? 1 : periodNumber(start);
    o = n != 0 ? static_cast<int>(n) + m - 1 : 0;
    if (e > target) {
      // A start period that carries the first-period amount keeps it (the posting books
      // that amount, not the table's), so its cent is taken from the period after.
      const int from = firstPeriodKept ? m + 1 : m;
      for (int k = from; k < from + n; ++k)
        if (k >= 1 && k <= 12) cents[static_cast<size_t>(k)] -= kCent;
    } else {
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t k = taken - i;
        if (k >= 1) cents[static_cast<size_t>(k)] += kCent;
      }
    }
    if (endInYear) {
      Money upToEnd;
      for (int k = 1; k <= taken; ++k) upToEnd += cents[static_cast<size_t>(k)];
      const Money left = r - upToEnd;
      const std::int64_t c = left > Money() ? wholeCents(left) : 0;
      if (c >= 1 && c <= 12) {
        // Cents that would fall before period 1 are left to the end period, which takes
        // whatever remains.
        for (std::int64_t i = 0; i < c; ++i) {
          const std::int64_t k = 12 - o - i;
          if (k >= 1 && k <= 12) cents[static_cast<size_t>(k)] += kCent;
        }
      }
    }
  }
  return cents;
}

// The amount left to depreciate at the start of the year: the cost (the installation
// alone for a non-capitalised asset) with its revaluation, less the residual value (taken
// off before or after the rest, as the company has it) and what was charged before.
Money remainingAtYearStart(const Run& run, const CompanyParams& company) {
  const AssetFigures& a = run.asset;
  Money base = a.INSTALL_COST + (same(a.STD_METHOD, "NC") ? Money() : a.PURCHASE_COST);
  if (!same(company.RESIDUE_LAST, "Y")) base -= a.RESIDUAL;
  Money r =
      base + a.STD_REVALUE - run.broughtForward - run.openingAdjustment + run.priorAdjustments;
  if (same(company.RESIDUE_LAST, "Y")) r -= a.RESIDUAL;
  return r;
}

// First-period rebalance: the first charged period carries the asset's first-period
// amount and what it had beyond that is spread over the periods after it.
void rebalanceFirstPeriod(YearTable& table, Money fpa) {
  // The charges of the periods, worked on in the table itself.
  auto total = [&table](int k) -> double& { return table.cells[static_cast<size_t>(k)][1]; };
  auto roundedIsZero = [&](int k) { return centsOf(total(k)).isZero(); };
  int i = 1;
  while (i <= 12 && roundedIsZero(i)) ++i;
  if (i <= 12 && centsOf(total(i)) != fpa) {
    const double old = total(i);
    total(i) = fpa.toDouble();
    int j = 12;
    while (j > i && roundedIsZero(j)) --j;
    if (j > i) {
      const double share = (old - fpa.toDouble()) / (j - i);
      for (int k = i + 1; k <= 12; ++k)
        if (!roundedIsZero(k)) total(k) += share;
    }
  }
}

// Cent correction: the periods of the year up to the end period, rounded to cents,
// with the whole cents their rounding lost or gained put back.
std::array<Money, 13> centsOfYear(const Run& run, TFixedAssetStraightLineByYear* calc,
                                  const YearTable& table, bool nothingCharged, bool firstPeriodKept,
                                  Money r) {
  const std::string_view end = run.end;
  const std::string& start = run.asset.START_DEPR;
  const Money fpa = run.asset.FIRST_PERIOD_DEP_AMT;
  std::array<Money, 13> cents =
      centCorrected(table, run.year, start, end, nothingCharged, firstPeriodKept, r);
  if (firstPeriodKept) {
    // With a first-period amount the table charges that amount in the start period: in
    // place of the method's own charge (prorated), or with the rest of the year spread
    // over the periods after it (full year). Either way the year's unrounded sum or the
    // rounding of its periods moves, and with them the count of the cents. When the
    // amount kept is the one the method's own schedule charges (what a first posting
    // fixes), that schedule is posted, so that every later posting, whichever road it
    // comes by, gives the same rows and the same year's total. Only an amount keyed by
    // hand changes the schedule.
    YearTable own;
    calc->firstPeriodAmount = 0;
    calc->BuildYearTable(1, own);
    calc->firstPeriodAmount = fpa.toDouble();
    const std::array<Money, 13> ownCents =
        centCorrected(own, run.year, start, end, nothingCharged, false, r);
    const int s = periodNumber(start);
    if (s >= 1 && s <= 12 && ownCents[static_cast<size_t>(s)] == fpa) cents = ownCents;
  }
  return cents;
}

// The charge of each period of the year from the start period on, settled against the
// amount remaining (r at the start of the year) and the end period. The start period's
// charge is kept as the calculator's first-period amount.
void chargePeriods(Run& run, TFixedAssetStraightLineByYear* calc, const YearTable& table,
                   const std::array<Money, 13>& cents, Money r, bool nothingCharged) {
  const AssetFigures& a = run.asset;
  Charges& out = run.out;
  const std::string_view end = run.end;
  const std::string& start = a.START_DEPR;
  const Money fpa = a.FIRST_PERIOD_DEP_AMT;
  const PeriodMark startMark(run.year, start), endMark(run.year, end);
  Money remaining = r;
  for (int k = 1; k <= 12; ++k) {
    Money amount;
    const int toStart = startMark.compare(k);
    const bool isStart = toStart == 0;
    if (toStart >= 0) {
      amount = (isStart && !fpa.isZero()) ? centRound(fpa) : cents[static_cast<size_t>(k)];
      out.cca[static_cast<size_t>(k - 1)] = centsOf(table.revaluation(k));
    } else {
      out.cca[static_cast<size_t>(k - 1)] = Money();
    }
    const Money charged = settlePeriod(run, k, amount, remaining, endMark, nothingCharged);
    // The first-period amount is the method's charge of the start period; the period's
    // adjustment transactions are added to AMOUNT afresh at every posting, so counting
    // them into the first-period amount would charge them twice.
    if (isStart) calc->firstPeriodAmount = charged.toDouble();
  }
}

// calc: the calculator of the asset's method, loaded for the period processed; table: the
// year table it has built.
void postClassYear(Run& run, const CompanyParams& company, TFixedAssetStraightLineByYear* calc,
                   YearTable& table) {
  const AssetFigures& a = run.asset;
  const Money r = remainingAtYearStart(run, company);
  calc->remainingAmount = r.toDouble();
  run.out.remainingAtStart = r;

  // A life that ends before it starts (a factor of 0, a life shorter than a period)
  // charges nothing; the end period's rule would book the whole cost before the start.
  const bool nothingCharged = run.end.empty() || before(run.end, a.START_DEPR);
  const bool firstPeriodKept =
      !a.FIRST_PERIOD_DEP_AMT.isZero() && run.year == yearPart(a.START_DEPR);
  if (firstPeriodKept) rebalanceFirstPeriod(table, a.FIRST_PERIOD_DEP_AMT);
  const std::array<Money, 13> cents =
      centsOfYear(run, calc, table, nothingCharged, firstPeriodKept, r);
  chargePeriods(run, calc, table, cents, r, nothingCharged);

  // An asset without a first-period amount is given the one this posting charged.
  if (a.FIRST_PERIOD_DEP_AMT.isZero()) {
    const Money fixed = truncCents(Money::fromDouble(calc->firstPeriodAmount));
    if (!fixed.isZero()) run.out.firstPeriodDepAmt = fixed;
  }
}

// stored: the stored rows of the year by period number.
void postNetBookYear(Run& run, const std::array<const DeprRow*, 13>& stored, Money revaluedBefore) {
  const AssetFigures& a = run.asset;
  Charges& out = run.out;
  const std::string start = netBookStartPeriod(a);
  const std::string_view end = run.end;  // netBookEndPeriod
  Money r = a.TOTAL_COST + a.STD_REVALUE - centRound(run.broughtForward) - run.openingAdjustment +
            run.priorAdjustments - a.RESIDUAL;
  out.remainingAtStart = r;

  const YearTable table = netBookYearTable(a, run.year, revaluedBefore);
  const bool nothingCharged = end.empty() || before(end, a.START_DEPR);

  const PeriodMark switchMark(run.year, start), startMark(run.year, a.START_DEPR),
      endMark(run.year, end);
  Money remaining = r;
  for (int k = 1; k <= 12; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    if (switchMark.compare(k) < 0) {
      // Before the switch-over the rows keep what the earlier method charged (a new row
      // nothing); they use up the remaining amount like any charge of the year.
      if (const DeprRow* row = stored[static_cast<size_t>(k)]) {
        out.amount[i] = row->AMOUNT;
        out.cca[i] = row->AMT_CCA;
      }
      if (out.amount[i] <= remaining)
        remaining = centRound(remaining - out.amount[i]);
      else if (remaining > Money())
        remaining = Money();
      if (run.processed.compare(k) <= 0) out.yearToDate += out.amount[i];
      continue;
    }
    Money amount;
    if (startMark.compare(k) >= 0) {
      amount = centsOf(table.total(k));
      out.cca[i] = centsOf(table.revaluation(k));
    } else {
      out.cca[i] = Money();
    }
    settlePeriod(run, k, amount, remaining, endMark, nothingCharged);
  }
}

// A disposed record (flag "D" with its disposal period), its disposal year and its
// treatment of that year. A record without a treatment follows its convention, as the
// disposal cut-off of a prorated asset always did.
struct DisposedRecord {
  int year = -1;
  std::string_view period;
  char treatment = 0;  // 'F', 'P' or 'N'
  explicit operator bool() const { return year >= 0; }
};

DisposedRecord disposedRecordOf(const AssetFigures& a) {
  const std::string_view p = trimmed(a.DISPOSE_PERIOD);
  if (!same(trimmed(a.ASSET_FLAG), "D") || p.size() < 4) return {};
  const int year = yearKey(p.substr(0, 4));
  if (year < 0) return {};
  const std::string_view type = trimmed(a.DISPOSE_TYPE);
  char treatment = type.size() == 1 ? static_cast<char>(type[0] & ~0x20) : 0;
  if (treatment != 'F' && treatment != 'P' && treatment != 'N')
    treatment = same(trimmed(a.STD_ISPRORATE_FULL), "P") ? 'P' : 'F';
  return {year, p, treatment};
}

// A disposed record's schedule closed at its disposal. The disposal wrote the record's
// charges of its disposal year and of the years before it (the disposed part's share of
// each charge, with the treatment of the disposal year), and its accumulated rows: they
// stand as written, so that a later run, a save or a recalculation of the disposal never
// moves its gain or loss. Only a period the disposal found no charge for is charged by
// the method, and in the disposal year as the treatment allows: "F" the year's charges,
// "P" none from the disposal period on, "N" none, whatever the convention. A year after
// the disposal year charges nothing.
void closeDisposedYear(const DisposedRecord& d, std::string_view year,
                       const std::array<const DeprRow*, 13>& stored, const PeriodMark& processed,
                       Charges& out) {
  const int y = yearKey(year);
  const PeriodMark disposal(year, d.period);
  out.yearToDate = Money();
  out.firstPeriodDepAmt.reset();
  for (int k = 1; k <= 12; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    bool zero = y > d.year;
    if (!zero) {
      if (const DeprRow* row = stored[static_cast<size_t>(k)]) {
        out.amount[i] = row->AMOUNT;
        out.cca[i] = row->AMT_CCA;
      }
      zero =
          y == d.year && (d.treatment == 'N' || (d.treatment == 'P' && disposal.compare(k) >= 0));
    }
    if (zero) out.amount[i] = out.cca[i] = Money();
    if (processed.compare(k) <= 0) out.yearToDate += out.amount[i];
  }
}

// Period k of the year, a new row of the asset record.
DeprRow newRowOfYear(const AssetFigures& a, const std::string& year, int k) {
  DeprRow row;
  row.ASSET_CODE = a.ASSET_NO;
  row.DISPOSE_DATE = a.DISPOSE_DATE;
  row.DISPOSE_PERIOD = a.DISPOSE_PERIOD;
  row.YEAR = year;
  row.PERIOD = periodOf(year, k);
  return row;
}

// The twelve rows of the year with their charges: each a copy of the stored row of its
// period, or a new row.
std::array<DeprRow, 12> rowsOfYear(const std::array<const DeprRow*, 13>& stored,
                                   const AssetFigures& a, const std::string& year,
                                   const Charges& charges) {
  std::array<DeprRow, 12> rows;
  for (int k = 1; k <= 12; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    const DeprRow* row = stored[static_cast<size_t>(k)];
    rows[i] = row ? *row : newRowOfYear(a, year, k);
    rows[i].AMOUNT = charges.amount[i];
    rows[i].AMT_CCA = charges.cca[i];
  }
  return rows;
}

// The FAACCDEP row of the year with the figures of the posting: the stored row keeps its
// other fields.
AccDepRow accDepOfPosting(const AccDepRow* stored, const AssetFigures& a, const std::string& year,
                          Money broughtForward, Money adjustedToEnd, bool accAdjDepColumn) {
  AccDepRow row = stored ? *stored
                         : AccDepRow{.ASSET_CODE = a.ASSET_NO,
                                     .DISPOSE_DATE = a.DISPOSE_DATE,
                                     .YEAR = year,
                                     .ACC_DEP = {},
                                     .ACC_ADJ_DEP = {}};
  if (!(same(a.STD_METHOD, "NC") && broughtForward <= Money()))
    row.ACC_DEP = centRound(broughtForward);
  if (accAdjDepColumn) row.ACC_ADJ_DEP = centRound(adjustedToEnd);
  return row;
}

}  // namespace

YearPosting postYear(const AssetFigures& a, const AssetRows& rows, const CompanyParams& company,
                     std::string_view p, const PostingSwitches& switches) {
  if (!hasNumericYear(p) || p.size() != 6) throw BusinessError("Current Period not assign!");
  const bool netBook = isNetBookAsset(a);
  if (!netBook && !isClassMethod(a.STD_METHOD)) makeCalculator(a.STD_METHOD, a.ASSET_NO);

  // The calculator of a class method, made from the asset for this posting, and its year
  // table.
  std::unique_ptr<TFixedAssetStraightLineByYear> calc;
  YearTable table;
  if (!netBook) {
    if (same(a.STD_METHOD, "SLY"))
      calc = std::make_unique<TFixedAssetStraightLineByYear>(a, company, p);
    else if (same(a.STD_METHOD, "SLP"))
      calc = std::make_unique<TFixedAssetStraightLineByPercent>(a, company, p);
    else  // "SLM" and "NC", the only other class methods
      calc = std::make_unique<TFixedAssetStraightLineByMonth>(a, company, p);
    calc->BuildYearTable(1, table);
  }
  // The last period of depreciation, for both calculations (netBookEndPeriod is the same
  // end period).
  std::string end =
      endPeriodOf(a.START_DEPR, same(a.STD_ISPRORATE_FULL, "P"), a.DEP_FACTOR, a.STD_METHOD);

  const std::string year(p.data(), 4);
  const int y = yearKey(year);
  const int startYear = yearKey(yearPart(a.START_DEPR));  // -1 without a start
  const int firstOfStartYear = startYear >= 0 ? startYear * 100 + 1 : -2;
  const std::string lastYear = y > 0 ? yearText(y - 1) : previousYear(year);

  // One pass over the stored rows gathers what the reading routines would: the rows of
  // the year, the sums behind the brought-forward amount, the opening adjustment and the
  // revaluation charged before the year. A row whose YEAR is not a year belongs to none.
  std::array<const DeprRow*, 13> stored{};
  Money sumSinceStart, sumLastYear, revaluedBefore, opening;
  bool openingFound = false;
  for (const DeprRow& r : rows.depr) {
    if (r.YEAR == year) {
      // Most rows are of the year: their period is its year followed by two digits.
      const std::string_view period = r.PERIOD;
      const int k =
          period.size() == 6 && period.starts_with(year) ? twoDigits(period[4], period[5]) : -1;
      if (k >= 1 && k <= 12 && !stored[static_cast<size_t>(k)]) stored[static_cast<size_t>(k)] = &r;
      if (!openingFound && y == startYear && k == 1) {
        opening = r.AMT_ADJUST;
        openingFound = true;
      }
      continue;
    }
    const int ry = yearKey(r.YEAR);
    if (ry < 0) continue;
    if (ry < y) {
      revaluedBefore += r.AMT_CCA;
      if (ry == y - 1) sumLastYear += r.AMOUNT;
      if (ry >= startYear) sumSinceStart += r.AMOUNT;
    }
    // The period is read only for the rows that can hold the opening adjustment.
    if (!openingFound && ry == startYear && periodKey(r.PERIOD) == firstOfStartYear) {
      opening = r.AMT_ADJUST;
      openingFound = true;
    }
  }

  const AccDepRow* accDepOfYear = nullptr;
  const AccDepRow* accDepOfLastYear = nullptr;
  for (const AccDepRow& r : rows.accDep) {
    if (!accDepOfYear && r.YEAR == year) accDepOfYear = &r;
    if (!accDepOfLastYear && r.YEAR == lastYear) accDepOfLastYear = &r;
  }

  Money broughtForward;
  if (!switches.history && accDepOfYear)
    broughtForward = accDepOfYear->ACC_DEP;
  else if (!switches.history && accDepOfLastYear)
    broughtForward = accDepOfLastYear->ACC_DEP + sumLastYear;
  else
    broughtForward = sumSinceStart;
  const Money priorAdjustments = accDepOfLastYear ? accDepOfLastYear->ACC_ADJ_DEP : Money();
  YearAdjustments adjustments = spreadTransactions(rows.revTrans, a, year);

  Charges charges;
  Run run{a,
          p,
          year,
          end,
          broughtForward,
          opening,
          priorAdjustments,
          adjustments,
          PeriodMark(year, p),
          charges};
  if (netBook)
    postNetBookYear(run, stored, revaluedBefore);
  else
    postClassYear(run, company, calc.get(), table);
  const DisposedRecord disposed = disposedRecordOf(a);
  if (disposed) closeDisposedYear(disposed, year, stored, run.processed, charges);

  // The posting, made once everything in it is known.
  return YearPosting{
      .depr = rowsOfYear(stored, a, year, charges),
      .accDep = disposed && accDepOfYear ? *accDepOfYear
                                         : accDepOfPosting(accDepOfYear, a, year, broughtForward,
                                                           priorAdjustments + adjustments.total,
                                                           switches.accAdjDepColumn),
      .accDepIsNew = accDepOfYear == nullptr,
      .removeNextYearAccDep = !disposed && netBook && same(a.STD_METHOD, "SLN"),
      .firstPeriodDepAmt = charges.firstPeriodDepAmt,
      .revTrans = disposed ? std::vector<RevTransRow>{} : std::move(adjustments.rows),
      .yearToDate = charges.yearToDate,
      .endPeriod = std::move(end),
      .broughtForward = broughtForward,
      .openingAdjustment = opening,
      .priorAdjustments = priorAdjustments,
      .remainingAtStart = charges.remainingAtStart,
      .adjustments = adjustments.monthly,
      .adjustmentsTotal = adjustments.total,
      .netBook = netBook,
      .disposed = static_cast<bool>(disposed),
      .afterDisposal = disposed && y > disposed.year};
}

}  // namespace asset8::engine
