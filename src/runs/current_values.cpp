#include "runs/current_values.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "core/error.h"
#include "core/text.h"
#include "db/store.h"
#include "runs/texts.h"

namespace asset8::runs {

namespace {

// Every figure of the run is read with one statement per table, not one per asset: the
// run goes over the whole register whenever a query selects on the summary fields.

std::string recordKey(std::string_view code, Date date) {
  std::string k(text::trimRight(code));
  k += '\x1f';
  k += std::to_string(date.serial());
  return k;
}

std::string recordKey(std::string_view code, Date date, std::string_view disposePeriod) {
  std::string k = recordKey(code, date);
  k += '\x1f';
  k += text::trim(disposePeriod);
  return k;
}

// A sum of a money column as the engines return it: an exact count of ten-thousandths
// (no column type travels with an aggregate).
Money summed(const db::Value& v) {
  if (v.isNull()) return Money();
  if (v.is<Money>()) return v.toMoney();
  if (v.is<double>()) return Money::fromUnits(roundHalfEven(v.toDouble()));
  return Money::fromUnits(v.toInt());
}

struct YearCharges {
  // Charges of the year up to the period, by asset code and disposal date.
  std::unordered_map<std::string, Money> toDate;
  // Asset records (code, disposal date, disposal period) with rows in the year: only
  // through one of them is the year's accumulated row reached.
  std::unordered_map<std::string, bool> hasRows;
};

YearCharges yearCharges(db::Store& store, const std::string& year, const std::string& p) {
  YearCharges out;
  const db::ResultSet rs = store.query(
      "SELECT DEPR.ASSET_CODE, DEPR.DISPOSE_DATE, DEPR.DISPOSE_PERIOD, SUM(CASE WHEN "
      "DEPR.\"PERIOD\" <= :P THEN DEPR.AMOUNT ELSE 0 END) AS YTD FROM \"DEPR.ADT\" DEPR WHERE "
      "DEPR.\"YEAR\" = :Y GROUP BY DEPR.ASSET_CODE, DEPR.DISPOSE_DATE, DEPR.DISPOSE_PERIOD",
      {{"P", db::Value(p)}, {"Y", db::Value(year)}});
  const int code = rs.column("ASSET_CODE"), date = rs.column("DISPOSE_DATE"),
            dp = rs.column("DISPOSE_PERIOD"), ytd = rs.column("YTD");
  for (const auto& row : rs.rows) {
    const std::string c = row[static_cast<size_t>(code)].toString();
    const Date d = row[static_cast<size_t>(date)].toDate();
    out.toDate[recordKey(c, d)] += summed(row[static_cast<size_t>(ytd)]);
    out.hasRows[recordKey(c, d, row[static_cast<size_t>(dp)].toString())] = true;
  }
  return out;
}

std::unordered_map<std::string, Money> broughtForward(db::Store& store, const std::string& year) {
  std::unordered_map<std::string, Money> out;
  store.each(db::Read{"FAACCDEP", {db::eq("YEAR", year)}}, [&](const db::Record& r) {
    out.emplace(recordKey(r.str("ASSET_CODE"), r.date("DISPOSE_DATE")), r.money("ACC_DEP"));
    return true;
  });
  return out;
}

// Opening adjustments sit on few rows: every row that carries one, by asset record, year
// and period.
std::unordered_map<std::string, Money> openingAdjustments(db::Store& store) {
  std::unordered_map<std::string, Money> out;
  const db::ResultSet rs = store.query(
      "SELECT DEPR.ASSET_CODE, DEPR.DISPOSE_DATE, DEPR.DISPOSE_PERIOD, DEPR.\"PERIOD\", "
      "DEPR.AMT_ADJUST FROM \"DEPR.ADT\" DEPR WHERE DEPR.AMT_ADJUST <> 0");
  for (size_t i = 0; i < rs.size(); ++i)
    out[recordKey(rs.at(i, "ASSET_CODE").toString(), rs.at(i, "DISPOSE_DATE").toDate(),
                  rs.at(i, "DISPOSE_PERIOD").toString()) +
        '\x1f' + rs.at(i, "PERIOD").toString()] += rs.at(i, "AMT_ADJUST").toMoney();
  return out;
}

std::unordered_map<std::string, Money> transactions(db::Store& store, const std::string& p) {
  std::unordered_map<std::string, Money> out;
  const db::ResultSet rs = store.query(
      "SELECT REVTRANS.ASSET_NO, REVTRANS.DISPOSE_DATE, SUM(REVTRANS.REV_AMOUNT) AS TOTALADJUST "
      "FROM \"REVTRANS.ADT\" REVTRANS WHERE REVTRANS.\"PERIOD\" <= :P GROUP BY "
      "REVTRANS.ASSET_NO, REVTRANS.DISPOSE_DATE",
      {{"P", db::Value(p)}});
  for (size_t i = 0; i < rs.size(); ++i)
    out[recordKey(rs.at(i, "ASSET_NO").toString(), rs.at(i, "DISPOSE_DATE").toDate())] +=
        summed(rs.at(i, "TOTALADJUST"));
  return out;
}

Money found(const std::unordered_map<std::string, Money>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? Money() : it->second;
}

// Rows are written in transactions of this many, so that other workstations are not kept
// waiting for the whole register.
constexpr std::int64_t kRowsPerCommit = 2000;

}  // namespace

CurrentValues currentValuesOf(Money totalCost, Money transactions, Money broughtForward,
                              Money openingAdjustment, Money yearToDate) {
  const Money cost = totalCost + transactions;
  const Money acc = broughtForward + openingAdjustment;
  if ((acc + yearToDate).isZero()) return {};
  return {cost - acc - yearToDate, acc, yearToDate};
}

CurrentValuesResult runCurrentValues(app::Session& session, Prompter& prompter,
                                     Progress& progress) {
  db::Store& store = session.store();
  CurrentValuesResult result;
  std::unique_ptr<db::TableLock> lock;
  try {
    lock = store.lockExclusive(texts::kLockTable);
  } catch (const StoreError&) {
    prompter.message(texts::kSomebodyRunning, MessageKind::Warning);
    return result;
  }
  result.ran = true;

  const std::string p = session.period();
  const std::string year = session.year();
  const db::ResultSet assets = store.query(
      "SELECT ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD, ASSET.TOTAL_COST, "
      "ASSET.START_DEPR, ASSET.\"_NETTBV\", ASSET.\"_ACCYTDDEP\", ASSET.\"_YTDDEP\" FROM "
      "\"ASSET.ADT\" ASSET ORDER BY ASSET.ASSET_NO, ASSET.DISPOSE_DATE");
  result.assets = static_cast<std::int64_t>(assets.size());
  progress.start(static_cast<long>(assets.size()), texts::kPreparing);
  struct Finish {
    Progress& p;
    ~Finish() { p.finish(); }
  } finish{progress};

  const YearCharges charges = yearCharges(store, year, p);
  const auto accumulated = broughtForward(store, year);
  const auto opening = openingAdjustments(store);
  const auto revaluations = transactions(store, p);

  const int cNo = assets.column("ASSET_NO"), cDate = assets.column("DISPOSE_DATE"),
            cPeriod = assets.column("DISPOSE_PERIOD"), cCost = assets.column("TOTAL_COST"),
            cStart = assets.column("START_DEPR"), cNbv = assets.column("_NETTBV"),
            cAcc = assets.column("_ACCYTDDEP"), cYtd = assets.column("_YTDDEP");
  const std::string update =
      "UPDATE \"ASSET.ADT\" SET \"_NETTBV\" = :NBV, \"_ACCYTDDEP\" = :ACC, \"_YTDDEP\" = :YTD "
      "WHERE ASSET_NO = :NO AND DISPOSE_DATE = :DD AND DISPOSE_PERIOD = :DP";
  std::unique_ptr<db::Transaction> tx;
  std::int64_t pending = 0;
  for (const auto& row : assets.rows) {
    const std::string no = row[static_cast<size_t>(cNo)].toString();
    progress.step(std::string(texts::kCalculatingFor) + no);
    const Date date = row[static_cast<size_t>(cDate)].toDate();
    const std::string disposePeriod = row[static_cast<size_t>(cPeriod)].toString();
    const std::string record = recordKey(no, date);
    const std::string withPeriod = recordKey(no, date, disposePeriod);
    const std::string startYear = row[static_cast<size_t>(cStart)].toString().substr(0, 4);
    const Money acc = charges.hasRows.count(withPeriod) ? found(accumulated, record) : Money();
    const CurrentValues v = currentValuesOf(
        row[static_cast<size_t>(cCost)].toMoney(), found(revaluations, record), acc,
        found(opening, withPeriod + '\x1f' + startYear + "01"), found(charges.toDate, record));
    const CurrentValues stored{row[static_cast<size_t>(cNbv)].toMoney(),
                               row[static_cast<size_t>(cAcc)].toMoney(),
                               row[static_cast<size_t>(cYtd)].toMoney()};
    if (v == stored) continue;
    if (!tx) tx = std::make_unique<db::Transaction>(store);
    store.execute(update, {{"NBV", db::Value(v.NETTBV)},
                           {"ACC", db::Value(v.ACCYTDDEP)},
                           {"YTD", db::Value(v.YTDDEP)},
                           {"NO", db::Value(no)},
                           {"DD", db::Value(date)},
                           {"DP", db::Value(disposePeriod)}});
    ++result.updated;
    if (++pending == kRowsPerCommit) {
      tx->commit();
      tx.reset();
      pending = 0;
    }
  }
  if (tx) tx->commit();
  return result;
}

}  // namespace asset8::runs
