// End-to-end: disposals from the command line on a fresh installation, and a disposal
// undone leaving the asset's rows as they were.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// FIELD,VALUE lines of a csv listing.
std::map<std::string, std::string> fieldsOf(const std::string& csv) {
  // Splits each line at its first comma only, so a value may itself hold commas; lines without a
  // comma are skipped, and a repeated field keeps its last value.
  std::map<std::string, std::string> out;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    const auto comma = line.find(',');
    if (comma != std::string::npos) out[line.substr(0, comma)] = line.substr(comma + 1);
  }
  return out;
}

class DisposeCli : public ::testing::Test {
 protected:
  // Each test starts from company ACME with a year from January 2011 and one asset FA1 of 10 units
  // costing 6000, depreciated straight-line over 5 years from 201101 and added in period 201106.
  void SetUp() override {
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2011-01-01"}).code,
              0);
    const auto r = cli({"asset", "add", "-c", "ACME", "-P", "201106", "-u", "MASTER", "-p", "9468",
                        "ASSET_NO=FA1", "STD_METHOD=SLY", "DEP_FACTOR=5", "STD_ISPRORATE_FULL=P",
                        "PURCHASE_COST=6000", "QUANTITY=10", "START_DEPR=201101"});
    ASSERT_EQ(r.code, 0) << r.err;
  }

  testing::RunResult cli(std::vector<std::string> args) {
    // csv output is forced so fieldsOf and the row snapshots can read every answer.
    args.insert(args.begin(), {"--home", (home / "inst").string(), "--format", "csv"});
    return runCli(args, home.path());
  }
  // A command inside the company as MASTER.
  testing::RunResult in(std::vector<std::string> args) {
    // The company and MASTER login options go after the command's own arguments.
    for (const char* a : {"-c", "ACME", "-u", "MASTER", "-p", "9468"}) args.emplace_back(a);
    return cli(args);
  }
  // Returns the whole csv output of a query, heading included, so two snapshots can be compared as
  // strings.
  std::string rows(const std::string& sql) { return in({"sql", sql}).out; }

  testing::TempDir home;
};

