#include "engine/calculators.h"

#include <cmath>
#include <cstdint>

#include "core/error.h"
#include "core/period.h"
#include "engine/period_math.h"

namespace asset8::engine {

namespace {

int yearNumber(std::string_view p) {
  int v = 0;
  for (size_t i = 0; i < 4; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// A percentage rate as an exact count of ten-thousandths of a percent. Rates are keyed
// with a few decimals; counting years and periods on the decimal value keeps 9.6 % from
// turning into a sixth period where five are due.
std::int64_t rateUnits(double r) {
  return std::llround(r * 10000.0);
}
constexpr std::int64_t kWhole = 100 * 10000;  // 100 % in rate units

std::string straightLinePercentEnd(std::string_view start, bool proRata, double r) {
  if (!period::isWellFormed(start)) return {};
  const int year = period::yearOf(start);
  const std::int64_t rate = rateUnits(r);
  // A rate of nothing never ends a life and never charges; the end falls before the
  // start so that nothing is posted.
  if (rate <= 0) return addMonths(start, -1);
  if (rate == kWhole) return makePeriod(year, 12);
  if (proRata) {
    const std::int64_t n = (12 * kWhole + rate - 1) / rate;
    return addMonths(start, static_cast<int>(n > 1000000 ? 1000000 : n) - 1);
  }
  std::int64_t c = rate;
  int years = 0;
  while (c < kWhole) {
    ++years;
    c += rate;
  }
  const std::int64_t share = rate + kWhole - c;  // percent left for the last year
  std::int64_t periods = (share * 12 + rate - 1) / rate;
  if (periods > 12) periods = 12;
  return makePeriod(year + years, static_cast<int>(periods));
}

}  // namespace

// ---- TFinancialEvent -----------------------------------------------------------------

TFinancialEvent::TFinancialEvent(std::string_view period) : currentPeriod(period) {}

std::string TFinancialEvent::CurrentYear() const {
  return currentPeriod.substr(0, 4);
}

// ---- TFixedAsset ---------------------------------------------------------------------

// The same fields as loadCalculator, each text copied into place.
TFixedAsset::TFixedAsset(const AssetFigures& a, const CompanyParams& company,
                         std::string_view period)
    : TAccountModule(period),
      installCost(a.INSTALL_COST.toDouble()),
      purchaseCost(std::string_view(a.STD_METHOD) == "NC" ? 0.0 : a.PURCHASE_COST.toDouble()),
      residual(a.RESIDUAL.toDouble()),
      factor(a.DEP_FACTOR),
      firstPeriodAmount(a.FIRST_PERIOD_DEP_AMT.toDouble()),
      startPeriod(a.START_DEPR),
      proRata(std::string_view(a.STD_ISPRORATE_FULL) == "P"),
      revaluationAmount(a.STD_REVALUE.toDouble()),
      revaluationStart(a.START_REV_DEP),
      residueLast(company.RESIDUE_LAST),
      method(a.STD_METHOD) {}

int TFixedAsset::YearsElapsed() const {
  const std::string& s = revaluationMode ? revaluationStart : startPeriod;
  // CurrentYear, read in place.
  const std::string_view year = std::string_view(currentPeriod).substr(0, 4);
  if (s.empty() || year.empty()) return 0;
  if (!hasNumericYear(year) || !hasNumericYear(s))
    throw BusinessError("Current Period not assign!");
  return yearNumber(year) - yearNumber(s) + 1;
}

double TFixedAsset::DepreciableBase() const {
  if (residueLast.size() == 1 && residueLast[0] == 'Y') return installCost + purchaseCost;
  return installCost + purchaseCost - residual;
}

std::string TFixedAsset::EndPeriod() const {
  return endPeriodOf(startPeriod, proRata, factor, method);
}

int TFixedAsset::RevaluationPeriodCount() const {
  const std::string end = EndPeriod();
  return (period::yearOf(end) - period::yearOf(revaluationStart)) * 12 + period::numberOf(end) -
         period::numberOf(revaluationStart) + 1;
}

// ---- TFixedAssetStraightLineByYear ---------------------------------------------------

namespace {

// The pro-rata charge of a period c from the start period (below, at or above 0): the
// first-period amount in the start period when there is one, the monthly charge from the
// start on, nothing before it. monthly() is asked only when its charge is the one due.
template <class Monthly>
double proRataCharge(int c, double firstPeriodAmount, Monthly monthly) {
  if (firstPeriodAmount != 0 && c == 0) return firstPeriodAmount;
  if (c >= 0) return monthly();
  return 0;
}

}  // namespace

double TFixedAssetStraightLineByYear::YearlyCharge() {
  if (factor == 0) return 0;
  return revaluationMode ? revaluationAmount / factor : DepreciableBase() / factor;
}

double TFixedAssetStraightLineByYear::MonthlyCharge() {
  const double yearly = YearlyCharge();
  return yearly == 0 ? 0 : yearly / 12;
}

double TFixedAssetStraightLineByYear::PeriodCharge(int k) {
  return proRata ? ProRataPeriodCharge(k) : FullYearPeriodCharge(k);
}

double TFixedAssetStraightLineByYear::RevaluationCharge() const {
  // A revaluation that starts after the end of the life has no periods to spread over.
  const int n = yearFixed_ ? revaluationPeriods_ : RevaluationPeriodCount();
  return n > 0 ? revaluationAmount / n : 0;
}

int TFixedAssetStraightLineByYear::ComparePeriod(int k, std::string_view period) const {
  return PeriodMark(std::string_view(currentPeriod).substr(0, 4), period).compare(k);
}

double TFixedAssetStraightLineByYear::ProRataPeriodCharge(int k) {
  if (revaluationMode) return RevaluationCharge();
  const int c = CompareToStart(k);
  lastCharge = proRataCharge(c, firstPeriodAmount,
                             [this] { return monthlyFixed_ ? monthly_ : MonthlyCharge(); });
  return lastCharge;
}

double TFixedAssetStraightLineByYear::FullYearPeriodCharge(int k) {
  if (revaluationMode) return RevaluationCharge();
  const int c = CompareToStart(k);
  if (firstPeriodAmount != 0 && c == 0) {
    lastCharge = firstPeriodAmount;
    return lastCharge;
  }
  if (!yearSpread && c >= 0) {
    // The year's charge is spread evenly over the periods left in the year, so the first
    // year bears a whole year whatever the start month.
    const double yearly = YearsElapsed() == 1 ? YearlyCharge() - firstPeriodAmount : YearlyCharge();
    lastCharge = yearly / (13 - k);
    yearSpread = true;
    return lastCharge;
  }
  if (yearSpread) return c < 0 ? 0 : lastCharge;
  return 0;
}

double TFixedAssetStraightLineByYear::BuildYearTable(int k, YearTable& table) {
  table = YearTable{};
  const std::string_view year = std::string_view(currentPeriod).substr(0, 4);
  startMark_ = PeriodMark(year, startPeriod);
  yearFixed_ = true;
  struct Release {
    bool& fixed;
    bool& monthlyFixed;
    ~Release() { fixed = monthlyFixed = false; }
  } release{yearFixed_, monthlyFixed_};

  revaluationMode = true;
  yearSpread = false;
  if (isRevaluationStart(revaluationStart)) {
    const std::string end = EndPeriod();
    revaluationPeriods_ = RevaluationPeriodCount();
    const PeriodMark from(year, revaluationStart), to(year, end);
    for (int i = 1; i <= 12; ++i)
      if (from.compare(i) >= 0 && to.compare(i) <= 0)
        table.cells[static_cast<size_t>(i)][0] = PeriodCharge(i);
  }
  revaluationMode = false;
  yearSpread = false;
  monthly_ = MonthlyCharge();
  monthlyFixed_ = true;
  for (int i = 1; i <= 12; ++i) {
    auto& row = table.cells[static_cast<size_t>(i)];
    row[1] = row[0] + PeriodCharge(i);
  }
  return table.total(k);
}

// ---- TFixedAssetStraightLineByPercent ------------------------------------------------

double TFixedAssetStraightLineByPercent::YearlyCharge() {
  if (revaluationMode) {
    if (revaluationAmount == 0 || factor == 0) return 0;
    return revaluationAmount * factor / 100;
  }
  const double base = DepreciableBase();
  if (base == 0 || factor == 0) return 0;
  return base * factor / 100;
}

// ---- TFixedAssetStraightLineByMonth --------------------------------------------------

double TFixedAssetStraightLineByMonth::MonthlyCharge() {
  if (factor == 0) return 0;
  return revaluationMode ? revaluationAmount / factor : DepreciableBase() / factor;
}

std::string TFixedAssetStraightLineByMonth::MonthlyEndPeriod() const {
  const std::string& s = revaluationMode ? revaluationStart : startPeriod;
  return addMonths(s, truncFactor(factor) - 1);
}

double TFixedAssetStraightLineByMonth::FullYearPeriodCharge(int k) {
  const std::string& s = revaluationMode ? revaluationStart : startPeriod;
  const int c = ComparePeriod(k, s);
  if (c == 0) {
    // The first period of the revaluation is a revaluation charge like the others: the
    // asset's first-period amount belongs to the normal charge and is neither used nor
    // overwritten here.
    if (revaluationMode) return MonthlyCharge();
    if (firstPeriodAmount == 0) firstPeriodAmount = MonthlyCharge();
    lastCharge = firstPeriodAmount;
    return lastCharge;
  }
  if (ComparePeriod(k, MonthlyEndPeriod()) > 0) return 0;
  return c > 0 ? MonthlyCharge() : 0;
}

// ---- Factory -------------------------------------------------------------------------

std::unique_ptr<TFixedAssetStraightLineByYear> makeCalculator(std::string_view method,
                                                              std::string_view assetNo) {
  if (method == "SLY") return std::make_unique<TFixedAssetStraightLineByYear>();
  if (method == "SLP") return std::make_unique<TFixedAssetStraightLineByPercent>();
  if (method == "SLM" || method == "NC") return std::make_unique<TFixedAssetStraightLineByMonth>();
  std::string message = "Depreciation method \"" + std::string(method) + "\"";
  if (!assetNo.empty()) message += " of asset " + std::string(assetNo);
  message += " is not known; the asset cannot be depreciated.";
  throw BusinessError(message);
}

std::unique_ptr<TFixedAssetStraightLineByYear> loadCalculator(const AssetFigures& a,
                                                              const CompanyParams& company,
                                                              std::string_view period) {
  auto calc = makeCalculator(a.STD_METHOD, a.ASSET_NO);
  loadCalculator(*calc, a, company, period);
  return calc;
}

void loadCalculator(TFixedAsset& calc, const AssetFigures& a, const CompanyParams& company,
                    std::string_view period) {
  // A non-capitalised asset keeps its purchase cost out of depreciation.
  calc.purchaseCost = std::string_view(a.STD_METHOD) == "NC" ? 0.0 : a.PURCHASE_COST.toDouble();
  calc.installCost = a.INSTALL_COST.toDouble();
  calc.residual = a.RESIDUAL.toDouble();
  calc.firstPeriodAmount = a.FIRST_PERIOD_DEP_AMT.toDouble();
  calc.revaluationAmount = a.STD_REVALUE.toDouble();
  calc.method = a.STD_METHOD;
  calc.factor = a.DEP_FACTOR;
  calc.proRata = std::string_view(a.STD_ISPRORATE_FULL) == "P";
  calc.currentPeriod.assign(period);
  calc.startPeriod = a.START_DEPR;
  calc.revaluationStart = a.START_REV_DEP;
  calc.residueLast = company.RESIDUE_LAST;
}

std::string endPeriodOf(std::string_view startDepr, bool proRata, double factor,
                        std::string_view m) {
  if (m == "SLY" || m == "SLN") {
    const int start = periodKey(startDepr);
    if (start < 0) return {};
    const int life = truncFactor(factor);
    if (proRata) return addMonths(startDepr, 12 * life - 1);
    return makePeriod(start / 100 + life - 1, 12);
  }
  if (m == "SLP") return straightLinePercentEnd(startDepr, proRata, factor);
  if (m == "SLM" || m == "SNM" || m == "NC") return addMonths(startDepr, truncFactor(factor) - 1);
  return {};
}

}  // namespace asset8::engine
