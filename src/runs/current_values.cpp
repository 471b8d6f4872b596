#include "runs/current_values.h"

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/store.h"
#include "runs/texts.h"

namespace asset8::runs {

namespace {

// The run goes over the whole register whenever a query selects on the summary fields,
// so the figures are worked out by the database, a slice of the register at a time,
// rather than read and written back one asset after the other. Every figure is a sum or
// a difference of stored amounts, exact in the database as in the program.
//
// First, for every asset of the slice:
//   _YTDDEP    = the charges of the working year up to the working period;
//   _ACCYTDDEP = ACC_DEP of the year's FAACCDEP row (reached only through a DEPR row of
//                the year, as the run's tables are linked) + the opening adjustment,
//                AMT_ADJUST of period "01" of the start year.
constexpr std::string_view kYearFigures =
    "UPDATE \"ASSET.ADT\" SET \"_YTDDEP\" = COALESCE((SELECT SUM(DEPR.AMOUNT) FROM "
    "\"DEPR.ADT\" DEPR WHERE DEPR.ASSET_CODE = ASSET.ASSET_NO AND DEPR.DISPOSE_DATE = "
    "ASSET.DISPOSE_DATE AND DEPR.\"YEAR\" = :YEAR AND DEPR.\"PERIOD\" <= :PERIOD), 0), "
    "\"_ACCYTDDEP\" = (CASE WHEN EXISTS (SELECT 1 FROM \"DEPR.ADT\" DEPR WHERE DEPR.ASSET_CODE "
    "= ASSET.ASSET_NO AND DEPR.DISPOSE_DATE = ASSET.DISPOSE_DATE AND DEPR.DISPOSE_PERIOD = "
    "ASSET.DISPOSE_PERIOD AND DEPR.\"YEAR\" = :YEAR) THEN COALESCE((SELECT FAACCDEP.ACC_DEP "
    "FROM \"FAACCDEP.ADT\" FAACCDEP WHERE FAACCDEP.ASSET_CODE = ASSET.ASSET_NO AND "
    "FAACCDEP.DISPOSE_DATE = ASSET.DISPOSE_DATE AND FAACCDEP.\"YEAR\" = :YEAR), 0) ELSE 0 END) "
    "+ COALESCE((SELECT DEPR.AMT_ADJUST FROM \"DEPR.ADT\" DEPR WHERE DEPR.ASSET_CODE = "
    "ASSET.ASSET_NO AND DEPR.DISPOSE_DATE = ASSET.DISPOSE_DATE AND DEPR.DISPOSE_PERIOD = "
    "ASSET.DISPOSE_PERIOD AND DEPR.\"YEAR\" = substr(ASSET.START_DEPR, 1, 4) AND "
    "DEPR.\"PERIOD\" = substr(ASSET.START_DEPR, 1, 4) || '01'), 0) WHERE ASSET.ASSET_NO >= "
    ":FIRST AND ASSET.ASSET_NO <= :LAST";

// Then _NETTBV = TOTAL_COST + the revaluation and adjustment transactions up to the
// working period - _ACCYTDDEP - _YTDDEP, or 0 when nothing has been depreciated.
constexpr std::string_view kNetBookValue =
    "UPDATE \"ASSET.ADT\" SET \"_NETTBV\" = CASE WHEN \"_ACCYTDDEP\" + \"_YTDDEP\" = 0 THEN 0 "
    "ELSE TOTAL_COST + COALESCE((SELECT SUM(REVTRANS.REV_AMOUNT) FROM \"REVTRANS.ADT\" "
    "REVTRANS WHERE REVTRANS.ASSET_NO = ASSET.ASSET_NO AND REVTRANS.DISPOSE_DATE = "
    "ASSET.DISPOSE_DATE AND REVTRANS.\"PERIOD\" <= :PERIOD), 0) - \"_ACCYTDDEP\" - \"_YTDDEP\" "
    "END WHERE ASSET.ASSET_NO >= :FIRST AND ASSET.ASSET_NO <= :LAST";

// Last, nothing depreciated, nothing shown, also when the two figures cancel out.
constexpr std::string_view kNothingDepreciated =
    "UPDATE \"ASSET.ADT\" SET \"_ACCYTDDEP\" = 0, \"_YTDDEP\" = 0 WHERE ASSET.ASSET_NO >= :FIRST "
    "AND ASSET.ASSET_NO <= :LAST AND \"_ACCYTDDEP\" + \"_YTDDEP\" = 0 AND (\"_ACCYTDDEP\" <> 0 OR "
    "\"_YTDDEP\" <> 0)";

// Assets per slice: one transaction each, so that other workstations do not wait for the
// whole register.
constexpr size_t kSlice = 5000;

}  // namespace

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

  const db::ResultSet assets = store.query(
      "SELECT ASSET.ASSET_NO FROM \"ASSET.ADT\" ASSET ORDER BY ASSET.ASSET_NO, "
      "ASSET.DISPOSE_DATE");
  std::vector<std::string> numbers;
  numbers.reserve(assets.size());
  for (const auto& row : assets.rows) numbers.push_back(row[0].toString());
  result.assets = static_cast<std::int64_t>(numbers.size());
  progress.start(static_cast<long>(numbers.size()), texts::kPreparing);
  struct Finish {
    Progress& p;
    ~Finish() { p.finish(); }
  } finish{progress};

  const db::Value year(session.year());
  const db::Value period(session.period());
  for (size_t from = 0; from < numbers.size(); from += kSlice) {
    const size_t to = std::min(numbers.size(), from + kSlice);
    for (size_t i = from; i < to; ++i)
      progress.step(std::string(texts::kCalculatingFor) + numbers[i]);
    // A slice ends on an asset number: the versions of one asset (live and disposed) are
    // worked out together; a number that a slice shares with the next is worked out twice
    // to the same figures.
    const db::Params slice{{"FIRST", db::Value(numbers[from])},
                           {"LAST", db::Value(numbers[to - 1])}};
    db::Params withYear = slice;
    withYear.emplace_back("YEAR", year);
    withYear.emplace_back("PERIOD", period);
    db::Params withPeriod = slice;
    withPeriod.emplace_back("PERIOD", period);
    db::Transaction tx(store);
    store.execute(kYearFigures, withYear);
    store.execute(kNetBookValue, withPeriod);
    store.execute(kNothingDepreciated, slice);
    tx.commit();
  }
  return result;
}

}  // namespace asset8::runs
