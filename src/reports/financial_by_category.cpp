#include "reports/financial_by_category.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "app/session.h"
#include "core/error.h"
#include "core/text.h"
#include "db/value.h"
#include "engine/period_math.h"
#include "periods/calendar.h"
#include "reports/catalog.h"
#include "reports/reading.h"

// Both reports work their figures out in memory from one read of each table (the assets
// of the selection, their revaluation transactions, accumulated depreciation and
// depreciation rows), merged by asset key. Nothing else reads the figures, so they are not
// written to a work table first.
namespace asset8::reports {

namespace {

constexpr std::string_view kNoCategory = "No Category Selected !";
constexpr std::string_view kTooManyCategories = "Max 12 Category Codes can be view at a time !";
constexpr size_t kBlock = 6;        // categories per block of the schedule
constexpr size_t kCatColumns = 15;  // category columns of the detail listing

constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};

// "Jan 2011": the opening and closing labels of the schedule.
std::string shortMonthText(Date d) {
  return std::string(kMonths[static_cast<size_t>(d.month() - 1)].substr(0, 3)) + " " +
         std::to_string(d.year());
}

// "JANUARY 2011": the month of the title.
std::string longMonthText(Date d) {
  return text::upper(kMonths[static_cast<size_t>(d.month() - 1)]) + " " + std::to_string(d.year());
}

// A figure as it prints: multiplied by the display rate in the standard and exchange-rate
// views; the alternative view's figures are converted asset by asset already.
class Conversion {
 public:
  explicit Conversion(const app::Session& session)
      : alternative_(session.view() == app::CurrencyView::Alternative),
        rate_(session.displayRate().toDouble()) {}
  bool alternative() const { return alternative_; }
  Value operator()(Money m) const { return alternative_ ? m : m * rate_; }

