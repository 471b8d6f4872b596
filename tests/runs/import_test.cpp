// The import run: where it starts, where it stops, what a bad value does.
#include "runs/import.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <fstream>

#include "runs/texts.h"
#include "runs_fixture.h"
#include "support/temp_dir.h"

namespace asset8::runs::testing {
namespace {

using Strings = std::vector<std::string>;

class ImportTest : public RunsTest {
 protected:
  // A CSV file of `count` straight-line assets IM01, IM02, ... with an ID column the
  // company numbers itself, all of one category; `bad` replaces the cost of one row.
  std::filesystem::path csvFile(int count, int badRow = 0, const std::string& bad = "",
                                const std::string& category = "MACH") {
    auto file = dir / ("assets" + std::to_string(files++) + ".csv");
    std::ofstream out(file);
    out << "ASSET_NO,ASSET_NAME,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,PURCHASE_COST,"
           "START_DEPR,ID,CATEGORY\n";
    for (int i = 1; i <= count; ++i) {
      const std::string no = (i < 10 ? "IM0" : "IM") + std::to_string(i);
      out << no << ",\"Chair, " << i << "\",SLY,5,P," << (i == badRow ? bad : "6000") << ",201004,"
          << 1000 + i << "," << category << "\n";
    }
    return file;
  }

  ImportResult import(const std::filesystem::path& file, std::int64_t limit, bool history = false,
                      const std::string& table = {}) {
    const auto source = openImportSource(file, table);
    return runImport(*session, prompter, progress, *source, {limit, history});
  }

  Strings numbers() {
    Strings out;
    for (const auto& r : store().read(db::Read{"ASSET", {}, {"ASSET_NO"}}))
      out.push_back(r.str("ASSET_NO"));
    return out;
  }

  asset8::testing::TempDir dir;
  int files = 0;
  RecordingProgress progress;
};

TEST_P(ImportTest, StartsAfterTheRowsTheRegisterHoldsAndStopsAtTheLimit) {
  struct Case {
    int held;
    std::int64_t limit;
    std::int64_t firstRow;
    Strings imported;
  };
  const Case cases[] = {
      {0, 5, 1, {"IM01", "IM02", "IM03", "IM04", "IM05"}},
      {2, 0, 3, {"IM03", "IM04", "IM05", "IM06", "IM07", "IM08"}},
      {8, 0, 9, {}},
      {7, 5, 8, {"IM08"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    store().removeWhere("ASSET", {});
    for (int i = 0; i < c.held; ++i) addSly("HELD" + std::to_string(i));
    const ImportResult r = import(csvFile(8), c.limit);
    EXPECT_TRUE(r.ok()) << r.error.value_or("");
    EXPECT_EQ(r.firstRow, c.firstRow);
    EXPECT_EQ(r.imported, static_cast<std::int64_t>(c.imported.size()));
    Strings got;
    for (const auto& no : numbers())
      if (no.rfind("IM", 0) == 0) got.push_back(no);
    EXPECT_EQ(got, c.imported);
  }
  // Each imported asset went through the save: its schedule, split and first movement.
  const db::Record a = asset("IM08");
  EXPECT_EQ(a.str("ASSET_NAME"), "Chair, 8");
  EXPECT_EQ(a.str("RETIRE_DATE"), "201503");
  EXPECT_NE(a.integer("ID"), 1008);
  EXPECT_EQ(charges("IM08", "2010")[11], "100.00");
  EXPECT_EQ(rowsOfYear("COSTCTR", "ASSET_CODE", "IM08", "2010"), 12);
  EXPECT_EQ(rows("TRANSFER", {db::eq("ASSETS_CODE", "IM08")}), 1);
}

// The rows the register holds are all its asset rows, also those the working selection
// leaves out (here one bought after the working period): an import started again never
// takes a row twice.
TEST_P(ImportTest, EveryAssetRowCountsForTheStart) {
  addSly("HELD1");
  reg::AssetEdit later = assets->startEdit(key("HELD1"));
  later.row.set("PURCHASE_DATE", Date::fromYmd(2011, 3, 1));
  assets->save(later);
  session->show();
  EXPECT_TRUE(assets->list().empty());
  const ImportResult r = import(csvFile(3), 0);
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.firstRow, 2);
  EXPECT_EQ(numbers(), (Strings{"HELD1", "IM02", "IM03"}));
}

// A row whose asset is refused after it wrote rows (on the server: after the import went
// on, its writes travelling while the next row is read; on a folder: inside a batch whose
// assets take no savepoints) still ends the run at that row, the rows before it kept.
TEST_P(ImportTest, ARowRefusedAfterItWroteEndsTheRunThere) {
  refuseRows("INSERT", "FAACCDEP", "ASSET_CODE", "IM05");
  const ImportResult r = import(csvFile(7, 0, "", "NEWCAT"), 0, true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.imported, 4);
  ASSERT_TRUE(r.refused);
  EXPECT_EQ(r.refused->row, 5);
  EXPECT_EQ(r.refused->assetNo, "IM05");
  EXPECT_NE(r.error->find("refused_asset"), std::string::npos) << *r.error;
  EXPECT_EQ(numbers(), (Strings{"IM01", "IM02", "IM03", "IM04"}));
  // Nothing of the refused asset stays behind, not even the rows written before the refusal;
  // the category the rows brought is added, though the batch that first added it was lost.
  EXPECT_EQ(store().count("DEPR", {db::eq("ASSET_CODE", "IM05")}), 0);
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "CAT"), db::eq("CODE", "NEWCAT")}), 1);
}

