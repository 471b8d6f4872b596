// End-to-end: the global change through the command line.
#include <gtest/gtest.h>

#include <tuple>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

class BulkCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2010-01-01"}).code,
              0);
    for (const auto& [no, category] :
         {std::tuple{"FA1", "MACH"}, std::tuple{"FA2", "MACH"}, std::tuple{"FA3", "FURN"}}) {
      const auto r = as({"asset", "add", std::string("ASSET_NO=") + no,
                         std::string("CATEGORY=") + category, "PURCHASE_DATE=2010-04-01",
                         "STD_METHOD=SLY", "DEP_FACTOR=5", "STD_ISPRORATE_FULL=P", "RESIDUAL=0",
                         "PURCHASE_COST=6000", "START_DEPR=201004", "--recalc-history", "--yes"});
      ASSERT_EQ(r.code, 0) << r.err;
    }
    ASSERT_EQ(as({"query", "add", "mach", "Machines", "--line", "9 = MACH"}).code, 0);
  }
  // A command run in company ACME, period 201012, as MASTER.
  testing::RunResult as(std::vector<std::string> args) {
    args.insert(args.begin() + 2, {"-c", "ACME", "-P", "201012", "-u", "MASTER", "-p", "9468"});
    args.insert(args.begin(), {"--home", (home / "inst").string(), "--format", "csv"});
    return runCli(args, home.path());
  }
  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string(), "--format", "csv"});
    return runCli(args, home.path());
  }
  std::string field(const std::string& no, const std::string& name) {
    const auto r = as({"asset", "show", no});
    const auto at = r.out.find("\n" + name + ",");
    if (at == std::string::npos) return "?";
    const auto start = at + name.size() + 2;
    return r.out.substr(start, r.out.find('\n', start) - start);
  }
  testing::TempDir home;
};

TEST_F(BulkCliTest, SetChangesTheQuerysAssetsAndListsWhatTheRegisterRefused) {
  // Without --yes nor a terminal the question refuses, and nothing changes.
  auto r = as({"bulk", "set", "DEP_FACTOR=10", "--query", "mach"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Have you backup your database ? (answer with --yes or --no)\n");
  EXPECT_EQ(field("FA1", "DEP_FACTOR"), "5");

  r = as({"bulk", "set", "STD_METHOD=SLP", "DEP_FACTOR=10", "--query", "mach", "--recalculate",
          "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Global Change: 2 assets of query MACH (Machines)\n"
            "STANDARD METHOD (STD_METHOD) := SLP\n"
            "DEPRECIATION FACTOR (DEP_FACTOR) := 10\n"
            "Recalculate Accm.Depr ?: Yes\n"
            "2 of 2 assets changed.\n");
  EXPECT_EQ(field("FA2", "STD_METHOD"), "SLP");
  EXPECT_EQ(field("FA2", "DEP_FACTOR"), "10");
  // 10 % of 6 000 a year, from April: nine months of 50.00.
  EXPECT_EQ(field("FA2", "YTDDep"), "450.00");
  EXPECT_EQ(field("FA3", "STD_METHOD"), "SLY");
  EXPECT_EQ(field("FA3", "YTDDep"), "900.00");

  // A field outside the catalogue, and a code not in its list, are refused up front.
  r = as({"bulk", "set", "ASSET_NO=X", "--yes"});
  EXPECT_EQ(r.code, 2);
  r = as({"bulk", "set", "CATEGORY=NOPE", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "CATEGORY: NOPE is not in its code list.\n");

  // A factor no asset's method allows: each save refuses it, the run lists them all.
  r = as({"bulk", "set", "DEP_FACTOR=150", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("0 of 3 assets changed.\nNot changed:\n"
                       "FA1: DEP_FACTOR must be from 0 to 100 % for SLP.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("FA3: DEP_FACTOR must be from 0 to 100 years for SLY.\n"),
            std::string::npos);
  // The progress goes to stderr too; the refusal is its last line.
  EXPECT_TRUE(r.err.ends_with("\n3 of 3 assets were not changed.\n")) << r.err;
  EXPECT_EQ(field("FA3", "DEP_FACTOR"), "5");
}

}  // namespace
}  // namespace asset8
