/*
 * Builds test assets and a Ledger that keeps one asset's depreciation, accumulated-depreciation
 * and revaluation-transaction rows in vectors. Ledger::post hands those rows to postYear, then
 * merges the returned YearPosting back through apply, so each later post sees what earlier posts
 * wrote. postLife posts year ends in ascending order, so each year is posted after the years
 * before it. The query methods only read the merged depr and accDep vectors.
 */
#pragma once

// An asset record with its rows held in memory, posted year by year as the asset
// register does, for the engine's tests.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/period.h"
#include "engine/calculators.h"
#include "engine/schedule.h"

namespace asset8::engine::testing {

// Lets tests write amounts as plain decimals, e.g. M(27.78), converted by Money::fromDouble.
inline Money M(double v) {
  return Money::fromDouble(v);
}

// Every asset gets the number FA0001, the same cost as purchase and total cost, and a retirement
// period derived from the other inputs; for SLY, factor 5, prorated, from 201004, the projection
// tests expect 201503.
inline AssetFigures makeAsset(const char* method, double factor, const char* convention,
                              const char* start, double cost) {
  AssetFigures a;
  a.ASSET_NO = "FA0001";
  a.STD_METHOD = method;
  a.DEP_FACTOR = factor;
  a.STD_ISPRORATE_FULL = convention;
  a.START_DEPR = start;
  a.START_REV_DEP = "000000";
  a.PURCHASE_COST = M(cost);
  a.TOTAL_COST = M(cost);
  // Reads STD_ISPRORATE_FULL after it is assigned: "P" passes true and anything else passes false.
  a.RETIRE_DATE = endPeriodOf(start, a.STD_ISPRORATE_FULL == "P", factor, method);
  return a;
}

struct Ledger {
  AssetFigures asset;
  CompanyParams company;
  std::vector<DeprRow> depr;
  std::vector<AccDepRow> accDep;
  std::vector<RevTransRow> revTrans;

  explicit Ledger(AssetFigures a) : asset(std::move(a)) {}

  // Returns the posting so tests can inspect its figures after apply has already merged it into
  // the vectors.
  YearPosting post(const std::string& period, bool history = false) {
    YearPosting out = postYear(asset, {depr, accDep, revTrans}, company, period, {history, true});
    apply(out);
    return out;
  }

  // Every year from the start year to the last one, period 12 of each, history on.
  void postLife(int lastYear) {
    // If lastYear is before the start year, nothing is posted.
    for (int y = period::yearOf(asset.START_DEPR); y <= lastYear; ++y)
      post(period::make(y, 12), true);
  }

  void apply(const YearPosting& out) {
    for (const DeprRow& row : out.depr) {
      auto it = std::find_if(depr.begin(), depr.end(),
                             [&](const DeprRow& r) { return r.PERIOD == row.PERIOD; });
      // A period not yet stored is appended; a stored period is overwritten whole, so hand edits
      // to it are replaced by what postYear returned.
      if (it == depr.end())
        depr.push_back(row);
      else
        *it = row;
    }
    // Keeps at most one accumulated row per YEAR, replacing the stored one in place.
    auto acc = std::find_if(accDep.begin(), accDep.end(),
                            [&](const AccDepRow& r) { return r.YEAR == out.accDep.YEAR; });
    if (acc == accDep.end())
      accDep.push_back(out.accDep);
    else
      *acc = out.accDep;
    // For example, posting 2012 with this flag set removes any stored "2013" row.
    if (out.removeNextYearAccDep) {
      const std::string next = period::yearText(period::yearOf(out.accDep.YEAR) + 1);
      std::erase_if(accDep, [&](const AccDepRow& r) { return r.YEAR == next; });
    }
    // Transactions are only updated, matched by ASSET_NO_SUB; a returned row with no stored match
    // is not added.
    for (const RevTransRow& row : out.revTrans)
      for (RevTransRow& r : revTrans)
        if (r.ASSET_NO_SUB == row.ASSET_NO_SUB) r = row;
    // Copied back so the next post sees the first-period amount this one set.
    if (out.firstPeriodDepAmt) asset.FIRST_PERIOD_DEP_AMT = *out.firstPeriodDepAmt;
    // The text comparison orders YYYYMM periods chronologically, so tests can index depr, e.g.
    // depr[5] is the sixth period.
    std::sort(depr.begin(), depr.end(),
              [](const DeprRow& a, const DeprRow& b) { return a.PERIOD < b.PERIOD; });
  }

  // An unstored period reads as zero rather than failing.
  Money amount(const std::string& p) const {
    for (const DeprRow& r : depr)
      if (r.PERIOD == p) return r.AMOUNT;
    return {};
  }
  Money total() const {
    Money t;
    for (const DeprRow& r : depr) t += r.AMOUNT;
    return t;
  }
  Money yearTotal(int year) const {
    Money t;
    for (const DeprRow& r : depr)
      if (r.YEAR == period::yearText(year)) t += r.AMOUNT;
    return t;
  }
  // The pointer points into accDep and stops being valid once a later post or apply changes that
  // vector; it is null when no row exists for the year.
  const AccDepRow* accDepOf(int year) const {
    for (const AccDepRow& r : accDep)
      if (r.YEAR == period::yearText(year)) return &r;
    return nullptr;
  }
};

}  // namespace asset8::engine::testing
