// End-to-end: data maintenance, backup and restore, and the record transfer through the
// command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;
namespace fs = std::filesystem;

class MaintenanceCliTest : public ::testing::Test {
 protected:
  // Two companies are made for every test, and the archive password is given through the
  // environment so backup and restore need no terminal.
  void SetUp() override {
    for (const char* code : {"ACME", "DEST"})
      ASSERT_EQ(cli({"company", "create", code, "--name", code, "--fy-start", "2010-01-01"}).code,
                0);
    setenv("ASSET8_ARCHIVE_PASSWORD", "twelve chars at least", 1);
  }
  // Unset again so the variable does not reach later tests run in the same process.
  void TearDown() override { unsetenv("ASSET8_ARCHIVE_PASSWORD"); }

  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  }
  // Returns only the first data line, the text between the first and second newline, e.g.
  // "COUNT(*)\n1\n" gives "1"; a failed query is recorded but still returns.
  std::string sql(const std::string& code, const std::string& query) {
    auto r = cli({"--format", "csv", "sql", "-c", code, "-p", "9468", query});
    EXPECT_EQ(r.code, 0) << r.err;
    const auto nl = r.out.find('\n');
    return r.out.substr(nl + 1, r.out.find('\n', nl + 1) - nl - 1);
  }
  testing::TempDir home;
};

TEST_F(MaintenanceCliTest, BackupRestoreAndMaintain) {
  // The archive name holds a space, so the path must reach the program whole.
  const std::string archive = (home / "acme backup.zip").string();
  // The company code is given in lower case and still found.
  auto r = cli({"backup", "-c", "acme", "--out", archive});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Add operation completed."), std::string::npos) << r.out;
  // An asset added after the backup, so a restore can be seen taking it away.
  r = cli({"asset", "add", "-c", "ACME", "-p", "9468", "-P", "201012", "ASSET_NO=LATE",
           "STD_METHOD=NC", "PURCHASE_COST=500", "PURCHASE_DATE=2010-12-01"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(sql("ACME", "SELECT COUNT(*) FROM ASSET"), "1");

  // Another name than the code's asks one more question; --no leaves the company alone.
  r = cli({"restore", archive, "-c", "ACME", "--no"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(sql("ACME", "SELECT COUNT(*) FROM ASSET"), "1");
  // With --yes the archive replaces the company and the late asset is gone.
  r = cli({"restore", archive, "-c", "ACME", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(sql("ACME", "SELECT COUNT(*) FROM ASSET"), "0");

  // Refusals: a wrong password, an archive of another company, a short password.
  setenv("ASSET8_ARCHIVE_PASSWORD", "not the password at all", 1);
  // A wrong password is refused with a message of its own.
  r = cli({"restore", archive, "-c", "ACME", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The password is not the password of this archive."), std::string::npos)
      << r.err;
  setenv("ASSET8_ARCHIVE_PASSWORD", "twelve chars at least", 1);
  // An archive of ACME cannot be restored into DEST.
  r = cli({"restore", archive, "-c", "DEST", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The archive holds company ACME, not company DEST."), std::string::npos)
      << r.err;
  setenv("ASSET8_ARCHIVE_PASSWORD", "short", 1);
  // A too-short password refuses the backup before any archive file is written.
  r = cli({"backup", "-c", "ACME", "--out", (home / "x.zip").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(fs::exists(home / "x.zip"));
  // Without the variable and without a terminal there is no password to take.
  unsetenv("ASSET8_ARCHIVE_PASSWORD");
  r = cli({"backup", "-c", "ACME", "--out", (home / "x.zip").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("ASSET8_ARCHIVE_PASSWORD"), std::string::npos) << r.err;

  // Optimize reports on stdout, while reuser reports its completion on stderr.
  r = cli({"maintain", "optimize", "-c", "ACME", "--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Process successful"), std::string::npos);
  r = cli({"maintain", "reuser", "-c", "ACME", "--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Reuser Completed"), std::string::npos) << r.err;
}

TEST_F(MaintenanceCliTest, TransferCopiesTheAssetsOfThePeriod) {
  // A1 starts in the transfer period 201012 and A2 earlier in 201003; the purchase date is built
  // from the start period, e.g. "201003" gives "2010-03-01".
  for (const auto& [no, start] : {std::pair{"A1", "201012"}, std::pair{"A2", "201003"}}) {
    auto r =
        cli({"asset", "add", "-c", "ACME", "-p", "9468", "-P", "201012",
             std::string("ASSET_NO=") + no, "STD_METHOD=SLY", "DEP_FACTOR=5", "PURCHASE_COST=1000",
             std::string("PURCHASE_DATE=") + std::string(start).substr(0, 4) + "-" +
                 std::string(start).substr(4, 2) + "-01",
             std::string("START_DEPR=") + start});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  // The default transfer copies only the asset that starts in the period, so one record.
  auto r = cli({"transfer", "-c", "ACME", "-p", "9468", "-P", "201012", "--to", "DEST"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Transferred 1 asset record(s) to DEST"), std::string::npos) << r.out;
  // Asking for another currency is refused when no exchange rate exists for the period.
  r = cli({"transfer", "-c", "ACME", "-p", "9468", "-P", "201012", "--to", "DEST", "--option",
           "all", "--currency", "USD"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Unable to find the exchange rate for current period."), std::string::npos);
  // With all assets DEST ends up with two, so A1, copied by the first transfer, is not held twice.
  r = cli(
      {"transfer", "-c", "ACME", "-p", "9468", "-P", "201012", "--to", "DEST", "--option", "all"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(sql("DEST", "SELECT COUNT(*) FROM ASSET"), "2");
}

}  // namespace
}  // namespace asset8
