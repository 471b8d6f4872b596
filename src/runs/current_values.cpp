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
// so the figures are gathered by the database, a slice of the register at a time, rather
// than read one asset after the other. Every figure is a sum or a difference of stored
// amounts, exact in the database as in the program. For every asset of the slice:
//   YTD = the charges of the working year up to the working period;
//   ACC = ACC_DEP of the year's FAACCDEP row (reached only through a DEPR row of the year,
//         as the run's tables are linked) + the opening adjustment, AMT_ADJUST of period
//         "01" of the start year;
//   REV = the revaluation and adjustment transactions up to the working period;
// with the figures the row holds now, so that only a row whose figures change is written.
constexpr std::string_view kFigures =
    "SELECT ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD, ASSET.TOTAL_COST, "
    "ASSET.\"_NETTBV\", ASSET.\"_ACCYTDDEP\", ASSET.\"_YTDDEP\", COALESCE((SELECT SUM(DEPR.AMOUNT) "
    "FROM \"DEPR.ADT\" DEPR WHERE DEPR.ASSET_CODE = ASSET.ASSET_NO AND DEPR.DISPOSE_DATE = "
    "ASSET.DISPOSE_DATE AND DEPR.\"YEAR\" = :YEAR AND DEPR.\"PERIOD\" <= :PERIOD), 0) AS YTD, "
    "(CASE WHEN EXISTS (SELECT 1 FROM \"DEPR.ADT\" DEPR WHERE DEPR.ASSET_CODE = ASSET.ASSET_NO "
    "AND DEPR.DISPOSE_DATE = ASSET.DISPOSE_DATE AND DEPR.DISPOSE_PERIOD = ASSET.DISPOSE_PERIOD "
    "AND DEPR.\"YEAR\" = :YEAR) THEN COALESCE((SELECT FAACCDEP.ACC_DEP FROM \"FAACCDEP.ADT\" "
    "FAACCDEP WHERE FAACCDEP.ASSET_CODE = ASSET.ASSET_NO AND FAACCDEP.DISPOSE_DATE = "
    "ASSET.DISPOSE_DATE AND FAACCDEP.\"YEAR\" = :YEAR), 0) ELSE 0 END) + COALESCE((SELECT "
    "DEPR.AMT_ADJUST FROM \"DEPR.ADT\" DEPR WHERE DEPR.ASSET_CODE = ASSET.ASSET_NO AND "
    "DEPR.DISPOSE_DATE = ASSET.DISPOSE_DATE AND DEPR.DISPOSE_PERIOD = ASSET.DISPOSE_PERIOD AND "
    "DEPR.\"YEAR\" = substr(ASSET.START_DEPR, 1, 4) AND DEPR.\"PERIOD\" = "
    "substr(ASSET.START_DEPR, 1, 4) || '01'), 0) AS ACC, COALESCE((SELECT "
    "SUM(REVTRANS.REV_AMOUNT) FROM \"REVTRANS.ADT\" REVTRANS WHERE REVTRANS.ASSET_NO = "
    "ASSET.ASSET_NO AND REVTRANS.DISPOSE_DATE = ASSET.DISPOSE_DATE AND REVTRANS.\"PERIOD\" <= "
    ":PERIOD), 0) AS REV FROM \"ASSET.ADT\" ASSET WHERE ASSET.ASSET_NO >= :FIRST AND "
    "ASSET.ASSET_NO <= :LAST";

constexpr std::string_view kStore =
    "UPDATE \"ASSET.ADT\" SET \"_NETTBV\" = :NETTBV, \"_ACCYTDDEP\" = :ACCYTDDEP, \"_YTDDEP\" "
    "= :YTDDEP WHERE ASSET.ASSET_NO = :NO AND ASSET.DISPOSE_DATE = :DISPOSE_DATE AND "
    "ASSET.DISPOSE_PERIOD = :DISPOSE_PERIOD";

// Assets per slice: one transaction each, so that other workstations do not wait for the
// whole register.
constexpr size_t kSlice = 5000;

// Tries of a slice whose work the server breaks off for a conflict with another
// workstation's, before the run gives up.
constexpr int kConflictTries = 4;

// The summary figures of one asset from what its rows hold: nothing depreciated, nothing
// shown, also when the two figures cancel out.
struct Figures {
  Money nettbv, accytddep, ytddep;
  friend bool operator==(const Figures&, const Figures&) = default;
};

Figures figuresOf(Money cost, Money rev, Money acc, Money ytd) {
  if (acc + ytd == Money()) return {};
  return {cost + rev - acc - ytd, acc, ytd};
}

// One slice, in one transaction. The slice's asset rows are held first, in key order as
// every writer takes them, so that nobody saves one of those assets while its figures are
// worked out: they are read afterwards as one state, and a save that waited for the slice
// comes after it and is never overwritten. Returns the rows written.
std::int64_t storeSlice(db::Store& store, const std::string& first, const std::string& last,
                        const db::Value& year, const db::Value& period) {
  db::Transaction tx(store);
  store.lockRows(db::Read{"ASSET",
                          {{"ASSET_NO", db::Condition::Op::Ge, db::Value(first)},
                           {"ASSET_NO", db::Condition::Op::Le, db::Value(last)}},
                          {"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD"}});
  const db::ResultSet rs = store.query(
      kFigures,
      {{"FIRST", db::Value(first)}, {"LAST", db::Value(last)}, {"YEAR", year}, {"PERIOD", period}});
  std::int64_t written = 0;
  for (const auto& row : rs.rows) {
    const Figures now{db::sumAsMoney(row[4]), db::sumAsMoney(row[5]), db::sumAsMoney(row[6])};
    const Figures due = figuresOf(db::sumAsMoney(row[3]), db::sumAsMoney(row[9]),
                                  db::sumAsMoney(row[8]), db::sumAsMoney(row[7]));
    if (due == now) continue;
    // The row is held: the update finds it. Sent with the next statement that needs an
    // answer rather than waited for on its own.
    ++written;
    store.executeQueued(kStore, {{"NETTBV", db::Value(due.nettbv)},
                                 {"ACCYTDDEP", db::Value(due.accytddep)},
                                 {"YTDDEP", db::Value(due.ytddep)},
                                 {"NO", row[0]},
                                 {"DISPOSE_DATE", row[1]},
                                 {"DISPOSE_PERIOD", db::Value(row[2].toString())}});
  }
  tx.commit();
  return written;
}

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
    for (int attempt = 1;; ++attempt) {
      try {
        result.written += storeSlice(store, numbers[from], numbers[to - 1], year, period);
        break;
      } catch (const StoreConflict&) {
        if (attempt == kConflictTries) throw;
      }
    }
  }
  return result;
}

}  // namespace asset8::runs