TEST_F(DisposeCli, DisposeEditShowAndUndispose) {
  // The fixed ordering makes two snapshots of the same rows compare equal.
  const std::string everyRow =
      "SELECT DISPOSE_DATE, PERIOD, AMOUNT FROM DEPR WHERE ASSET_CODE = 'FA1' "
      "ORDER BY DISPOSE_DATE, PERIOD";
  // Snapshots taken before any disposal, to be matched after the undispose.
  const std::string depr = rows(everyRow);
  const std::string acc = rows("SELECT DISPOSE_DATE, \"YEAR\", ACC_DEP FROM FAACCDEP");

  // A partial disposal of 3 of the 10 units.
  auto r = in({"dispose", "FA1", "--date", "2011-06-15", "--units", "3", "--type", "F", "--amount",
               "2000", "--purchaser", "BUYER", "--remarks", "sold to staff"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto f = fieldsOf(r.out);
  EXPECT_EQ(f["DISPOSE_PERIOD"], "201106");  // the period of the date
  EXPECT_EQ(f["DISPOSE_TYPE"], "F");
  EXPECT_EQ(f["ASSET_FLAG"], "D");
  EXPECT_EQ(f["QUANTITY"], "3");
  // The disposed part carries its share of the cost: 3 of 10 units of 6000 is 1800.
  EXPECT_EQ(f["PURCHASE_COST"], "1800.0000");
  EXPECT_EQ(f["STD_DISPOSAL_AMT"], "2000.00");
  EXPECT_EQ(f["PURCHASER"], "BUYER");
  EXPECT_EQ(f["REMARKS"], "sold to staff");
  // The asset left in the register keeps the other 7 units.
  EXPECT_EQ(fieldsOf(in({"dispose", "show", "FA1", "-P", "201106"}).out)["QUANTITY"], "7");

  // Refusals with the system's texts; nothing changes.
  struct Refused {
    std::vector<std::string> args;
    std::string err;
  };
  // Another disposal on the same date, 8 units when only 7 remain, 0 units, and an undispose from
  // a period other than the disposal's are each refused.
  const Refused refused[] = {
      {{"dispose", "FA1", "--date", "2011-06-15", "--units", "1"},
       "Can not dispose the asset on the date you disposed it before.\n"},
      {{"dispose", "FA1", "--date", "2011-06-20", "--units", "8"}, "Invalid Unit Value\n"},
      {{"dispose", "FA1", "--date", "2011-06-20", "--units", "0"}, "Invalid Unit Value\n"},
      {{"undispose", "FA1", "--date", "2011-06-15", "-P", "201107", "--yes"},
       "Must in the same period with the dispose period in order to undispose it!\n"},
  };
  // Snapshot after the disposal; none of the refusals may change it.
  const std::string disposed = rows(everyRow);
  for (const Refused& c : refused) {
    r = in(c.args);
    EXPECT_EQ(r.code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(rows(everyRow), disposed);

  // Editing the disposal changes only its amount, seen both in the answer and in a later show.
  r = in({"dispose", "edit", "FA1", "--date", "2011-06-15", "--amount", "2500"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(fieldsOf(r.out)["STD_DISPOSAL_AMT"], "2500.00");
  f = fieldsOf(in({"dispose", "show", "FA1", "--date", "2011-06-15"}).out);
  EXPECT_EQ(f["STD_DISPOSAL_AMT"], "2500.00");
  EXPECT_EQ(f["Status"], "DISPOSED");

  // Undisposed asks; without an answer nothing happens.
  r = in({"undispose", "FA1", "--date", "2011-06-15"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Are you sure to undisposed ?"), std::string::npos);
  // With --yes the 3 units return: quantity 10, flag A, depreciation and accumulated rows equal to
  // the first snapshots, and no disposal row left.
  r = in({"undispose", "FA1", "--date", "2011-06-15", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  f = fieldsOf(r.out);
  EXPECT_EQ(f["QUANTITY"], "10");
  EXPECT_EQ(f["ASSET_FLAG"], "A");
  EXPECT_EQ(rows(everyRow), depr);
  EXPECT_EQ(rows("SELECT DISPOSE_DATE, \"YEAR\", ACC_DEP FROM FAACCDEP"), acc);
  EXPECT_EQ(rows("SELECT COUNT(*) AS N FROM DISPOSAL"), "N\n0\n");
}

TEST_F(DisposeCli, WholeAssetAndUsage) {
  // Without --units the whole asset is disposed: all 10 units, leaving no active asset in the
  // register.
  auto r = in({"dispose", "FA1", "--date", "2011-03-31", "--type", "N", "--amount", "100"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto f = fieldsOf(r.out);
  EXPECT_EQ(f["QUANTITY"], "10");
  EXPECT_EQ(f["DISPOSE_PERIOD"], "201103");
  EXPECT_EQ(f["DISPOSE_TYPE"], "N");
  EXPECT_EQ(rows("SELECT COUNT(*) AS N FROM ASSET WHERE ASSET_FLAG = 'A'"), "N\n0\n");

  // Usage errors exit 2: no date, a date not in year-month-day form, an unknown type, and a
  // command with no company given.
  EXPECT_EQ(in({"dispose", "FA1"}).code, 2);                          // no --date
  EXPECT_EQ(in({"dispose", "FA1", "--date", "31/03/2011"}).code, 2);  // not a date
  EXPECT_EQ(in({"dispose", "FA1", "--date", "2011-03-31", "--type", "X"}).code, 2);
  EXPECT_EQ(cli({"dispose", "show", "FA1"}).code, 2);  // no company
}

}  // namespace
}  // namespace asset8
