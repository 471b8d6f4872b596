#pragma once

// The depreciation calculators: one object per asset and year, filled from the asset,
// asked for the twelve charges of the year and for the last period of depreciation.
// Amounts inside a calculator are doubles in currency units; they become money when the
// schedule posts them.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/period_math.h"
#include "engine/rows.h"

namespace asset8::engine {

// The charges of one year: row k = period number 1..12 (row 0 unused); column 0 the
// revaluation part, column 1 the total charge of the period.
struct YearTable {
  std::array<std::array<double, 2>, 13> cells{};

  double revaluation(int k) const { return cells[static_cast<size_t>(k)][0]; }
  double total(int k) const { return cells[static_cast<size_t>(k)][1]; }
};

class TFinancialEvent {
 public:
  TFinancialEvent() = default;
  TFinancialEvent(const TFinancialEvent&) = delete;
  TFinancialEvent& operator=(const TFinancialEvent&) = delete;
  virtual ~TFinancialEvent() = default;

  // The period being processed, "YYYYMM".
  std::string currentPeriod;

  // First four characters of the current period. No event reads its year differently, and
  // the calculators read it inline (see TFixedAsset::YearsElapsed).
  virtual std::string CurrentYear() const final;

 protected:
  explicit TFinancialEvent(std::string_view period);
};

class TAccountModule : public TFinancialEvent {
 public:
  TAccountModule() = default;

 protected:
  using TFinancialEvent::TFinancialEvent;
};

class TFixedAsset : public TAccountModule {
 public:
  TFixedAsset() = default;
  // Loaded from the asset for the period processed: the fields loadCalculator fills, set
  // as the object is made (a posting makes one calculator per asset).
  TFixedAsset(const AssetFigures& asset, const CompanyParams& company, std::string_view period);

  double installCost = 0;
  double purchaseCost = 0;
  double residual = 0;
  // Remaining amount at the start of the year, set by the schedule before the year
  // table is built.
  double remainingAmount = 0;
  double factor = 0;
  double firstPeriodAmount = 0;
  std::string startPeriod;
  bool proRata = false;
  // Set once the full-year charge of the current year has been fixed.
  bool yearSpread = false;
  double lastCharge = 0;
  double revaluationAmount = 0;
  std::string revaluationStart;
  // True while the revaluation part is being computed.
  bool revaluationMode = false;
  // "Y" keeps the residual out of the base; the schedule holds it back instead.
  std::string residueLast = "N";
  std::string method;

  // The operations below are the same for every method; they are final so that the
  // calculators' own calls to them are direct calls, inlined where they run per period.

  // Year of depreciation the current year is, the first being 1; 0 without a start or a
  // current period. Throws BusinessError "Current Period not assign!" on a year that is
  // not a number.
  virtual int YearsElapsed() const final;
  virtual double DepreciableBase() const final;
  // The last period that bears depreciation; empty for a method without one.
  virtual std::string EndPeriod() const final;
  // Periods from the revaluation start to the end period, both included.
  virtual int RevaluationPeriodCount() const final;
};

class TFixedAssetStraightLineByYear : public TFixedAsset {
 public:
  TFixedAssetStraightLineByYear() = default;
  using TFixedAsset::TFixedAsset;

  virtual double MonthlyCharge();
  virtual double YearlyCharge();
  // Charge of period k (1..12) of the current year under the asset's convention. The
  // methods differ in the charges it chooses between, not in the choice.
  virtual double PeriodCharge(int k) final;
  virtual double FullYearPeriodCharge(int k);

  double ProRataPeriodCharge(int k);
  // Fills the table for the current year and returns the total of period k.
  double BuildYearTable(int k, YearTable& table);

 protected:
  // The charge of a period inside the revaluation, both conventions.
  double RevaluationCharge() const;
  // Period k of the current year compared with a period: below, equal to or above 0.
  int ComparePeriod(int k, std::string_view period) const;
  int CompareToStart(int k) const {
    return yearFixed_ ? startMark_.compare(k) : ComparePeriod(k, startPeriod);
  }

 private:
  // While a year table is built the start period and the end do not change; they are
  // set against the year once instead of at every comparison.
  bool yearFixed_ = false;
  PeriodMark startMark_;
  int revaluationPeriods_ = 0;
  // Nor does the monthly charge of the asset's own depreciation: it is worked out once
  // per table, by the same operations, instead of once per period.
  bool monthlyFixed_ = false;
  double monthly_ = 0;
};

class TFixedAssetStraightLineByPercent final : public TFixedAssetStraightLineByYear {
 public:
  TFixedAssetStraightLineByPercent() = default;
  using TFixedAssetStraightLineByYear::TFixedAssetStraightLineByYear;

  double YearlyCharge() override;
};

class TFixedAssetStraightLineByMonth final : public TFixedAssetStraightLineByYear {
 public:
  TFixedAssetStraightLineByMonth() = default;
  using TFixedAssetStraightLineByYear::TFixedAssetStraightLineByYear;

  double MonthlyCharge() override;
  double FullYearPeriodCharge(int k) override;
  // The last period of the monthly life counted from the start (or, in revaluation
  // mode, from the revaluation start).
  std::string MonthlyEndPeriod() const;
};

// True for the method codes a calculator class exists for: "SLY", "SLP", "SLM", "NC".
inline bool isClassMethod(std::string_view m) {
  return m == "SLY" || m == "SLP" || m == "SLM" || m == "NC";
}

// True when the asset runs on the net-book calculation: "SLN", "SNM", or a switch-over
// period recorded in SLN_PERIOD.
inline bool isNetBookAsset(const AssetFigures& a) {
  const std::string_view m = a.STD_METHOD;
  return !trimmed(a.SLN_PERIOD).empty() || m == "SLN" || m == "SNM";
}

// The calculator of a class method, empty. Throws BusinessError naming the asset for any
// other code.
std::unique_ptr<TFixedAssetStraightLineByYear> makeCalculator(std::string_view method,
                                                              std::string_view assetNo = {});

// A calculator loaded from the asset for the period being processed.
std::unique_ptr<TFixedAssetStraightLineByYear> loadCalculator(const AssetFigures& asset,
                                                              const CompanyParams& company,
                                                              std::string_view period);
// The same filling of a calculator the caller holds (of the class of the asset's method).
void loadCalculator(TFixedAsset& calc, const AssetFigures& asset, const CompanyParams& company,
                    std::string_view period);

// The last depreciation period alone (the asset's RETIRE_DATE) from the start period,
// convention, factor and method: what EndPeriod gives for a calculator with those fields.
std::string endPeriodOf(std::string_view startDepr, bool proRata, double factor,
                        std::string_view method);

}  // namespace asset8::engine