// A value that does not convert ends the run naming the row and the field; what was
// imported stays, and the same import started again goes on from that row.
TEST_P(ImportTest, ABadValueEndsTheRunAndTheNextRunGoesOn) {
  ImportResult r = import(csvFile(6, 4, "12x"), 0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.imported, 3);
  EXPECT_NE(r.error->find("Row 4"), std::string::npos) << *r.error;
  EXPECT_NE(r.error->find("PURCHASE_COST"), std::string::npos) << *r.error;
  ASSERT_TRUE(r.refused);
  EXPECT_EQ(r.refused->row, 4);
  EXPECT_EQ(r.refused->assetNo, "IM04");
  EXPECT_EQ(r.refused->field, "PURCHASE_COST");
  EXPECT_EQ(numbers(), (Strings{"IM01", "IM02", "IM03"}));

  r = import(csvFile(6), 0);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.firstRow, 4);
  EXPECT_EQ(numbers(), (Strings{"IM01", "IM02", "IM03", "IM04", "IM05", "IM06"}));

  // A save that refuses ends the run the same way.
  const auto again = dir / "again.csv";
  std::ofstream(again) << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL\n"
                       << "IM01,SLY,5,P\nIM02,SLY,5,P\nIM03,SLY,5,P\nIM04,SLY,5,P\n"
                       << "IM05,SLY,5,P\nIM06,SLY,5,P\nIM01,SLY,5,P\nIM08,SLY,5,P\n";
  r = import(again, 0);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.imported, 0);
  EXPECT_EQ(*r.error, "Row 7 of the source (asset IM01): Duplicated Asset Code !");
  ASSERT_TRUE(r.refused);
  EXPECT_EQ(r.refused->row, 7);
  EXPECT_EQ(r.refused->field, "");
  EXPECT_EQ(r.refused->reason, "Duplicated Asset Code !");

  // A number that comes twice among the rows read ahead together is refused the second
  // time, as one already stored is.
  std::ofstream(again) << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL\n"
                       << "S1,SLY,5,P\nS2,SLY,5,P\nS3,SLY,5,P\nS4,SLY,5,P\nS5,SLY,5,P\n"
                       << "S6,SLY,5,P\nIM20,SLY,5,P\nIM21,SLY,5,P\nIM20,SLY,5,P\n";
  r = import(again, 0, true);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(r.error.value_or(""), "Row 9 of the source (asset IM20): Duplicated Asset Code !");
  EXPECT_EQ(store().count("ASSET", {db::eq("ASSET_NO", "IM20")}), 1);

  // A column that is no ASSET field stops it before anything is imported.
  const auto file = dir / "colour.csv";
  std::ofstream(file) << "ASSET_NO,COLOUR\nIMX,red\n";
  EXPECT_EQ(refusal([&] { import(file, 0); }),
            "Field COLOUR of colour.csv is not a field of ASSET");
  std::ofstream(file) << "ASSET_NO,ASSET_NAME\nIMX\n";
  EXPECT_EQ(refusal([&] { import(file, 0); }),
            "Line 2 of " + file.string() + " has 1 fields, the header 2");
}

