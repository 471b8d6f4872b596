#include "engine/netbook.h"

#include <algorithm>

#include "core/period.h"
#include "engine/period_math.h"

namespace asset8::engine {

std::string netBookStartPeriod(const AssetFigures& a) {
  const std::string_view switched = trimmed(a.SLN_PERIOD);
  if (switched.empty()) return a.START_DEPR;
  return period::next(switched);
}

std::string netBookEndPeriod(const AssetFigures& a) {
  return endPeriodOf(a.START_DEPR, a.STD_ISPRORATE_FULL == "P", a.DEP_FACTOR, a.STD_METHOD);
}

YearTable netBookYearTable(const AssetFigures& a, std::string_view year,
                           Money revaluationChargedBefore) {
  YearTable table;
  if (a.STD_METHOD == "NC") return table;  // a life of no months
  const std::string start = netBookStartPeriod(a);
  const std::string end = netBookEndPeriod(a);
  const double base = a.PURCHASE_COST.toDouble() + a.INSTALL_COST.toDouble() -
                      (a.SLN_NETBOOK.toDouble() + a.RESIDUAL.toDouble());
  const bool monthly = a.STD_METHOD == "SNM" || a.STD_METHOD == "SLM";
  const bool proRata = a.STD_ISPRORATE_FULL == "P";

  std::array<double, 13> charge{};
  if (proRata || monthly) {
    // Lives counted in months run month by month whatever the convention.
    const int monthsOfLife = std::max(0, period::periodsBetween(a.START_DEPR, end));
    const int remaining = monthsOfLife - monthsFrom(a.START_DEPR, start);
    const double perPeriod = base == 0 || remaining <= 0 ? 0.0 : base / remaining;
    for (int k = 1; k <= 12; ++k)
      if (periodOf(year, k) >= start) charge[static_cast<size_t>(k)] = perPeriod;
  } else {
    // The years left at the switch-over. They are counted from the year of the net-book
    // start, not from the year processed: the base is the net book at the switch and stays
    // the same, so a life shrinking year by year would raise the charge every year.
    const int startYear = period::yearOf(a.START_DEPR);
    const int switchYear = period::yearOf(start);
    double life;
    if (a.STD_METHOD == "SLP")
      life = period::yearOf(end) - switchYear + 1;
    else
      life = switchYear > startYear ? std::max(0.0, a.DEP_FACTOR - (switchYear - startYear))
                                    : a.DEP_FACTOR;
    const double yearly = life <= 0 ? 0.0 : base / life;
    bool spread = false;
    double last = 0;
    for (int k = 1; k <= 12; ++k) {
      if (periodOf(year, k) < start) continue;
      if (!spread) {
        last = yearly / (13 - k);
        spread = true;
      }
      charge[static_cast<size_t>(k)] = last;
    }
  }

  std::array<double, 13> revaluation{};
  if (isRevaluationStart(a.START_REV_DEP)) {
    const std::string rs(trimmed(a.START_REV_DEP));
    const std::string first = periodOf(year, 1);
    const int count = period::periodsBetween(std::max(rs, first), end);
    const double left = (a.STD_REVALUE - revaluationChargedBefore).toDouble();
    const double perPeriod = count > 0 ? left / count : 0.0;
    for (int k = 1; k <= 12; ++k) {
      const std::string p = periodOf(year, k);
      if (rs <= p && p <= end) revaluation[static_cast<size_t>(k)] = perPeriod;
    }
  }

  for (size_t k = 1; k <= 12; ++k) {
    table.cells[k][0] = revaluation[k];
    table.cells[k][1] = revaluation[k] + charge[k];
  }
  return table;
}

}  // namespace asset8::engine
