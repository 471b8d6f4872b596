#include "reports/depreciation_by_asset.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/session.h"
#include "core/error.h"
#include "core/text.h"
#include "db/record.h"
#include "db/store.h"
#include "reports/catalog.h"

namespace asset8::reports {

namespace {

constexpr std::string_view kNdeprTitle = "REPORT :  FIXED ASSETS - DEPRECIATION BY ASSET CODE";
constexpr std::string_view kNeaddTitle = "REPORT: FIXED ASSETS ADDITIONS ";

// A disposed record and the live record it came from share the asset number, so every
// figure is looked up by number and disposal date (and disposal period where the table
// keeps it). The parts are joined by a character no code holds.
std::string keyOf(const db::Value& code, const db::Value& date) {
  return code.toString() + '\x1f' + std::to_string(date.toDate().serial());
}
std::string keyOf(const db::Value& code, const db::Value& date, const db::Value& period) {
  return keyOf(code, date) + '\x1f' + period.toString();
}

db::ResultSet run(db::Store& store, const std::string& sql, const db::Params& params) {
  try {
    return store.query(sql, params);
  } catch (const StoreError& e) {
    throw StoreError(std::string(e.what()) + "\n" + sql);
  }
}

// The column of a result, found once for the whole loop.
size_t col(const db::ResultSet& rs, std::string_view name) {
  const int i = rs.column(name);
  if (i < 0) throw StoreError("The report's query returned no column " + std::string(name));
  return static_cast<size_t>(i);
}

// The asset range of the request, the register's first and last code where it gives none.
std::pair<std::string, std::string> rangeOf(const app::Session& session,
                                            const ReportRequest& request) {
  std::pair<std::string, std::string> range{request.fromAsset, request.toAsset};
  if (range.first.empty() || range.second.empty()) {
    const auto [first, last] = assetCodeRange(session);
    if (range.first.empty()) range.first = first;
    if (range.second.empty()) range.second = last;
  }
  return range;
}

// FROM and WHERE of a report's asset query: the asset range and the report's asset
// selection condition. A condition that names MAINTAIN needs it joined, which repeats an
// asset once per maintenance row; the readers keep the first row of each record, so that
// nothing is counted twice.
std::string assetFromWhere(const app::Selection& selection) {
  const bool maintain =
      app::needsMaintain(selection.fragment) || app::needsMaintain(selection.presetCondition);
  std::string sql = maintain ? " FROM \"ASSET.ADT\" ASSET, \"MAINTAIN.ADT\" MAINTAIN WHERE "
                               "(ASSET.\"ASSET_NO\" = MAINTAIN.\"ASSET_CODE\") AND "
                             : " FROM \"ASSET.ADT\" ASSET WHERE ";
  sql +=
      "(ASSET.\"ASSET_NO\" <> '') AND (ASSET.\"ASSET_NO\" >= :FROMNO) AND "
      "(ASSET.\"ASSET_NO\" <= :TONO)";
  return sql;
}

db::Params rangeParams(const std::pair<std::string, std::string>& range) {
  return {{"FROMNO", db::Value(range.first)}, {"TONO", db::Value(range.second)}};
}

// The cost adjustments: REV_AMOUNT of the revaluation and adjustment transactions up to
// the period, by asset number and disposal date.
std::unordered_map<std::string, Money> costAdjustments(
    db::Store& store, const std::pair<std::string, std::string>& range, const std::string& period) {
  const std::string sql =
      "SELECT REVTRANS.\"ASSET_NO\", REVTRANS.\"DISPOSE_DATE\", SUM(REVTRANS.\"REV_AMOUNT\") AS "
      "TOTALADJUST FROM \"REVTRANS.ADT\" REVTRANS WHERE (REVTRANS.\"PERIOD\" <= :PERIOD) AND "
      "(REVTRANS.\"ASSET_NO\" >= :FROMNO) AND (REVTRANS.\"ASSET_NO\" <= :TONO) GROUP BY "
      "REVTRANS.\"ASSET_NO\", REVTRANS.\"DISPOSE_DATE\"";
  db::Params params = rangeParams(range);
  params.emplace_back("PERIOD", db::Value(period));
  const db::ResultSet rs = run(store, sql, params);
  const size_t no = col(rs, "ASSET_NO"), date = col(rs, "DISPOSE_DATE"),
               sum = col(rs, "TOTALADJUST");
  std::unordered_map<std::string, Money> out;
  out.reserve(rs.size());
  for (const auto& r : rs.rows) out[keyOf(r[no], r[date])] += db::sumAsMoney(r[sum]);
  return out;
}

// The working year's charges of each asset record: up to the working period, in the
// working period, and whether the year's first period is on file (without it the year
// counts nothing to date).
struct YearCharges {
  Money toDate;
  Money current;
  bool firstPeriod = false;
};

std::unordered_map<std::string, YearCharges> yearCharges(
    db::Store& store, const std::pair<std::string, std::string>& range, const std::string& year,
    const std::string& period) {
  const std::string sql =
      "SELECT DEPR.\"ASSET_CODE\", DEPR.\"DISPOSE_DATE\", DEPR.\"DISPOSE_PERIOD\", "
      "SUM(CASE WHEN DEPR.\"PERIOD\" <= :PERIOD THEN DEPR.\"AMOUNT\" ELSE 0 END) AS TODATE, "
      "SUM(CASE WHEN DEPR.\"PERIOD\" = :PERIOD THEN DEPR.\"AMOUNT\" ELSE 0 END) AS CURRENT, "
      "SUM(CASE WHEN DEPR.\"PERIOD\" = :FIRSTPERIOD THEN 1 ELSE 0 END) AS FIRSTROWS "
      "FROM \"DEPR.ADT\" DEPR WHERE (DEPR.\"YEAR\" = :YEAR) AND (DEPR.\"ASSET_CODE\" >= :FROMNO) "
      "AND (DEPR.\"ASSET_CODE\" <= :TONO) GROUP BY DEPR.\"ASSET_CODE\", DEPR.\"DISPOSE_DATE\", "
      "DEPR.\"DISPOSE_PERIOD\"";
  db::Params params = rangeParams(range);
  params.emplace_back("PERIOD", db::Value(period));
  params.emplace_back("FIRSTPERIOD", db::Value(year + "01"));
  params.emplace_back("YEAR", db::Value(year));
  const db::ResultSet rs = run(store, sql, params);
  const size_t no = col(rs, "ASSET_CODE"), date = col(rs, "DISPOSE_DATE"),
               dperiod = col(rs, "DISPOSE_PERIOD"), toDate = col(rs, "TODATE"),
               current = col(rs, "CURRENT"), first = col(rs, "FIRSTROWS");
  std::unordered_map<std::string, YearCharges> out;
  out.reserve(rs.size());
  for (const auto& r : rs.rows) {
    YearCharges& c = out[keyOf(r[no], r[date], r[dperiod])];
    c.toDate += db::sumAsMoney(r[toDate]);
    c.current += db::sumAsMoney(r[current]);
    c.firstPeriod = c.firstPeriod || r[first].toInt() > 0;
  }
  return out;
}

// ACC_DEP of the working year, by asset number and disposal date.
std::unordered_map<std::string, Money> broughtForward(
    db::Store& store, const std::pair<std::string, std::string>& range, const std::string& year) {
  const std::string sql =
      "SELECT FAACCDEP.\"ASSET_CODE\", FAACCDEP.\"DISPOSE_DATE\", FAACCDEP.\"ACC_DEP\" FROM "
      "\"FAACCDEP.ADT\" FAACCDEP WHERE (FAACCDEP.\"YEAR\" = :YEAR) AND (FAACCDEP.\"ASSET_CODE\" "
      ">= :FROMNO) AND (FAACCDEP.\"ASSET_CODE\" <= :TONO)";
  db::Params params = rangeParams(range);
  params.emplace_back("YEAR", db::Value(year));
  const db::ResultSet rs = run(store, sql, params);
  const size_t no = col(rs, "ASSET_CODE"), date = col(rs, "DISPOSE_DATE"), acc = col(rs, "ACC_DEP");
  std::unordered_map<std::string, Money> out;
  out.reserve(rs.size());
  for (const auto& r : rs.rows) out.emplace(keyOf(r[no], r[date]), r[acc].toMoney());
  return out;
}

// The opening adjustments: AMT_ADJUST as the DEPR rows keep it, by asset record and
// period. Only the first row of the start year carries one, so the rows are few; each
// asset takes the one of the first period of its start year.
std::unordered_map<std::string, Money> openingAdjustments(
    db::Store& store, const std::pair<std::string, std::string>& range) {
  const std::string sql =
      "SELECT DEPR.\"ASSET_CODE\", DEPR.\"DISPOSE_DATE\", DEPR.\"DISPOSE_PERIOD\", "
      "DEPR.\"PERIOD\", DEPR.\"AMT_ADJUST\" FROM \"DEPR.ADT\" DEPR WHERE (DEPR.\"AMT_ADJUST\" <> "
      "0) AND (DEPR.\"ASSET_CODE\" >= :FROMNO) AND (DEPR.\"ASSET_CODE\" <= :TONO)";
  const db::ResultSet rs = run(store, sql, rangeParams(range));
  const size_t no = col(rs, "ASSET_CODE"), date = col(rs, "DISPOSE_DATE"),
               dperiod = col(rs, "DISPOSE_PERIOD"), period = col(rs, "PERIOD"),
               amount = col(rs, "AMT_ADJUST");
  std::unordered_map<std::string, Money> out;
  for (const auto& r : rs.rows)
    out.emplace(keyOf(r[no], r[date], r[dperiod]) + '\x1f' + r[period].toString(),
                r[amount].toMoney());
  return out;
}

template <typename Map>
typename Map::mapped_type lookup(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// The headings every report of the dialog fills.
void fillCommonParams(const app::Session& session, const std::pair<std::string, std::string>& range,
                      ReportData& data) {
  const db::Record& fasys = session.fasys();
  data.params["COMPANY"] = fasys.str("COMPANY");
  data.params["RANGE"] = range.first + "  TO  " + range.second;
  data.params["QUERY"] = session.statusTexts()[2];
  std::string currency;
  switch (session.view()) {
    case app::CurrencyView::Standard:
      currency = fasys.str("STD_CURRENCY");
      break;
    case app::CurrencyView::Alternative:
      currency = fasys.str("ALT_CURRENCY");
      break;
    case app::CurrencyView::ExgRate: {
      // The rate as it reads, without the zeros a fixed number of decimals would add.
      currency = fasys.money("CURR_EXG_RATE").toString(4);
      while (currency.back() == '0') currency.pop_back();
      if (currency.back() == '.') currency.pop_back();
      break;
    }
  }
  data.params["CURRENCY"] = "Currency: " + currency;
}

// Closes the progress window however the build ends.
class ProgressScope {
 public:
  ProgressScope(Progress& progress, long total, std::string_view text) : progress_(progress) {
    progress_.start(total, text);
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ~ProgressScope() { progress_.finish(); }
  void step(std::string_view text) {
    if (!progress_.step(text)) throw Stopped{};
  }

 private:
  Progress& progress_;
};

std::string factorText(const std::string& method, double factor) {
  const std::string f = db::Value(factor).toString();
  if (method == "SLY" || method == "SLN") return f + "Yrs";
  if (method == "SLP") return f + "%";
  if (method == "SLM") return f + "Mths";
  return {};
}

std::string blankNone(std::string text) {
  return text == "NONE" ? std::string() : text;
}

}  // namespace

std::pair<std::string, std::string> assetCodeRange(const app::Session& session) {
  const db::ResultSet rs =
      run(session.store(),
          "SELECT MIN(ASSET.\"ASSET_NO\") AS FIRSTNO, MAX(ASSET.\"ASSET_NO\") AS LASTNO FROM "
          "\"ASSET.ADT\" ASSET WHERE ASSET.\"ASSET_NO\" <> ''",
          {});
  if (rs.empty()) return {};
  return {rs.at(0, "FIRSTNO").toString(), rs.at(0, "LASTNO").toString()};
}

ReportData buildNDEPR(const app::Session& session, const ReportRequest& request,
                      Progress& progress) {
  db::Store& store = session.store();
  const std::string& period = session.period();
  const std::string& year = session.year();
  const auto range = rangeOf(session, request);

  ReportData data;
  fillCommonParams(session, range, data);
  data.params["PERIOD"] = period;

  const std::string sql =
      "SELECT ASSET.\"ASSET_NO\", ASSET.\"ASSET_NAME\", ASSET.\"CATEGORY\", "
      "ASSET.\"DISPOSE_DATE\", ASSET.\"DISPOSE_PERIOD\", ASSET.\"EXCHANGE_RATE\", "
      "ASSET.\"START_DEPR\", ASSET.\"START_REV_DEP\", ASSET.\"DEP_FACTOR\", ASSET.\"STD_METHOD\", "
      "ASSET.\"TOTAL_COST\", ASSET.\"STD_REVALUE\"" +
      assetFromWhere(session.selection()) + session.selection().condition() +
      " ORDER BY ASSET.\"ASSET_NO\", ASSET.\"DISPOSE_DATE\", ASSET.\"DISPOSE_PERIOD\"";
  const db::ResultSet assets = run(store, sql, rangeParams(range));
  const auto charges = yearCharges(store, range, year, period);
  const auto accDep = broughtForward(store, range, year);
  const auto adjustments = costAdjustments(store, range, period);
  const auto openings = openingAdjustments(store, range);

  DataTable& table = data.addTable(
      "DETAIL", {"ASSET_NO", "ASSET_NAME", "CATEGORY", "STD_METHOD", "DEP_FACTOR", "START_DEPR",
                 "START_REV_DEP", "DISPOSE_PERIOD", "TOTAL&REV", "STD_REVALUE", "ACCDEP", "YTDDEP",
                 "TOTALDEP", "CURRDEP", "NETTBV", "ADJUSTEDTOTALCOST"});
  DataGroup& group = table.addGroup();
  group.rows.reserve(assets.size());

  const size_t cNo = col(assets, "ASSET_NO"), cName = col(assets, "ASSET_NAME"),
               cCategory = col(assets, "CATEGORY"), cDate = col(assets, "DISPOSE_DATE"),
               cDisposePeriod = col(assets, "DISPOSE_PERIOD"), cRate = col(assets, "EXCHANGE_RATE"),
               cStart = col(assets, "START_DEPR"), cStartRev = col(assets, "START_REV_DEP"),
               cFactor = col(assets, "DEP_FACTOR"), cMethod = col(assets, "STD_METHOD"),
               cCost = col(assets, "TOTAL_COST"), cRevalue = col(assets, "STD_REVALUE");
  const bool alternative = session.view() == app::CurrencyView::Alternative;
  const double displayRate = session.displayRate().toDouble();

  ProgressScope scope(progress, static_cast<long>(assets.size()), kNdeprTitle);
  std::string previous;
  for (const auto& r : assets.rows) {
    const std::string assetNo = r[cNo].toString();
    scope.step(assetNo);
    // The rows come in key order, so the repeats of a MAINTAIN join follow each other.
    std::string key3 = keyOf(r[cNo], r[cDate], r[cDisposePeriod]);
    if (key3 == previous) continue;
    previous = key3;
    const std::string key2 = keyOf(r[cNo], r[cDate]);
    const std::string startDepr = r[cStart].toString();
    const std::string startYear = startDepr.substr(0, 4);

    const Money opening = lookup(openings, key3 + '\x1f' + startYear + "01");
    const auto accRow = accDep.find(key2);
    const Money accdep = accRow == accDep.end() ? opening : accRow->second + opening;
    const YearCharges charge = lookup(charges, key3);
    const Money ytddep = charge.firstPeriod ? charge.toDate : Money();
    const Money currdep = charge.current;
    const Money costAdjustment = lookup(adjustments, key2);
    const Money cost = r[cCost].toMoney();
    const Money revalue = r[cRevalue].toMoney();
    const bool revaluationStarted = !(r[cStartRev].toString() > period);

    // Each amount is converted once for the view: in the alternative view at the asset's
    // own rate, the figures built from the converted parts; otherwise each standard
    // figure times the display rate.
    Money revalueShown, adjusted, totalRev, acc, ytd, totalDep, current, net;
    if (alternative) {
      const double rate = r[cRate].toMoney().toDouble();
      revalueShown = revalue * rate;
      adjusted = cost * rate + costAdjustment * rate;
      totalRev = revaluationStarted ? adjusted + revalueShown : adjusted;
      acc = accdep * rate;
      ytd = ytddep * rate;
      current = currdep * rate;
      totalDep = acc + ytd;
      net = totalRev - totalDep;
    } else {
      const Money standardAdjusted = cost + costAdjustment;
      const Money standardTotal =
          revaluationStarted ? standardAdjusted + revalue : standardAdjusted;
      const Money standardDep = accdep + ytddep;
      revalueShown = revalue * displayRate;
      adjusted = standardAdjusted * displayRate;
      totalRev = standardTotal * displayRate;
      acc = accdep * displayRate;
      ytd = ytddep * displayRate;
      current = currdep * displayRate;
      totalDep = standardDep * displayRate;
      net = (standardTotal - standardDep) * displayRate;
    }

    const std::string method = text::trim(r[cMethod].toString());
    group.rows.push_back({assetNo, r[cName].toString(), r[cCategory].toString(), method,
                          factorText(method, r[cFactor].toDouble()), startDepr,
                          r[cStartRev].toString(), r[cDisposePeriod].toString(), totalRev,
                          revalueShown, acc, ytd, totalDep, current, net, adjusted});
  }
  return data;
}

ReportData buildNEADD(const app::Session& session, const ReportRequest& request,
                      Progress& progress) {
  db::Store& store = session.store();
  const std::string& year = session.year();
  std::string fromPeriod = request.fromPeriod.empty() ? year + "01" : request.fromPeriod;
  std::string toPeriod = request.toPeriod;
  if (toPeriod.empty())
    toPeriod = year + (session.fasys().str("IS_13_PERIOD") == "T" ? "13" : "12");

  // The purchase dates of the period range, from the calendar.
  const auto periodDate = [&](const std::string& p, db::FieldName field) {
    const bool digits = p.size() == 6 && std::all_of(p.begin(), p.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    std::optional<db::Record> row;
    if (digits)
      row = store.first(
          db::Read{"PGRP_TRX",
                   {db::eq("PAY_GROUP", std::string()),
                    db::eq("YEAR", std::int64_t{std::stoi(p.substr(0, 4))}), db::eq("PERIOD", p)}});
    if (!row) throw BusinessError("Financial Period " + p + " no yet define.");
    return row->date(field);
  };
  const Date startDate = periodDate(fromPeriod, "START_DATE");
  const Date endDate = periodDate(toPeriod, "END_DATE");

  const auto range = rangeOf(session, request);
  ReportData data;
  fillCommonParams(session, range, data);
  data.params["PERIODFROM"] = fromPeriod;
  data.params["PERIODTO"] = toPeriod;

  const std::string sql =
      "SELECT ASSET.\"ASSET_NO\", ASSET.\"DISPOSE_DATE\", ASSET.\"DISPOSE_PERIOD\", "
      "ASSET.\"ASSET_NAME\", ASSET.\"DESC1\", ASSET.\"REFERENCE\", ASSET.\"CATEGORY\", "
      "ASSET.\"LOCATION\", ASSET.\"COST_CTR\", ASSET.\"DEPT\", ASSET.\"SUPPLIER\", "
      "ASSET.\"PURCHASE_DATE\", ASSET.\"QUANTITY\", ASSET.\"PURCHASE_COST\", "
      "ASSET.\"INSTALL_COST\", ASSET.\"TOTAL_COST\", ASSET.\"EXCHANGE_RATE\"" +
      assetFromWhere(session.selection()) +
      " AND (ASSET.\"PURCHASE_DATE\" >= :STARTDATE) AND (ASSET.\"PURCHASE_DATE\" <= :ENDDATE)" +
      session.selection().condition() +
      " ORDER BY ASSET.\"ASSET_NO\", ASSET.\"DISPOSE_DATE\", ASSET.\"DISPOSE_PERIOD\"";
  db::Params params = rangeParams(range);
  params.emplace_back("STARTDATE", db::Value(startDate));
  params.emplace_back("ENDDATE", db::Value(endDate));
  const db::ResultSet assets = run(store, sql, params);
  const auto adjustments = costAdjustments(store, range, session.period());

  std::unordered_map<std::string, std::string> categories;
  store.each(db::Read{"CODE", {db::eq("CATEGORY", "CAT")}}, [&](const db::Record& r) {
    categories.emplace(r.str("CODE"), r.str("DESC"));
    return true;
  });

  DataTable& table = data.addTable(
      "DETAIL", {"ASSET_NO", "ASSET_NAME", "DESC1", "REFERENCE", "CATEGORY", "CatDesc", "LOCATION",
                 "COST_CTR", "DEPT", "SUPPLIER", "PURCHASE_DATE", "QUANTITY", "PURCHASE_COST",
                 "INSTALL_COST", "TOTAL_COST", "ADJUSTEDTOTALCOST"});
  DataGroup& group = table.addGroup();
  group.rows.reserve(assets.size());

  const size_t cNo = col(assets, "ASSET_NO"), cDate = col(assets, "DISPOSE_DATE"),
               cDisposePeriod = col(assets, "DISPOSE_PERIOD"), cName = col(assets, "ASSET_NAME"),
               cDesc1 = col(assets, "DESC1"), cReference = col(assets, "REFERENCE"),
               cCategory = col(assets, "CATEGORY"), cLocation = col(assets, "LOCATION"),
               cCostCtr = col(assets, "COST_CTR"), cDept = col(assets, "DEPT"),
               cSupplier = col(assets, "SUPPLIER"), cPurchased = col(assets, "PURCHASE_DATE"),
               cQuantity = col(assets, "QUANTITY"), cPurchase = col(assets, "PURCHASE_COST"),
               cInstall = col(assets, "INSTALL_COST"), cCost = col(assets, "TOTAL_COST"),
               cRate = col(assets, "EXCHANGE_RATE");
  const bool alternative = session.view() == app::CurrencyView::Alternative;
  const double displayRate = session.displayRate().toDouble();

  ProgressScope scope(progress, static_cast<long>(assets.size()), kNeaddTitle);
  std::string previous;
  for (const auto& r : assets.rows) {
    const std::string assetNo = r[cNo].toString();
    scope.step(assetNo);
    std::string key3 = keyOf(r[cNo], r[cDate], r[cDisposePeriod]);
    if (key3 == previous) continue;
    previous = std::move(key3);
    // The alternative view converts at the asset's own rate, the others at the display
    // rate.
    const double rate = alternative ? r[cRate].toMoney().toDouble() : displayRate;
    const Money cost = r[cCost].toMoney();
    const Money adjusted = cost + lookup(adjustments, keyOf(r[cNo], r[cDate]));
    const std::string category = r[cCategory].toString();
    group.rows.push_back({assetNo, blankNone(r[cName].toString()), blankNone(r[cDesc1].toString()),
                          blankNone(r[cReference].toString()), category,
                          blankNone(lookup(categories, category)), r[cLocation].toString(),
                          r[cCostCtr].toString(), r[cDept].toString(), r[cSupplier].toString(),
                          r[cPurchased].toDate().toText(session.dateFormat()),
                          Money::fromDouble(r[cQuantity].toDouble()), r[cPurchase].toMoney() * rate,
                          r[cInstall].toMoney() * rate, cost * rate, adjusted * rate});
  }
  return data;
}

}  // namespace asset8::reports