 private:
  bool alternative_;
  double rate_;
};

// One asset record of the selection with what its child tables hold for the report.
struct Asset {
  std::string no;
  Date disposeDate;
  std::string disposePeriod;
  std::string category;
  std::string name;
  double quantity = 0;
  Money cost;
  double rate = 0;
  Money revalue;
  Date revalueDate;
  std::string startRevDep;
  std::string startDepr;
  Date purchase;
  // From the child tables.
  Money adjustment;      // revaluation transactions up to the working period
  Money broughtForward;  // accumulated depreciation of the working year (FAACCDEP)
  Money charge;          // depreciation of the working year up to the working period
  Money openingAdjust;   // AMT_ADJUST of the first period of the start year
};

// The asset records the filter selects, in category, number and disposal-date order.
// A filter on MAINTAIN joins it; an asset it finds more than once counts once.
std::vector<Asset> selectedAssets(db::Store& store, const std::string& filter, bool joinMaintain) {
  std::string sql =
      "SELECT ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD, ASSET.CATEGORY, "
      "ASSET.ASSET_NAME, ASSET.QUANTITY, ASSET.TOTAL_COST, ASSET.EXCHANGE_RATE, "
      "ASSET.STD_REVALUE, ASSET.STD_REVALUE_DATE, ASSET.START_REV_DEP, ASSET.START_DEPR, "
      "ASSET.PURCHASE_DATE FROM \"ASSET.ADT\" ASSET";
  if (joinMaintain) sql += ", \"MAINTAIN.ADT\" MAINTAIN";
  sql += " WHERE (ASSET.ASSET_NO <> '')";
  if (joinMaintain) sql += " AND (ASSET.ASSET_NO = MAINTAIN.ASSET_CODE)";
  sql += "\n" + filter;
  const db::ResultSet rs = runQuery(store, sql);
  const auto col = [&rs](std::string_view name) { return column(rs, name); };
  const size_t no = col("ASSET_NO"), dd = col("DISPOSE_DATE"), dp = col("DISPOSE_PERIOD"),
               cat = col("CATEGORY"), name = col("ASSET_NAME"), qty = col("QUANTITY"),
               cost = col("TOTAL_COST"), rate = col("EXCHANGE_RATE"), rev = col("STD_REVALUE"),
               revDate = col("STD_REVALUE_DATE"), revStart = col("START_REV_DEP"),
               start = col("START_DEPR"), purchase = col("PURCHASE_DATE");
  std::vector<Asset> out;
  out.reserve(rs.size());
  std::unordered_set<std::string> seen;
  for (const auto& r : rs.rows) {
    Asset a;
    a.no = r[no].toString();
    a.disposeDate = r[dd].toDate();
    a.disposePeriod = text::trim(r[dp].toString());
    if (joinMaintain && !seen.insert(deprKey(a.no, a.disposeDate, a.disposePeriod)).second)
      continue;
    a.category = text::trim(r[cat].toString());
    a.name = r[name].toString();
    a.quantity = r[qty].toDouble();
    a.cost = r[cost].toMoney();
    a.rate = r[rate].toMoney().toDouble();
    a.revalue = r[rev].toMoney();
    a.revalueDate = r[revDate].toDate();
    a.startRevDep = text::trim(r[revStart].toString());
    a.startDepr = text::trim(r[start].toString());
    a.purchase = r[purchase].toDate();
    out.push_back(std::move(a));
  }
  // Sorted here rather than by the SQL, whose text order differs between the stores.
  std::sort(out.begin(), out.end(), [](const Asset& x, const Asset& y) {
    return std::tie(x.category, x.no, x.disposeDate, x.disposePeriod) <
           std::tie(y.category, y.no, y.disposeDate, y.disposePeriod);
  });
  return out;
}

// Each asset's revaluation transactions up to the working period. A read that fails stops
// the report: a total without them would be wrong, not zero.
void addAdjustments(db::Store& store, const std::string& period, std::vector<Asset>& assets) {
  std::unordered_map<std::string, Money> sums;
  {
    const db::ResultSet rs = runQuery(
        store,
        "SELECT REVTRANS.ASSET_NO, REVTRANS.DISPOSE_DATE, SUM(REVTRANS.REV_AMOUNT) AS "
        "TOTALADJUST FROM \"REVTRANS.ADT\" REVTRANS WHERE (REVTRANS.PERIOD <= :PERIOD) GROUP BY "
        "REVTRANS.ASSET_NO, REVTRANS.DISPOSE_DATE",
        {{"PERIOD", db::Value(period)}});
    const auto col = [&rs](std::string_view name) { return column(rs, name); };
    const size_t no = col("ASSET_NO"), dd = col("DISPOSE_DATE"), sum = col("TOTALADJUST");
    for (const auto& r : rs.rows)
      sums[recordKey(r[no].toString(), r[dd].toDate())] += db::sumAsMoney(r[sum]);
  }
  for (Asset& a : assets)
    if (auto it = sums.find(recordKey(a.no, a.disposeDate)); it != sums.end())
      a.adjustment = it->second;
}

// The depreciation figures of the working year: FAACCDEP of year Y, the DEPR charges of
// year Y up to the working period, and the opening adjustment kept on the first period of
// each asset's start year.
void addDepreciation(db::Store& store, const std::string& year, const std::string& period,
                     std::vector<Asset>& assets) {
  std::unordered_map<std::string, Money> broughtForward;
  {
    const db::ResultSet rs = runQuery(store,
                                      "SELECT FAACCDEP.ASSET_CODE, FAACCDEP.DISPOSE_DATE, "
                                      "FAACCDEP.ACC_DEP FROM \"FAACCDEP.ADT\" FAACCDEP WHERE "
                                      "(FAACCDEP.\"YEAR\" = :YEAR)",
                                      {{"YEAR", db::Value(year)}});
    const auto col = [&rs](std::string_view name) { return column(rs, name); };
    const size_t no = col("ASSET_CODE"), dd = col("DISPOSE_DATE"), acc = col("ACC_DEP");
    for (const auto& r : rs.rows)
      broughtForward[recordKey(r[no].toString(), r[dd].toDate())] += r[acc].toMoney();
  }
  std::unordered_map<std::string, Money> charges;
  {
    const db::ResultSet rs = runQuery(
        store,
        "SELECT DEPR.ASSET_CODE, DEPR.DISPOSE_DATE, DEPR.DISPOSE_PERIOD, SUM(DEPR.AMOUNT) AS "
        "CHARGE FROM \"DEPR.ADT\" DEPR WHERE (DEPR.\"YEAR\" = :YEAR) AND (DEPR.PERIOD >= :FIRST) "
        "AND (DEPR.PERIOD <= :PERIOD) GROUP BY DEPR.ASSET_CODE, DEPR.DISPOSE_DATE, "
        "DEPR.DISPOSE_PERIOD",
        {{"YEAR", db::Value(year)},
         {"FIRST", db::Value(year + "01")},
         {"PERIOD", db::Value(period)}});
    const auto col = [&rs](std::string_view name) { return column(rs, name); };
    const size_t no = col("ASSET_CODE"), dd = col("DISPOSE_DATE"), dp = col("DISPOSE_PERIOD"),
                 sum = col("CHARGE");
    for (const auto& r : rs.rows)
      charges[deprKey(r[no].toString(), r[dd].toDate(), text::trim(r[dp].toString()))] +=
          db::sumAsMoney(r[sum]);
  }
  // Only rows holding an adjustment matter; the asset's start year picks its row.
  std::unordered_map<std::string, Money> openings;
  {
    const db::ResultSet rs = runQuery(store,
                                      "SELECT DEPR.ASSET_CODE, DEPR.DISPOSE_DATE, "
                                      "DEPR.DISPOSE_PERIOD, DEPR.PERIOD, DEPR.AMT_ADJUST FROM "
                                      "\"DEPR.ADT\" DEPR WHERE (DEPR.AMT_ADJUST <> 0)");
    const auto col = [&rs](std::string_view name) { return column(rs, name); };
    const size_t no = col("ASSET_CODE"), dd = col("DISPOSE_DATE"), dp = col("DISPOSE_PERIOD"),
                 p = col("PERIOD"), adj = col("AMT_ADJUST");
    for (const auto& r : rs.rows)
      openings[deprKey(r[no].toString(), r[dd].toDate(), text::trim(r[dp].toString())) + '\x1f' +
               text::trim(r[p].toString())] = r[adj].toMoney();
  }
  for (Asset& a : assets) {
    const std::string key = recordKey(a.no, a.disposeDate);
    if (auto it = broughtForward.find(key); it != broughtForward.end())
      a.broughtForward = it->second;
    const std::string dkey = deprKey(a.no, a.disposeDate, a.disposePeriod);
    if (auto it = charges.find(dkey); it != charges.end()) a.charge = it->second;
    if (a.startDepr.size() >= 4)
      if (auto it = openings.find(dkey + '\x1f' + a.startDepr.substr(0, 4) + "01");
          it != openings.end())
        a.openingAdjust = it->second;
  }
}

// The category codes and their descriptions (CODE rows of category CAT), in code order.
std::vector<std::pair<std::string, std::string>> categoryCodes(db::Store& store) {
  std::vector<std::pair<std::string, std::string>> out;
  store.each(db::Read{"CODE", {db::eq("CATEGORY", "CAT")}, {"CODE"}}, [&](const db::Record& r) {
    out.emplace_back(text::trim(r.str("CODE")), text::trim(r.str("DESC")));
    return true;
  });
  return out;
}

// The print dialog's list (every category with "Select All ?"), without blanks and without
// categories of which the selection holds no asset; refused when empty or too long.
std::vector<std::string> listedCategories(db::Store& store, const ReportRequest& request,
                                          const std::vector<Asset>& assets) {
  std::vector<std::string> listed;
  if (request.allCategories)
    for (auto& [code, desc] : categoryCodes(store)) listed.push_back(code);
  else
    for (const std::string& c : request.categories) listed.push_back(text::trim(c));
  std::unordered_set<std::string> present;
  for (const Asset& a : assets) present.insert(a.category);
  std::erase_if(listed, [&](const std::string& c) { return c.empty() || !present.count(c); });
  if (listed.empty()) throw BusinessError(std::string(kNoCategory));
  if (listed.size() > kMaxFinrepCategories) throw BusinessError(std::string(kTooManyCategories));
  return listed;
}

// The first day of the working year and the last day of the working period, from the
// financial calendar (the calendar months when a period is missing from it).
std::pair<Date, Date> yearStartAndPeriodEnd(db::Store& store, const std::string& year,
                                            const std::string& period) {
  const int y = std::stoi(year);
  const int m = std::stoi(period.substr(4, 2));
  Date ys = Date::fromYmd(y, 1, 1);
  Date pe = Date::fromYmd(y, std::clamp(m, 1, 12), 1).endOfMonth();
  const periods::Calendar calendar = periods::Calendar::load(store);
  for (const periods::PeriodRow& r : calendar.rows()) {
    if (r.period == year + "01") ys = r.start;
    if (r.period == period) pe = r.end;
  }
  return {ys, pe};
}

// The currency of the view and its description (CODE rows of category CUR).
std::pair<std::string, std::string> viewCurrency(const app::Session& session) {
  const bool standard = session.view() == app::CurrencyView::Standard;
  const std::string code = text::trim(standard ? session.fasys().str("STD_CURRENCY")
                                               : session.fasys().str("ALT_CURRENCY"));
  std::string desc;
  if (auto r = session.store().first(
          db::Read{"CODE", {db::eq("CATEGORY", "CUR"), db::eq("CODE", code)}}))
    desc = text::trim(r->str("DESC"));
  return {code, desc};
}

std::string quantityText(double q) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", q);
  return buf;
}

