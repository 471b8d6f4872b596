/*
 * Works out one asset's capital allowance in Money: a qualifying amount capped at the maximum, an
 * initial allowance as a percentage of it, and an annual allowance as a rate of the base or the
 * base spread over a life in years. The claim year and the exhausted test are free functions, and
 * the members pass them CurrentYear and their own fields.
 */
#include "engine/capital_allowance.h"

#include "engine/period_math.h"

namespace asset8::engine {

namespace {

// a x b / c on the exact count of a, rounded half to even at the fourth decimal.
Money scaled(Money a, Money b, double c) {
  // The product is taken on a's raw unit count, so the result is already in units before rounding.
  return Money::fromUnits(roundHalfEven(static_cast<double>(a.units()) * b.toDouble() / c));
}

int yearNumberOf(std::string_view text) {
  if (text.size() < 4) return 0;
  // Text shorter than four characters, or a year yearKey rejects, counts as year 0.
  const int y = yearKey(text.substr(0, 4));
  return y < 0 ? 0 : y;
}

}  // namespace

Money TFACapitalAllowance::QualifyingAmount() const {
  return maximumAmount < purchaseCost ? maximumAmount : purchaseCost;
}

Money TFACapitalAllowance::InitialAllowance() const {
  return scaled(QualifyingAmount(), initialPercent, 100.0);
}

Money TFACapitalAllowance::AllowanceBase() const {
  if (method == "L") return QualifyingAmount() - InitialAllowance();
  if (method == "F") return QualifyingAmount();
  // Method codes other than "L" and "F" give a zero base, so no annual allowance.
  return {};
}

Money TFACapitalAllowance::AnnualAllowance() const {
  if (yearsRateCode == "R") return scaled(AllowanceBase(), factor, 100.0);
  if (yearsRateCode == "L") {
    if (factor.isZero()) return {};
    return Money::fromUnits(
        roundHalfEven(static_cast<double>(AllowanceBase().units()) / factor.toDouble()));
  }
  return {};
}

int TFACapitalAllowance::AllowanceYear() const {
  return allowanceYear(CurrentYear(), startPeriod);
}

bool TFACapitalAllowance::ClaimExhausted() const {
  return claimExhausted(yearsRateCode, AllowanceYear(), factor);
}

int allowanceYear(std::string_view workingYear, std::string_view startPeriod) {
  if (trimmed(startPeriod).empty()) return 1;
  return yearNumberOf(workingYear) - yearNumberOf(startPeriod) + 1;
}

bool claimExhausted(std::string_view yearsRateCode, int year, Money factor) {
  // Example: a five-year life is exhausted once the year minus 5 exceeds 1, that is from year 7.
  if (yearsRateCode == "L")
    return Money::fromUnits(year * Money::kScale) - factor > Money::fromCents(100);
  if (yearsRateCode == "R") {
    // The share claimed so far as the screen shows it, to two decimals.
    const Money claimed = (factor * static_cast<double>(year)).rounded();
    // Example: at 25 %, year 5 has claimed 125, which first exceeds 100 plus 25 in year 6.
    return claimed - Money::fromCents(10000) > factor;
  }
  return false;
}

}  // namespace asset8::engine
