/*
 * Builds the data of the NDEPR and NEADD reports. Each builder settles the asset range from the
 * request, or from the register's first and last codes, and fills the shared headings. It runs one
 * asset query, plus lookup queries bounded by the same range whose results go into hash maps. Some
 * maps are keyed by asset and disposal date (recordKey), others also by disposal period (deprKey).
 * Each asset row is then built from map lookups and converted for the session's currency view;
 * repeats caused by a MAINTAIN join are skipped.
 */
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
#include "reports/reading.h"

namespace asset8::reports {

namespace {

// The titles go to the progress window through ReportProgress.
constexpr std::string_view kNdeprTitle = "REPORT :  FIXED ASSETS - DEPRECIATION BY ASSET CODE";
constexpr std::string_view kNeaddTitle = "REPORT: FIXED ASSETS ADDITIONS ";

// The asset range of the request, the register's first and last code where it gives none.
std::pair<std::string, std::string> rangeOf(const app::Session& session,
                                            const ReportRequest& request) {
  std::pair<std::string, std::string> range{request.fromAsset, request.toAsset};
  // The register is queried only when an end is missing, and each empty end is filled on its own.
  // For example, "A100" to "" becomes "A100" to the register's last code.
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
  // The MAINTAIN join is needed when either the user's fragment or the preset condition names it.
  const bool maintain =
      app::needsMaintain(selection.fragment) || app::needsMaintain(selection.presetCondition);
  // The text starts at FROM and stops inside WHERE, so callers put the column list in front and
  // append further AND clauses and ORDER BY. Empty asset numbers are always excluded.
  std::string sql = maintain ? " FROM \"ASSET.ADT\" ASSET, \"MAINTAIN.ADT\" MAINTAIN WHERE "
                               "(ASSET.\"ASSET_NO\" = MAINTAIN.\"ASSET_CODE\") AND "
                             : " FROM \"ASSET.ADT\" ASSET WHERE ";
  sql +=
      "(ASSET.\"ASSET_NO\" <> '') AND (ASSET.\"ASSET_NO\" >= :FROMNO) AND "
      "(ASSET.\"ASSET_NO\" <= :TONO)";
  return sql;
}

db::Params rangeParams(const std::pair<std::string, std::string>& range) {
  // The names match the :FROMNO and :TONO placeholders of every query in this file.
  return {{"FROMNO", db::Value(range.first)}, {"TONO", db::Value(range.second)}};
}

// The cost adjustments: REV_AMOUNT of the revaluation and adjustment transactions up to
// the period, by asset number and disposal date.
std::unordered_map<std::string, Money> costAdjustments(
    db::Store& store, const std::pair<std::string, std::string>& range, const std::string& period) {
  // PERIOD <= :PERIOD compares period strings, so adjustments of earlier years count too, not only
  // those of the working year.
  const std::string sql =
      "SELECT REVTRANS.\"ASSET_NO\", REVTRANS.\"DISPOSE_DATE\", SUM(REVTRANS.\"REV_AMOUNT\") AS "
      "TOTALADJUST FROM \"REVTRANS.ADT\" REVTRANS WHERE (REVTRANS.\"PERIOD\" <= :PERIOD) AND "
      "(REVTRANS.\"ASSET_NO\" >= :FROMNO) AND (REVTRANS.\"ASSET_NO\" <= :TONO) GROUP BY "
      "REVTRANS.\"ASSET_NO\", REVTRANS.\"DISPOSE_DATE\"";
  db::Params params = rangeParams(range);
  params.emplace_back("PERIOD", db::Value(period));
  const db::ResultSet rs = runQuery(store, sql, params);
  const size_t no = column(rs, "ASSET_NO"), date = column(rs, "DISPOSE_DATE"),
               sum = column(rs, "TOTALADJUST");
  std::unordered_map<std::string, Money> out;
  out.reserve(rs.size());
  for (const auto& r : rs.rows)
    out[recordKey(r[no].toString(), r[date].toDate())] += db::sumAsMoney(r[sum]);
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
  // One pass gives all three sums. FIRSTROWS counts the record's rows in the year's first period,
  // and TODATE includes the working period itself.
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
  // The first period is the year followed by "01", for example "2011" gives "201101".
  params.emplace_back("FIRSTPERIOD", db::Value(year + "01"));
  params.emplace_back("YEAR", db::Value(year));
  const db::ResultSet rs = runQuery(store, sql, params);
  const size_t no = column(rs, "ASSET_CODE"), date = column(rs, "DISPOSE_DATE"),
               dperiod = column(rs, "DISPOSE_PERIOD"), toDate = column(rs, "TODATE"),
               current = column(rs, "CURRENT"), first = column(rs, "FIRSTROWS");
  std::unordered_map<std::string, YearCharges> out;
  out.reserve(rs.size());
  for (const auto& r : rs.rows) {
    YearCharges& c = out[deprKey(r[no].toString(), r[date].toDate(), r[dperiod].toString())];
    c.toDate += db::sumAsMoney(r[toDate]);
    c.current += db::sumAsMoney(r[current]);
    // ORed, so a key that repeats keeps the flag once any of its rows has first-period rows.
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
  const db::ResultSet rs = runQuery(store, sql, params);
  const size_t no = column(rs, "ASSET_CODE"), date = column(rs, "DISPOSE_DATE"),
               acc = column(rs, "ACC_DEP");
  std::unordered_map<std::string, Money> out;
  out.reserve(rs.size());
  // emplace keeps the first row for a key and ignores later ones.
  for (const auto& r : rs.rows)
    out.emplace(recordKey(r[no].toString(), r[date].toDate()), r[acc].toMoney());
  return out;
}

// The opening adjustments: AMT_ADJUST as the DEPR rows keep it, by asset record and
// period. Only the first row of the start year carries one, so the rows are few; each
// asset takes the one of the first period of its start year.
std::unordered_map<std::string, Money> openingAdjustments(
    db::Store& store, const std::pair<std::string, std::string>& range) {
  // Rows of every year are read, limited to non-zero adjustments; the builder then picks the one
  // it wants by key.
  const std::string sql =
      "SELECT DEPR.\"ASSET_CODE\", DEPR.\"DISPOSE_DATE\", DEPR.\"DISPOSE_PERIOD\", "
      "DEPR.\"PERIOD\", DEPR.\"AMT_ADJUST\" FROM \"DEPR.ADT\" DEPR WHERE (DEPR.\"AMT_ADJUST\" <> "
      "0) AND (DEPR.\"ASSET_CODE\" >= :FROMNO) AND (DEPR.\"ASSET_CODE\" <= :TONO)";
  const db::ResultSet rs = runQuery(store, sql, rangeParams(range));
  const size_t no = column(rs, "ASSET_CODE"), date = column(rs, "DISPOSE_DATE"),
               dperiod = column(rs, "DISPOSE_PERIOD"), period = column(rs, "PERIOD"),
               amount = column(rs, "AMT_ADJUST");
  std::unordered_map<std::string, Money> out;
  for (const auto& r : rs.rows)
    out.emplace(deprKey(r[no].toString(), r[date].toDate(), r[dperiod].toString()) + '\x1f' +
                    r[period].toString(),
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
  // In the ExgRate view the heading shows the current exchange rate, formatted by rateText,
  // instead of a currency name.
  switch (session.view()) {
    case app::CurrencyView::Standard:
      currency = fasys.str("STD_CURRENCY");
      break;
    case app::CurrencyView::Alternative:
      currency = fasys.str("ALT_CURRENCY");
      break;
    case app::CurrencyView::ExgRate:
      currency = rateText(fasys.money("CURR_EXG_RATE"));
      break;
  }
  data.params["CURRENCY"] = "Currency: " + currency;
}

// The factor is printed by db::Value and gets a unit that depends on the method: "Yrs" for SLY and
// SLN, "%" for SLP, "Mths" for SLM. Any other method gives empty text.
std::string factorText(const std::string& method, double factor) {
  const std::string f = db::Value(factor).toString();
  if (method == "SLY" || method == "SLN") return f + "Yrs";
  if (method == "SLP") return f + "%";
  if (method == "SLM") return f + "Mths";
  return {};
}

std::string blankNone(const std::string& text) {
  // Only the exact text "NONE" prints blank; every other text is kept.
  return text == "NONE" ? std::string() : text;
}

}  // namespace

std::pair<std::string, std::string> assetCodeRange(const app::Session& session) {
  const db::ResultSet rs =
      runQuery(session.store(),
               "SELECT MIN(ASSET.\"ASSET_NO\") AS FIRSTNO, MAX(ASSET.\"ASSET_NO\") AS LASTNO FROM "
               "\"ASSET.ADT\" ASSET WHERE ASSET.\"ASSET_NO\" <> ''",
               {});
  // With no result row, both codes come back as empty strings.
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

  // The selection condition comes after the range clauses. ORDER BY puts the repeated rows of one
  // record next to each other, which the skip in the loop relies on.
  const std::string sql =
      "SELECT ASSET.\"ASSET_NO\", ASSET.\"ASSET_NAME\", ASSET.\"CATEGORY\", "
      "ASSET.\"DISPOSE_DATE\", ASSET.\"DISPOSE_PERIOD\", ASSET.\"EXCHANGE_RATE\", "
      "ASSET.\"START_DEPR\", ASSET.\"START_REV_DEP\", ASSET.\"DEP_FACTOR\", ASSET.\"STD_METHOD\", "
      "ASSET.\"TOTAL_COST\", ASSET.\"STD_REVALUE\"" +
      assetFromWhere(session.selection()) + session.selection().condition() +
      " ORDER BY ASSET.\"ASSET_NO\", ASSET.\"DISPOSE_DATE\", ASSET.\"DISPOSE_PERIOD\"";
  const db::ResultSet assets = runQuery(store, sql, rangeParams(range));
  // All lookup data is loaded once, before the loop. Charges and brought-forward amounts are read
  // for the working year only; cost adjustments cover everything up to the working period.
  const auto charges = yearCharges(store, range, year, period);
  const auto accDep = broughtForward(store, range, year);
  const auto adjustments = costAdjustments(store, range, period);
  const auto openings = openingAdjustments(store, range);

  DataTable& table = data.addTable(
      "DETAIL", {"ASSET_NO", "ASSET_NAME", "CATEGORY", "STD_METHOD", "DEP_FACTOR", "START_DEPR",
                 "START_REV_DEP", "DISPOSE_PERIOD", "TOTAL&REV", "STD_REVALUE", "ACCDEP", "YTDDEP",
                 "TOTALDEP", "CURRDEP", "NETTBV", "ADJUSTEDTOTALCOST"});
  // One group with empty header and footer, so no group header or footer prints.
  DataGroup& group = table.addGroup();
  group.rows.reserve(assets.size());

  const size_t cNo = column(assets, "ASSET_NO"), cName = column(assets, "ASSET_NAME"),
               cCategory = column(assets, "CATEGORY"), cDate = column(assets, "DISPOSE_DATE"),
               cDisposePeriod = column(assets, "DISPOSE_PERIOD"),
               cRate = column(assets, "EXCHANGE_RATE"), cStart = column(assets, "START_DEPR"),
               cStartRev = column(assets, "START_REV_DEP"), cFactor = column(assets, "DEP_FACTOR"),
               cMethod = column(assets, "STD_METHOD"), cCost = column(assets, "TOTAL_COST"),
               cRevalue = column(assets, "STD_REVALUE");
  const bool alternative = session.view() == app::CurrencyView::Alternative;
  const double displayRate = session.displayRate().toDouble();

  // Each row, including a skipped repeat, counts as one progress step and shows its asset number.
  ReportProgress scope(progress, static_cast<long>(assets.size()), kNdeprTitle);
  std::string previous;
  for (const auto& r : assets.rows) {
    const std::string assetNo = r[cNo].toString();
    scope.step(assetNo);
    // The rows come in key order, so the repeats of a MAINTAIN join follow each other.
    std::string key3 = deprKey(r[cNo].toString(), r[cDate].toDate(), r[cDisposePeriod].toString());
    // Only the first of a run of rows with the same asset, disposal date and disposal period is
    // kept.
    if (key3 == previous) continue;
    previous = key3;
    const std::string key2 = recordKey(r[cNo].toString(), r[cDate].toDate());
    const std::string startDepr = r[cStart].toString();
    // The first four characters of START_DEPR, for example "201103" gives "2011", so the opening
    // looked up is the one keyed to period "201101".
    const std::string startYear = startDepr.substr(0, 4);

    const Money opening = lookup(openings, key3 + '\x1f' + startYear + "01");
    const auto accRow = accDep.find(key2);
    // The brought-forward ACC_DEP plus the opening adjustment. Without a FAACCDEP row for the
    // working year, only the opening is used. For example, 1,000.00 + 50.00 gives 1,050.00.
    const Money accdep = accRow == accDep.end() ? opening : accRow->second + opening;
    const YearCharges charge = lookup(charges, key3);
    // The year-to-date figure counts only when the year's first period is on file; otherwise it is
    // zero. The current charge is taken either way.
    const Money ytddep = charge.firstPeriod ? charge.toDate : Money();
    const Money currdep = charge.current;
    // Cost adjustments are keyed without the disposal period, so records that differ only in
    // disposal period share one.
    const Money costAdjustment = lookup(adjustments, key2);
    const Money cost = r[cCost].toMoney();
    const Money revalue = r[cRevalue].toMoney();
    // START_REV_DEP and the period are compared as strings. Start "201105" with period "201106"
    // counts as started, and an empty START_REV_DEP also counts as started, since it sorts before
    // any period.
    const bool revaluationStarted = !(r[cStartRev].toString() > period);

    // Each amount is converted once for the view: in the alternative view at the asset's
    // own rate, the figures built from the converted parts; otherwise each standard
    // figure times the display rate.
    Money revalueShown, adjusted, totalRev, acc, ytd, totalDep, current, net;
    // Each part is multiplied by the asset's EXCHANGE_RATE and the totals are added from the
    // converted parts. For example, cost 100 plus adjustment 20 at rate 3 gives adjusted 360.
    if (alternative) {
      const double rate = r[cRate].toMoney().toDouble();
      revalueShown = revalue * rate;
      adjusted = cost * rate + costAdjustment * rate;
      // The revalue column prints whether or not revaluation has started; it joins the total only
      // once it has.
      totalRev = revaluationStarted ? adjusted + revalueShown : adjusted;
      acc = accdep * rate;
      ytd = ytddep * rate;
      current = currdep * rate;
      // The current charge is not added again, because the year-to-date sum already includes the
      // working period.
      totalDep = acc + ytd;
      net = totalRev - totalDep;
    } else {
      // Totals are formed in the standard currency and then each is converted once, so net is
      // (total − depreciation) × rate rather than a difference of converted parts.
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

    // Trimmed so that a padded method such as "SLY " still gets its unit from factorText.
    const std::string method = text::trim(r[cMethod].toString());
    // The values must follow the order of the field list given to addTable above.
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
  // With no periods given, the range runs from the year's first period to its last: period 13 when
  // IS_13_PERIOD is "T", else period 12, for example "201101" to "201113".
  std::string fromPeriod = request.fromPeriod.empty() ? year + "01" : request.fromPeriod;
  std::string toPeriod = request.toPeriod;
  if (toPeriod.empty())
    toPeriod = year + (session.fasys().str("IS_13_PERIOD") == "T" ? "13" : "12");

  // The purchase dates of the period range, from the calendar.
  const auto periodDate = [&](const std::string& p, db::FieldName field) {
    // Only a six-digit string is looked up, which also keeps std::stoi from failing on the year.
    // Anything else, or a period with no PGRP_TRX row for the empty pay group, raises the report's
    // BusinessError.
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
  // Purchases count from the first day of the from-period to the last day of the to-period,
  // inclusive.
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
  const db::ResultSet assets = runQuery(store, sql, params);
  // Adjustments run up to the session's working period, not to the report's to-period.
  const auto adjustments = costAdjustments(store, range, session.period());

  std::unordered_map<std::string, std::string> categories;
  store.each(db::Read{"CODE", {db::eq("CATEGORY", "CAT")}}, [&](const db::Record& r) {
    // emplace keeps the first description seen for each category code.
    categories.emplace(r.str("CODE"), r.str("DESC"));
    return true;
  });

  DataTable& table = data.addTable(
      "DETAIL", {"ASSET_NO", "ASSET_NAME", "DESC1", "REFERENCE", "CATEGORY", "CatDesc", "LOCATION",
                 "COST_CTR", "DEPT", "SUPPLIER", "PURCHASE_DATE", "QUANTITY", "PURCHASE_COST",
                 "INSTALL_COST", "TOTAL_COST", "ADJUSTEDTOTALCOST"});
  DataGroup& group = table.addGroup();
  group.rows.reserve(assets.size());

  const size_t cNo = column(assets, "ASSET_NO"), cDate = column(assets, "DISPOSE_DATE"),
               cDisposePeriod = column(assets, "DISPOSE_PERIOD"),
               cName = column(assets, "ASSET_NAME"), cDesc1 = column(assets, "DESC1"),
               cReference = column(assets, "REFERENCE"), cCategory = column(assets, "CATEGORY"),
               cLocation = column(assets, "LOCATION"), cCostCtr = column(assets, "COST_CTR"),
               cDept = column(assets, "DEPT"), cSupplier = column(assets, "SUPPLIER"),
               cPurchased = column(assets, "PURCHASE_DATE"), cQuantity = column(assets, "QUANTITY"),
               cPurchase = column(assets, "PURCHASE_COST"),
               cInstall = column(assets, "INSTALL_COST"), cCost = column(assets, "TOTAL_COST"),
               cRate = column(assets, "EXCHANGE_RATE");
  const bool alternative = session.view() == app::CurrencyView::Alternative;
  const double displayRate = session.displayRate().toDouble();

  ReportProgress scope(progress, static_cast<long>(assets.size()), kNeaddTitle);
  std::string previous;
  for (const auto& r : assets.rows) {
    const std::string assetNo = r[cNo].toString();
    scope.step(assetNo);
    std::string key3 = deprKey(r[cNo].toString(), r[cDate].toDate(), r[cDisposePeriod].toString());
    if (key3 == previous) continue;
    previous = std::move(key3);
    // The alternative view converts at the asset's own rate, the others at the display
    // rate.
    const double rate = alternative ? r[cRate].toMoney().toDouble() : displayRate;
    const Money cost = r[cCost].toMoney();
    const Money adjusted =
        cost + lookup(adjustments, recordKey(r[cNo].toString(), r[cDate].toDate()));
    const std::string category = r[cCategory].toString();
    // Name, description, reference and category description print blank when they read "NONE"; a
    // category with no CODE row gets an empty description.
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