// An SQLite table as the source: its values convert by their stored types, and the
// history switch posts every year from the start.
TEST_P(ImportTest, TableOfAnSqliteDatabase) {
  auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}}).value();
  fasys.set("YEAR", "2011");
  fasys.setRowId(0);
  store().insert(fasys);
  session->setPeriod("201106");
  const auto file = dir / "source.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE other (x INTEGER);"
                         "CREATE TABLE fixed (ASSET_NO TEXT, PURCHASE_COST INTEGER, INSTALL_COST "
                         "REAL, DEP_FACTOR INTEGER, STD_METHOD TEXT, STD_ISPRORATE_FULL TEXT, "
                         "START_DEPR TEXT, PURCHASE_DATE TEXT, QUANTITY INTEGER);"
                         "INSERT INTO fixed VALUES ('DB1', 5999, 1.0, 5, 'SLY', 'P', '201004', "
                         "'2010-04-15', 3);"
                         "INSERT INTO fixed VALUES ('DB2', 1200, NULL, 1, 'SLY', 'P', '201101', "
                         "'2011-01-10', 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  EXPECT_EQ(importTables(file), (Strings{"fixed", "other"}));
  EXPECT_EQ(importTables(csvFile(1)), Strings{});
  EXPECT_NE(refusal([&] { import(file, 0); }).find("2 tables"), std::string::npos);
  const ImportResult r = import(file, 0, true, "fixed");
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.imported, 2);
  const db::Record a = asset("DB1");
  EXPECT_EQ(a.money("TOTAL_COST"), M(6000));
  EXPECT_EQ(a.date("PURCHASE_DATE"), Date::fromYmd(2010, 4, 15));
  EXPECT_EQ(a.dbl("QUANTITY"), 3.0);
  EXPECT_EQ(charges("DB1", "2010")[3], "100.00");
  EXPECT_EQ(charges("DB1", "2011"), Strings(12, "100.00"));
  EXPECT_EQ(accDep("DB1", "2011"), M(900));
  EXPECT_EQ(charges("DB2", "2011")[0], "100.00");
}

