#pragma once

// The tax capital allowance of one asset: an initial allowance in the first year of
// claim and an annual allowance in every year, on a qualifying amount capped by the
// asset's maximum. Every screen that shows allowances fills one calculator from the
// asset and asks it; the results are currency amounts rounded to four decimals, halves
// to the even digit.

#include <string>
#include <string_view>

#include "core/money.h"
#include "engine/calculators.h"

namespace asset8::engine {

class TFACapitalAllowance : public TFinancialEvent {
 public:
  // CA_LIFERATE: "L" the factor is a number of years, "R" a yearly rate in percent.
  std::string yearsRateCode;
  // CA_METHOD: "F" the annual allowance runs on the whole qualifying amount, "L" on the
  // qualifying amount less the initial allowance.
  std::string method;
  // CA_STARTALLW: the period the claim runs from; only its year counts.
  std::string startPeriod;
  Money purchaseCost;
  Money maximumAmount;
  Money initialPercent;
  Money factor;

  // The smaller of purchase cost and maximum amount.
  Money QualifyingAmount() const;
  virtual Money InitialAllowance() const;
  virtual Money AllowanceBase() const;
  // A factor of 0 claims nothing: a life of no years has no yearly share.
  virtual Money AnnualAllowance() const;

  // The year of claim the working year is, the first being 1.
  int AllowanceYear() const;
  // The claim has run its course: more than one year past a life of years, or a rate
  // times the years claimed more than one rate past 100 %.
  bool ClaimExhausted() const;
};

// Working year - year of the start period + 1, both read from their first four
// characters; 1 when the start period is empty.
int allowanceYear(std::string_view workingYear, std::string_view startPeriod);

// The claim-exhausted test for a years/rate code, an allowance year and the factor.
// Codes other than "L" and "R" are never exhausted.
bool claimExhausted(std::string_view yearsRateCode, int allowanceYear, Money factor);

}  // namespace asset8::engine
