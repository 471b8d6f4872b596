#include "engine/projection.h"

#include <string>

#include "core/error.h"
#include "core/period.h"
#include "engine/period_math.h"
#include "engine/schedule.h"

namespace asset8::engine {

namespace {

bool readYear(std::string_view p, int& year) {
  if (!hasNumericYear(p)) return false;
  year = period::yearOf(p.substr(0, 4));
  return true;
}

// The retirement year and period number, for the branches that need them.
struct Retirement {
  const AssetFigures& asset;
  int year() const { return check(), period::yearOf(trimmed(asset.RETIRE_DATE)); }
  int number() const { return check(), period::numberOf(trimmed(asset.RETIRE_DATE)); }
  void check() const {
    if (!period::isWellFormed(trimmed(asset.RETIRE_DATE)))
      throw BusinessError("Asset " + asset.ASSET_NO + " has no valid retirement period (\"" +
                          asset.RETIRE_DATE + "\").");
  }
};

// Posted; when nothing is posted, the year's share by its place in the life.
Money postedOrLaterYear(Money posted, int year, const Retirement& retire, Money yearly) {
  if (!posted.isZero()) return posted;
  if (year == retire.year()) return shareOfMonths(1, retire.number(), yearly);
  if (year < retire.year()) return yearly;
  return {};
}

}  // namespace

bool activeInYear(const AssetFigures& a, int year, const AssetNotice& notice) {
  int startYear = 0, disposeYear = 0, retireYear = 0;
  const std::string_view dispose = trimmed(a.DISPOSE_PERIOD);
  const std::string_view retire = trimmed(a.RETIRE_DATE);
  const bool readable = readYear(a.START_DEPR, startYear) &&
                        (dispose.empty() || readYear(dispose, disposeYear)) &&
                        (retire.empty() || readYear(retire, retireYear));
  if (!readable) {
    if (notice) notice(a.ASSET_NO);
    return false;
  }
  return startYear <= year && (dispose.empty() || disposeYear >= year);
}

int periodsFromTo(std::string_view later, std::string_view earlier) {
  return period::periodsBetween(earlier, later);
}

Money shareOfMonths(int a, int b, Money yearly) {
  if (b < a) return {};
  return (yearly / 12.0) * static_cast<double>(b - a + 1);
}

Money projectedDepreciation(const AssetFigures& a, std::span<const DeprRow> depr,
                            std::span<const AccDepRow> accDep, int y, const AssetNotice& notice) {
  if (!activeInYear(a, y, notice)) return {};
  const Money c = a.TOTAL_COST;
  // Fully depreciated as the last FAACCDEP row shows: nothing from that row's year on.
  // Years before it had their charges.
  const AccDepRow* last = nullptr;
  for (const AccDepRow& r : accDep)
    if (!last || r.YEAR > last->YEAR) last = &r;
  if (last && period::yearText(y) >= last->YEAR && last->ACC_DEP >= c - a.RESIDUAL) return {};

  const Money posted = yearToDateDepreciation(depr, period::make(y, 12));
  const Retirement retire{a};
  const int ys = period::yearOf(a.START_DEPR);
  const int ms = period::numberOf(a.START_DEPR);
  const double f = a.DEP_FACTOR;
  const bool proRata = a.STD_ISPRORATE_FULL == "P";
  const std::string& m = a.STD_METHOD;

  if (m == "SLY") {
    if (f == 0) return posted;  // no life to divide by: only what was posted
    const Money yearly = c / f;
    if (proRata && y == ys) return posted.isZero() ? shareOfMonths(ms, 12, yearly) : posted;
    return postedOrLaterYear(posted, y, retire, yearly);
  }
  if (m == "SLM") {
    if (f == 0) return posted;
    const Money yearly = (c / f) * 12.0;
    if (y == ys) {
      if (!posted.isZero()) return posted;
      if (ys == retire.year()) return shareOfMonths(ms, retire.number(), yearly);
      if (y < retire.year()) return shareOfMonths(ms, 12, yearly);
      return {};
    }
    return postedOrLaterYear(posted, y, retire, yearly);
  }
  if (m == "SLP") {
    const Money yearly = (c * f) / 100.0;
    if (proRata && y == ys) {
      if (!posted.isZero()) return posted;
      return y < retire.year() ? shareOfMonths(ms, 12, yearly) : Money();
    }
    return postedOrLaterYear(posted, y, retire, yearly);
  }
  if (m == "SLN") {
    const std::string_view switched = trimmed(a.SLN_PERIOD);
    const std::string from =
        switched.empty() ? a.START_DEPR : period::make(period::yearOf(switched) + 1, 1);
    retire.check();
    const int n = periodsFromTo(trimmed(a.RETIRE_DATE), from);
    // A retirement before the net-book start leaves no periods: nothing to project.
    if (n <= 0) return {};
    const Money yearly = ((c - a.SLN_NETBOOK) / static_cast<double>(n)) * 12.0;
    return postedOrLaterYear(Money(), y, retire, yearly);
  }
  return {};
}

Money projectedAccumulated(const AssetFigures& a, std::span<const DeprRow> depr,
                           std::span<const AccDepRow> accDep, int y, const AssetNotice& notice) {
  if (a.STD_METHOD == "NC") return {};
  const std::string year = period::yearText(y);
  for (const AccDepRow& r : accDep)
    if (r.YEAR == year) return r.ACC_DEP;
  Money total;
  for (int i = period::yearOf(a.START_DEPR); i < y; ++i)
    total += projectedDepreciation(a, depr, accDep, i, notice);
  return total;
}

Money projectedOpeningNetBookValue(const AssetFigures& a, std::span<const DeprRow> depr,
                                   std::span<const AccDepRow> accDep, int y,
                                   const AssetNotice& notice) {
  if (a.STD_METHOD == "NC" || !activeInYear(a, y, notice)) return {};
  if (Retirement{a}.year() < y) return {};
  const Money d = projectedAccumulated(a, depr, accDep, y, notice);
  const std::string_view rs = trimmed(a.START_REV_DEP);
  if (isRevaluationStart(rs) && rs.substr(0, 4) <= period::yearText(y))
    return a.TOTAL_COST + a.STD_REVALUE - d;
  return a.TOTAL_COST - d;
}

std::optional<size_t> movementAsAt(std::span<const TransferRow> rows, std::string_view assetNo,
                                   Date disposeDate, Date periodEnd) {
  size_t i = 0;
  while (i < rows.size() &&
         !(rows[i].ASSETS_CODE == assetNo && rows[i].DISPOSE_DATE == disposeDate))
    ++i;
  if (i == rows.size()) return std::nullopt;
  // Walk the asset record's movements in entry order up to the end of the period. The
  // walk stops at another asset record (the same number disposed of earlier or later is
  // another record), and a period before the first movement gets the first one.
  while (i + 1 < rows.size() && rows[i + 1].ASSETS_CODE == assetNo &&
         rows[i + 1].DISPOSE_DATE == disposeDate && !(rows[i + 1].DATE_TRANSFER > periodEnd))
    ++i;
  return i;
}

}  // namespace asset8::engine