void commonParams(const app::Session& session, ReportData& data) {
  data.params["COMPANY"] = text::trim(session.fasys().str("COMPANY"));
  data.params["PERIOD"] = session.period();
  data.params["QUERY"] = session.statusTexts()[2];
}

// ---------------------------------------------------------------------------------------
// The financial report.

// The figures of one category, in the view's amounts.
struct CategoryFigures {
  bool found = false;  // an asset purchased by the period end and not disposed by then
  Money totalCost, totalDepreciation;
  Money costOpening, costAdditions, costDisposal, costRevalue;
  Money depOpening, depCharge, depDisposal;
  Money costAtEnd, valuationAtEnd, costAtStart, valuationAtStart;
};

struct SectionLine {
  std::string label;
  Money CategoryFigures::*figure = nullptr;
};

struct Section {
  std::string heading;
  std::vector<std::vector<Money>> lines;  // per line, one figure per listed category
  std::vector<std::string> labels;
  // The caption of the section's totals; none for the net book value, whose closing
  // balance is a line of its own (a sum of its opening and closing lines means nothing).
  std::string footer;
};

}  // namespace

ReportData buildFINREP(const app::Session& session, const ReportRequest& request,
                       Progress& progress) {
  db::Store& store = session.store();
  const app::Selection& sel = session.selection();
  const std::string& P = session.period();
  const std::string Y = P.substr(0, 4);
  const std::string firstPeriod = Y + "01";

  std::vector<Asset> assets = selectedAssets(
      store, sel.queryFilter(),
      app::needsMaintain(sel.queryClausePart) || app::needsMaintain(sel.presetCondition));
  const std::vector<std::string> listed = listedCategories(store, request, assets);

  ReportProgress run(progress, static_cast<long>(assets.size()), "Financial report");
  addAdjustments(store, P, assets);
  addDepreciation(store, Y, P, assets);
  const auto [YS, PE] = yearStartAndPeriodEnd(store, Y, P);
  const Conversion convert(session);
  const bool alt = convert.alternative();

  std::unordered_map<std::string, size_t> position;
  for (size_t i = 0; i < listed.size(); ++i) position.emplace(listed[i], i);
  std::vector<CategoryFigures> figures(listed.size());

  for (const Asset& a : assets) {
    run.step();
    const auto pos = position.find(a.category);
    if (pos == position.end()) continue;
    CategoryFigures& f = figures[pos->second];
    // The alternative view converts each asset's amounts at its own rate.
    auto in = [&](Money m) { return alt ? m * a.rate : m; };
    const bool live = a.disposePeriod.empty();
    const bool notDisposedBeforeYear = live || a.disposePeriod >= firstPeriod;
    const bool notDisposedByPeriod = live || a.disposePeriod > P;
    const bool disposedInYear = !live && a.disposePeriod >= firstPeriod && a.disposePeriod <= P;
    const bool purchasedByEnd = a.purchase <= PE;
    const bool revalued = engine::isRevaluationStart(a.startRevDep);
    // The asset's cost with its own revaluation transactions.
    const Money adjustedCost = in(a.cost + a.adjustment);
    const Money costAndRevalue = in(a.cost + a.revalue);
    const Money opening = in(a.openingAdjust);

    if (purchasedByEnd && notDisposedByPeriod) {
      f.found = true;
      f.totalCost += adjustedCost;
      if (a.startRevDep <= P) f.totalCost += in(a.revalue);
      f.totalDepreciation += in(a.broughtForward) + in(a.charge) + opening;
    }
    if (a.purchase < YS && notDisposedBeforeYear) f.costOpening += adjustedCost;
    if (a.purchase >= YS && purchasedByEnd) f.costAdditions += adjustedCost;
    if (purchasedByEnd && disposedInYear) f.costDisposal -= adjustedCost;
    if (purchasedByEnd && a.revalueDate >= YS && a.revalueDate <= PE)
      f.costRevalue += in(a.revalue);

    if (notDisposedBeforeYear) {
      f.depOpening += in(a.broughtForward);
      f.depCharge += in(a.charge);
      if (purchasedByEnd) f.depOpening += opening;
    }
    if (disposedInYear) {
      f.depDisposal -= in(a.broughtForward);
      if (purchasedByEnd) f.depDisposal -= in(a.charge) + opening;
    }

    if (purchasedByEnd) {
      if ((a.revalueDate > PE || !revalued) && notDisposedByPeriod) f.costAtEnd += costAndRevalue;
      if (a.revalueDate <= PE && revalued && notDisposedByPeriod)
        f.valuationAtEnd += costAndRevalue;
    }
    if (a.purchase < YS) {
      if ((a.revalueDate > YS || !revalued) && notDisposedBeforeYear)
        f.costAtStart += costAndRevalue;
      if (a.revalueDate < YS && revalued && notDisposedBeforeYear)
        f.valuationAtStart += costAndRevalue;
    }
  }

  std::unordered_map<std::string, std::string> descriptions;
  for (auto& [code, desc] : categoryCodes(store)) descriptions.emplace(code, desc);
  // A category of which nothing is left at the period end is headed by its code.
  std::vector<std::string> headings;
  for (size_t i = 0; i < listed.size(); ++i) {
    const auto d = descriptions.find(listed[i]);
    headings.push_back(figures[i].found && d != descriptions.end() ? d->second : listed[i]);
  }

  ReportData data;
  commonParams(session, data);
  const std::string month = longMonthText(PE);
  data.params["TITLE"] = "REPORT : FINANCIAL REPORT I FOR THE MONTH OF " + month;
  data.params["TITLE2"] = "REPORT : FINANCIAL REPORT II FOR THE MONTH OF " + month;
  data.params["YS"] = shortMonthText(YS);
  data.params["PE"] = shortMonthText(PE);
  {
    const auto [code, desc] = viewCurrency(session);
    data.params["CURRENCY"] = "(" + code + ") -" + desc;
  }

  if (request.part1) {
    DataTable& t = data.addTable("part1", {"DESC", "CAT1", "CAT2", "CAT3"});
    DataGroup& g = t.addGroup();
    for (size_t i = 0; i < listed.size(); ++i) {
      const CategoryFigures& f = figures[i];
      g.rows.push_back({headings[i], convert(f.totalCost), convert(f.totalDepreciation),
                        convert(f.totalCost - f.totalDepreciation)});
    }
  }

  if (request.part2) {
    const std::string opening = "OPENING BALANCE:" + shortMonthText(YS);
    const std::string closing = "CLOSING BALANCE:" + shortMonthText(PE);
    const std::string closingTotal = "CLOSING BALANCE : " + shortMonthText(PE);
    auto section = [&](std::string heading, const std::vector<SectionLine>& lines,
                       std::string footer) {
      Section s{std::move(heading), {}, {}, std::move(footer)};
      for (const SectionLine& l : lines) {
        s.labels.push_back(l.label);
        std::vector<Money> row;
        row.reserve(figures.size());
        for (const CategoryFigures& f : figures) row.push_back(f.*l.figure);
        s.lines.push_back(std::move(row));
      }
      return s;
    };
    std::vector<Section> sections;
    // The alternative view has no cost roll-forward beyond the revaluation, and so no net
    // book value section.
    if (alt)
      sections.push_back(section("COST AND VALUATION",
                                 {{"REVALUE DURING PERIOD", &CategoryFigures::costRevalue}},
                                 closingTotal));
    else
      sections.push_back(section("COST AND VALUATION",
                                 {{opening, &CategoryFigures::costOpening},
                                  {"ADDITIONS", &CategoryFigures::costAdditions},
                                  {"DISPOSAL", &CategoryFigures::costDisposal},
                                  {"REVALUE DURING PERIOD", &CategoryFigures::costRevalue}},
                                 closingTotal));
    sections.push_back(section("ACC DEPRECIATION",
                               {{opening, &CategoryFigures::depOpening},
                                {"CHARGE FOR THE PERIOD", &CategoryFigures::depCharge},
                                {"DISPOSALS", &CategoryFigures::depDisposal}},
                               closingTotal));
    if (!alt) {
      const Section& cost = sections[0];
      const Section& dep = sections[1];
      Section nbv{"NET BOOK VALUE", {{}, {}}, {opening, closing}, {}};
      for (size_t i = 0; i < listed.size(); ++i) {
        nbv.lines[0].push_back(cost.lines[0][i] - dep.lines[0][i]);
        Money close;
        for (const auto& l : cost.lines) close += l[i];
        for (const auto& l : dep.lines) close -= l[i];
        nbv.lines[1].push_back(close);
      }
      sections.push_back(std::move(nbv));
    }
    sections.push_back(section("ANALYSIS OF COST & VALUATION",
                               {{"ASSETS AT COST", &CategoryFigures::costAtEnd},
                                {"ASSETS AT VALUATION", &CategoryFigures::valuationAtEnd}},
                               closingTotal));
    sections.push_back(section("ANALYSIS OF COST & VALUATION",
                               {{"ASSETS AT COST", &CategoryFigures::costAtStart},
                                {"ASSETS AT VALUATION", &CategoryFigures::valuationAtStart}},
                               "OPENING BALANCE : " + shortMonthText(YS)));

    DataTable& t =
        data.addTable("part2", {"DESC", "CAT1", "CAT2", "CAT3", "CAT4", "CAT5", "CAT6", "TOTAL"});
    const size_t blocks = (listed.size() + kBlock - 1) / kBlock;
    for (const Section& s : sections) {
      // The TOTAL of a later block carries the categories of the blocks before it.
      std::vector<Money> carried(s.lines.size());
      for (size_t b = 0; b < blocks; ++b) {
        DataGroup& g = t.addGroup(s.heading, s.footer);
        for (size_t k = 0; k < kBlock; ++k) {
          const size_t i = b * kBlock + k;
          g.captions["CAT" + std::to_string(k + 1)] = i < headings.size() ? headings[i] : "";
        }
        for (size_t l = 0; l < s.lines.size(); ++l) {
          std::vector<Value> row{s.labels[l]};
          for (size_t k = 0; k < kBlock; ++k) {
            const size_t i = b * kBlock + k;
            if (i < listed.size()) {
              row.push_back(convert(s.lines[l][i]));
              carried[l] += s.lines[l][i];
            } else {
              row.emplace_back();
            }
          }
          row.push_back(convert(carried[l]));
          g.rows.push_back(std::move(row));
        }
      }
    }
  }
  return data;
}