// Every value is read as if keyed in: a row with a value no asset can have ends the run
// naming the row and the field, and nothing of it is written.
TEST_P(ImportTest, ValuesOutOfTheirLimitsAreRefused) {
  const std::string amount =
      "expected an amount with up to four decimals, from "
      "-999,999,999,999.9999 to 999,999,999,999.9999";
  const struct Case {
    std::string column;
    std::string value;
    std::string message;
  } cases[] = {
      {"PURCHASE_COST", "1e15", "field PURCHASE_COST: PURCHASE_COST=1e15: " + amount},
      {"PURCHASE_COST", "\"1,5\"", "field PURCHASE_COST: PURCHASE_COST=1,5: " + amount},
      {"INSTALL_COST", "\"1,2,3.4\"", "field INSTALL_COST: INSTALL_COST=1,2,3.4: " + amount},
      {"PURCHASE_COST", "-1", "(asset IMB): PURCHASE_COST cannot be negative."},
      {"DEP_FACTOR", "inf", "field DEP_FACTOR: DEP_FACTOR=inf: expected a number"},
      {"DEP_FACTOR", "-5", "(asset IMB): DEP_FACTOR must be from 0 to 100 years for SLY."},
      {"QUANTITY", "0", "(asset IMB): QUANTITY must be more than 0 and at most 999999999."},
      {"RESIDUAL", "7000",
       "(asset IMB): RESIDUAL 7000.00 cannot be more than the total cost "
       "6000.00."},
      {"PURCHASE_DATE", "0001-01-01",
       "(asset IMB): PURCHASE_DATE must be a date from 1901-01-01 to 2099-12-31."},
      {"START_DEPR", "201013", "(asset IMB): Invalid Start Depreciation Period."},
      {"START_DEPR", "2010", "(asset IMB): Invalid Start Depreciation Period."},
      {"DISPOSE_DATE", "2010-06-30", "field DISPOSE_DATE: " + std::string(texts::kImportDisposal)},
      {"DISPOSE_TYPE", "F", "field DISPOSE_TYPE: " + std::string(texts::kImportDisposal)},
      {"ASSET_FLAG", "D", "field ASSET_FLAG: " + std::string(texts::kImportDisposal)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column + "=" + c.value);
    const auto file = dir / "bad.csv";
    std::ofstream(file) << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,PURCHASE_COST,"
                        << c.column << "\nIMB,SLY,5,P,6000," << c.value << "\n";
    const ImportResult r = import(file, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(*r.error,
              "Row 1 of the source" + std::string(c.message[0] == '(' ? " " : ", ") + c.message);
    EXPECT_EQ(rows("ASSET"), 0);
    EXPECT_EQ(rows("DEPR"), 0);
  }
  // A live asset's empty disposal fields are no disposal.
  const auto file = dir / "live.csv";
  std::ofstream(file) << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,DISPOSE_DATE,"
                         "DISPOSE_PERIOD,ASSET_FLAG\nIML,SLY,5,P,,,A\n";
  EXPECT_TRUE(import(file, 0).ok());
}

// A typed column is read by what it holds: a REAL too large, an infinity or a BLOB is
// refused, never turned into some other amount.
TEST_P(ImportTest, TypedValuesOfAnSqliteTableAreReadStrictly) {
  const auto file = dir / "typed.db";
  const struct Case {
    std::string value;
    std::string message;
  } cases[] = {
      {"1e20", "PURCHASE_COST=1e+20: expected an amount"},
      {"-1e300", "PURCHASE_COST=-1e+300: expected an amount"},
      {"9e999", "PURCHASE_COST=inf: expected an amount"},
      {"1000000000000000", "PURCHASE_COST=1000000000000000: expected an amount"},
      {"12.34567", "PURCHASE_COST=12.34567: expected an amount"},
      {"x'0102'", "PURCHASE_COST=(binary data): expected a value, not binary data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE t (ASSET_NO TEXT, STD_METHOD TEXT, DEP_FACTOR REAL, "
        "PURCHASE_COST);"
        "INSERT INTO t VALUES ('DBX', 'SLY', 5.0, " +
        c.value + ");";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const ImportResult r = import(file, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->find("Row 1 of the source, field PURCHASE_COST: " + c.message),
              std::string::npos)
        << *r.error;
    EXPECT_EQ(rows("ASSET"), 0);
  }
  // A REAL is judged by the digits it was written with.
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t (ASSET_NO TEXT, STD_METHOD TEXT, DEP_FACTOR REAL, "
                         "PURCHASE_COST REAL); INSERT INTO t VALUES ('DBX', 'SLY', 5.0, 0.1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(import(file, 0).ok());
  EXPECT_EQ(asset("DBX").money("PURCHASE_COST"), Money::fromUnits(1000));
}

// An asset imported without a start period starts where one keyed in with its purchase
// date does; its codes are checked as the register checks them; the rows the register
// already holds are passed over with a word about it; a limit too large to count is the
// whole source.
TEST_P(ImportTest, ImportedAssetsAreTakenAsKeyedIn) {
  addSly("HELD1");
  const auto file = dir / "nostart.csv";
  std::ofstream(file) << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,PURCHASE_COST,"
                         "PURCHASE_DATE,CATEGORY\n"
                      << "IMS0,SLY,5,P,6000,2010-02-10,MACH\n"
                      << "IMS1,SLY,5,P,6000,2010-07-15,MACH\n"
                      << "IMS2,SLY,5,P,6000,2010-11-30,NEWCAT\n";
  const ImportResult r = import(file, INT64_MAX);
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(r.firstRow, 2);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.imported, 2);
  EXPECT_TRUE(prompter.saidText(
      "The first 1 rows of nostart.csv are skipped: the register already holds 1 assets, and an "
      "import goes on after as many rows as the register holds."));
  EXPECT_EQ(asset("IMS1").str("START_DEPR"), "201007");
  EXPECT_EQ(asset("IMS1").str("CA_STARTALLW"), "201001");
  EXPECT_EQ(asset("IMS2").str("START_DEPR"), "201011");
  EXPECT_EQ(charges("IMS1", "2010")[6], "100.00");
  // An unknown code is added to its list, as the register adds it.
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "CAT"), db::eq("CODE", "NEWCAT")}), 1);
}

TEST_P(ImportTest, ImportDataAsksTheLimitThenConfirms) {
  const auto source = openImportSource(csvFile(8));
  prompter.typed = {"3"};
  prompter.answers = {false};
  EXPECT_FALSE(importData(*session, prompter, progress, *source));
  EXPECT_EQ(prompter.said, (Strings{std::string(texts::kNumberOfRecordsPrompt),
                                    std::string(texts::kImportQuestion)}));
  EXPECT_TRUE(numbers().empty());

  prompter.typed = {"3"};
  prompter.answers = {true, true};
  const auto r = importData(*session, prompter, progress, *source);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->imported, 3);
  EXPECT_TRUE(prompter.saidText(texts::kImportHistoryQuestion));

  prompter.typed = {"three"};
  EXPECT_EQ(refusal([&] { importData(*session, prompter, progress, *source); }),
            "'three' is not a valid number of records");
}

ASSET8_ON_BOTH_BACKENDS(ImportTest);

}  // namespace
}  // namespace asset8::runs::testing
