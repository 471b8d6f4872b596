// End-to-end: dispose-mass on a fresh installation, its question and its exit codes.
#include <gtest/gtest.h>

#include <fstream>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

class MassDisposeCli : public ::testing::Test {
 protected:
  // Each test has ACME and DEST, asset FA1 in ACME, and a list file naming FA1 under DEST with the
  // heading the command reads.
  void SetUp() override {
    for (const char* code : {"ACME", "DEST"})
      ASSERT_EQ(cli({"company", "create", code, "--name", code, "--fy-start", "2011-01-01"}).code,
                0);
    const auto r =
        in({"asset", "add", "-P", "201106", "ASSET_NO=FA1", "STD_METHOD=SLY", "DEP_FACTOR=5",
            "STD_ISPRORATE_FULL=P", "PURCHASE_COST=6000", "START_DEPR=201101"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ofstream(home / "list.csv") << "Company_code,Asset_No\nDEST,FA1\n";
  }

  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string(), "--format", "csv"});
    return runCli(args, home.path());
  }
  // Adds the company ACME and the MASTER login after the command's arguments.
  testing::RunResult in(std::vector<std::string> args) {
    for (const char* a : {"-c", "ACME", "-u", "MASTER", "-p", "9468"}) args.emplace_back(a);
    return cli(args);
  }
  // Runs dispose-mass on the list file for 2011-06-15 in period 201106, writing its files into the
  // temporary folder; the test's extra options go last.
  testing::RunResult disposeMass(std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "dispose-mass", (home / "list.csv").string(), "--date", "2011-06-15", "-P", "201106",
        "--out-dir",    home.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return in(args);
  }

  testing::TempDir home;
};

TEST_F(MassDisposeCli, AsksThenDisposesIntoTheDestination) {
  struct Case {
    std::vector<std::string> extra;
    int code;
    std::string err;
  };
  // No answer, --no, the open company as destination, and a missing --to (a usage error, exit 2)
  // are each refused.
  const Case refused[] = {
      {{"--to", "DEST"}, 1, ""},  // nobody to answer the question
      {{"--to", "DEST", "--no"}, 1, "Nothing was disposed."},
      {{"--to", "ACME", "--yes"}, 1, "The destination company is the company that is open."},
      {{"--yes"}, 2, "--to"},
  };
  for (const Case& c : refused) {
    const auto r = disposeMass(c.extra);
    EXPECT_EQ(r.code, c.code) << r.err;
    // The first case's empty text is always found, so it checks the exit code alone.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // After all refusals FA1 has no disposal row.
  EXPECT_EQ(in({"sql", "SELECT ASSET_CODE FROM DISPOSAL"}).out.find("FA1"), std::string::npos);

  const auto r = disposeMass({"--to", "DEST", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Disposing Asset No: FA1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Disposed 1 asset(s), created 1"), std::string::npos) << r.out;
  // 6 000 less five months of 99.98 (a new company keeps a residual of 1): the new cost.
  const auto dest = cli({"sql", "-c", "DEST", "-u", "MASTER", "-p", "9468",
                         "SELECT ASSET_NO, PURCHASE_COST, STD_METHOD FROM ASSET"});
  EXPECT_EQ(dest.out, "ASSET_NO,PURCHASE_COST,STD_METHOD\nFA1,5500.1000,SLM\n") << dest.err;
  // The run writes its csv for the destination into the output folder.
  EXPECT_TRUE(std::filesystem::exists(home / "ASSETITEM_DEST.csv"));

  // Again: already disposed, nothing left to do.
  const auto again = disposeMass({"--to", "DEST", "--yes"});
  // A second run exits 0 and skips FA1 as already disposed.
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("Skip Asset No: FA1, Asset has been disposed!"), std::string::npos);
}

}  // namespace
}  // namespace asset8