// ---------------------------------------------------------------------------------------
// The detail listing.

ReportData buildCAT(const app::Session& session, const ReportRequest& request, Progress& progress) {
  db::Store& store = session.store();
  const app::Selection& sel = session.selection();
  const std::string& P = session.period();

  std::vector<Asset> assets =
      selectedAssets(store, sel.condition(),
                     app::needsMaintain(sel.fragment) || app::needsMaintain(sel.presetCondition));
  const std::vector<std::string> listed = listedCategories(store, request, assets);

  ReportProgress run(progress, static_cast<long>(listed.size()), "Detail by category");
  addAdjustments(store, P, assets);
  const Conversion convert(session);

  ReportData data;
  commonParams(session, data);
  {
    const auto view = session.view();
    data.params["CURRENCY"] =
        view == app::CurrencyView::Standard      ? text::trim(session.fasys().str("STD_CURRENCY"))
        : view == app::CurrencyView::Alternative ? text::trim(session.fasys().str("ALT_CURRENCY"))
                                                 : rateText(session.fasys().money("CURR_EXG_RATE"));
  }

  std::vector<std::string> fields{"ASSET_CODE", "ASSET_NAME", "QUANTITY"};
  for (size_t i = 1; i <= kCatColumns; ++i) fields.push_back("CAT" + std::to_string(i));
  DataTable& t = data.addTable("detail", fields);
  DataGroup& g = t.addGroup();
  for (size_t i = 0; i < kCatColumns; ++i)
    g.captions["CAT" + std::to_string(i + 1)] = i < listed.size() ? listed[i] : "";

  // The assets are in category order already: each category's run of them, in number order.
  for (size_t i = 0; i < listed.size(); ++i) {
    run.step(listed[i]);
    const auto from = std::partition_point(assets.begin(), assets.end(),
                                           [&](const Asset& a) { return a.category < listed[i]; });
    const auto to = std::partition_point(from, assets.end(),
                                         [&](const Asset& a) { return a.category == listed[i]; });
    for (auto a = from; a != to; ++a) {
      Money amount = a->cost + a->adjustment;
      if (a->startRevDep <= P) amount += a->revalue;
      if (convert.alternative()) amount = amount * a->rate;
      std::vector<Value> row{a->no, a->name, quantityText(a->quantity)};
      row.resize(fields.size());
      row[3 + i] = convert(amount);
      g.rows.push_back(std::move(row));
    }
  }
  return data;
}

}  // namespace asset8::reports
