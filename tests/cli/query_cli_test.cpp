// End-to-end: saved queries and preset queries through the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class QueryCliTest : public ::testing::Test {
 protected:
  // Two assets of different categories, one name holding an apostrophe so quoting is tested; both
  // start in 201004 and have their history recalculated.
  void SetUp() override {
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2010-01-01"}).code,
              0);
    for (const auto& [no, category, name] :
         {std::tuple{"FA1", "MACH", "Lathe"}, std::tuple{"FA2", "FURN", "O'Brien desk"}}) {
      const auto r =
          as("MASTER",
             {"asset", "add", std::string("ASSET_NO=") + no, std::string("ASSET_NAME=") + name,
              std::string("CATEGORY=") + category, "PURCHASE_DATE=2010-04-01", "STD_METHOD=SLY",
              "DEP_FACTOR=5", "STD_ISPRORATE_FULL=P", "RESIDUAL=0", "PURCHASE_COST=6000",
              "START_DEPR=201004", "--recalc-history", "--yes"});
      ASSERT_EQ(r.code, 0) << r.err;
    }
  }
  // A command run in company ACME, period 201012, as the given user (password 9468).
  testing::RunResult as(const std::string& user, std::vector<std::string> args) {
    // After the command and its subcommand.
    args.insert(args.begin() + 2, {"-c", "ACME", "-P", "201012", "-u", user, "-p", "9468"});
    // args needs at least the command and subcommand before the insert at position 2, e.g.
    // {"asset", "list"} becomes asset list -c ACME ….
    return cli(args);
  }
  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string(), "--format", "csv"});
    return runCli(args, home.path());
  }
  testing::TempDir home;
};

TEST_F(QueryCliTest, SavedQueriesFromAddToDelete) {
  // Each line gives a field number, an operator, a value and an optional relation; show names
  // field 9 CATEGORY and field 6 ASSET NAME.
  auto r = as("MASTER", {"query", "add", "mach", "Machines", "--line", "9 = MACH OR", "--line",
                         "6 LIKE O'Brien%"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The code given as "mach" is kept upper-case.
  EXPECT_EQ(as("MASTER", {"query", "list"}).out, "CODE,DESCRIPTION\nMACH,Machines\n");
  r = as("MASTER", {"query", "show", "MACH"});
  EXPECT_EQ(
      r.out,
      "(,NO,DESCRIPTION,OP,VALUE,),REL\n,9,CATEGORY,=,MACH,,OR\n,6,ASSET NAME,LIKE,O'Brien%,,\n");
  // With OR both assets match: FA1 by category, FA2 by its name.
  EXPECT_EQ(as("MASTER", {"query", "preview", "MACH"}).out,
            "ASSET NO,ASSET NAME,PURCHASE DATE,TOTAL COST\nFA1,Lathe,2010-04-01,6000.00\n"
            "FA2,O'Brien desk,2010-04-01,6000.00\n");

  // A value that does not fit its field is refused and nothing changes.
  r = as("MASTER", {"query", "edit", "MACH", "--line", "18 > 5000 OR 1=1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "\"TOTAL COST\" (18) needs a number, not \"5000 OR 1=1\"\n");
  // ALL is a reserved code, and MACH already exists.
  EXPECT_EQ(as("MASTER", {"query", "add", "ALL"}).err, "reserved code!\n");
  EXPECT_EQ(as("MASTER", {"query", "add", "MACH"}).err, "Duplicated Query!\n");

  // Now the query matches category MACH only, so FA2 drops out.
  ASSERT_EQ(as("MASTER", {"query", "edit", "MACH", "--line", "9 = MACH"}).code, 0);
  // The query narrows the register's list and a report.
  EXPECT_EQ(as("MASTER", {"asset", "list", "--query", "mach"}).out.find("FA2"), std::string::npos);
  EXPECT_NE(as("MASTER", {"asset", "list"}).out.find("FA2"), std::string::npos);
  const std::string out = (home / "ndepr.csv").string();
  // The report takes the same query, so only FA1 is printed.
  ASSERT_EQ(
      as("MASTER", {"report", "NDEPR", "--query", "MACH", "--format", "csv", "--out", out}).code,
      0);
  const std::string report = slurp(out);
  EXPECT_NE(report.find("FA1"), std::string::npos);
  EXPECT_EQ(report.find("FA2"), std::string::npos);
  // An unknown query code is refused.
  EXPECT_EQ(as("MASTER", {"asset", "list", "--query", "NOPE"}).err, "Invalid Query Code\n");

  ASSERT_EQ(as("MASTER", {"query", "delete", "MACH"}).code, 0);
  EXPECT_EQ(as("MASTER", {"query", "list"}).out, "CODE,DESCRIPTION\n");
}

TEST_F(QueryCliTest, APresetQueryLimitsWhatItsUserSeesFromLogin) {
  // CLERK gets a preset query, OTHER does not.
  ASSERT_EQ(as("MASTER", {"user", "add", "CLERK", "--query", "yes"}).code, 0);
  ASSERT_EQ(as("MASTER", {"user", "add", "OTHER"}).code, 0);
  // The preset is named by the user, given in lower case, and limits CLERK to category FURN.
  auto r = as("MASTER", {"query", "edit", "--preset", "clerk", "--line", "9 = FURN"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = as("CLERK", {"asset", "list"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("FA1"), std::string::npos);
  EXPECT_NE(r.out.find("FA2"), std::string::npos);
  // The reports of the user follow the preset too.
  const std::string out = (home / "clerk.csv").string();
  ASSERT_EQ(as("CLERK", {"report", "NDEPR", "--format", "csv", "--out", out}).code, 0);
  EXPECT_EQ(slurp(out).find("FA1"), std::string::npos);
  EXPECT_NE(slurp(out).find("FA2"), std::string::npos);
  // A user without a preset still sees every asset.
  r = as("OTHER", {"asset", "list"});
  EXPECT_NE(r.out.find("FA1"), std::string::npos);
  EXPECT_NE(r.out.find("FA2"), std::string::npos);
  // A saved query narrows the preset further; it never widens it.
  ASSERT_EQ(as("MASTER", {"query", "add", "MACH", "Machines", "--line", "9 = MACH"}).code, 0);
  // The preset FURN and the saved MACH together match nothing.
  r = as("CLERK", {"asset", "list", "--query", "MACH"});
  EXPECT_EQ(r.out.find("FA1"), std::string::npos);
  EXPECT_EQ(r.out.find("FA2"), std::string::npos);
}

}  // namespace
}  // namespace asset8
