// End-to-end: the asset register through the command line on a fresh company.
#include <gtest/gtest.h>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// Each test gets a new TempDir member, because gtest builds a new fixture object for every test.
// SetUp puts company ACME in it, with its financial year starting 2010-01-01, so the periods
// 2010MM used below fall in the company's first year.
class AssetCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ASSERT ends the test here if the company cannot be created, so no later step runs
    // against a missing company.
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2010-01-01"}).code,
              0);
  }
  // A command and its verb run as MASTER in company ACME and the period given.
  testing::RunResult in(const std::string& period, std::vector<std::string> args) {
    // Login options must follow the command and its verb. csv() puts "--format csv" in front,
    // which pushes them two places further. For example,
    // {"--format","csv","asset","depr","FA0001"} gives at = 4, so the options land before FA0001.
    // The caller must pass at least the command and its verb; a one-word command such as
    // {"year-end","--yes"} gets them after its first argument.
    const size_t at = args[0] == "--format" ? 4 : 2;  // after the command and its verb
    args.insert(args.begin() + static_cast<long>(at),
                {"-c", "ACME", "-P", period, "-u", "MASTER", "-p", "9468"});
    return cli(args);
  }
  // Goes through in(), where the leading "--format" moves the insertion point from 2 to 4.
  testing::RunResult csv(const std::string& period, std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "csv"});
    return in(period, args);
  }
  // The single value a SELECT gives.
  std::string value(const std::string& select) {
    const auto r = cli({"--format", "csv", "sql", "-c", "ACME", "-p", "9468", select});
    EXPECT_EQ(r.code, 0) << r.err;
    const auto nl = r.out.find('\n');
    return r.out.substr(nl + 1, r.out.find('\n', nl + 1) - nl - 1);
  }
  // The installation lives in the "inst" directory under the temporary directory, and runCli is
  // given the temporary directory itself as its second argument.
  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  }
  testing::TempDir home;
};

// Worked numbers: 6000 over 5 years by SLY is 100.00 a month from 201004. Sixty months from there
// end at 201503.
TEST_F(AssetCliTest, TheRegisterExamples) {
  // The straight-line example, saved in 201012 with "Recalculate Accm.Depr ?".
  auto r = csv("201012",
               {"asset", "add", "ASSET_NO=FA0001", "ASSET_NAME=Lathe", "PURCHASE_DATE=2010-04-01",
                "STD_METHOD=SLY", "DEP_FACTOR=5", "STD_ISPRORATE_FULL=P", "RESIDUAL=0",
                "PURCHASE_COST=6000", "START_DEPR=201004", "--recalc-history"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\nRETIRE_DATE,201503\n"), std::string::npos);
  // 6000 less the nine months April to December at 100.00 is 5100.
  EXPECT_NE(r.out.find("\nNettBV,5100.00\n"), std::string::npos);
  r = csv("201012", {"asset", "depr", "FA0001"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The schedule has one row for each month of 2010, with 0.00 before April. Months below 10 are
  // zero-padded to match the PERIOD column.
  std::string expected = "YEAR,PERIOD,AMOUNT,AMT_CCA\n";
  for (int m = 1; m <= 12; ++m)
    expected += "2010,2010" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "," +
                (m < 4 ? "0.00" : "100.00") + ",0.00\n";
  EXPECT_EQ(r.out, expected);
  // A new asset's split: twelve periods at 100 %, and its first movement row.
  EXPECT_EQ(value("SELECT COUNT(*) FROM COSTCTR WHERE ASSET_CODE = 'FA0001' AND PERCENT = 100"),
            "12");
  EXPECT_EQ(value("SELECT REMARK1 FROM TRANSFER WHERE ASSETS_CODE = 'FA0001'"),
            "ORIGINAL LOCATION");

  // Saved again in 2011: 900.00 brought forward.
  ASSERT_EQ(in("201012", {"year-end", "--yes"}).code, 0);
  // An edit with no field changes still saves, and saving in 2011 writes that year's
  // brought-forward accumulated row.
  r = in("201106", {"asset", "edit", "FA0001"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The 900 is the nine 100.00 months of 2010 carried across the year-end.
  EXPECT_EQ(value("SELECT ACC_DEP FROM FAACCDEP WHERE ASSET_CODE = 'FA0001' AND \"YEAR\" = '2011'"),
            "900.0000");

  // A non-capitalised asset keeps no schedule and no split.
  r = in("201106", {"asset", "add", "ASSET_NO=FA0002", "STD_METHOD=NC", "PURCHASE_COST=500",
                    "PURCHASE_DATE=2011-01-10"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Each of the three tables is checked separately, and the table name goes into the failure
  // message.
  for (const char* table : {"DEPR", "FAACCDEP", "COSTCTR"})
    EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ASSET_CODE = 'FA0002'"),
              "0")
        << table;

  // The allowance example: 10 000, maximum 8 000, 10 %, "L", "L", 4 years.
  r = in("201106", {"asset", "add", "ASSET_NO=FA0003", "PURCHASE_DATE=2011-01-10", "STD_METHOD=SLY",
                    "DEP_FACTOR=5", "PURCHASE_COST=10000", "CA_METHOD=L", "CA_INITIAL_PERCENT=10",
                    "CA_LIFERATE=L", "CA_FACTOR=4", "CA_MAX_AMT=8000"});
  // 10 % of the capped 8000 is 800 initial. The remaining 7200 over 4 years is 1800 annual, which
  // leaves a tax written-down value of 8000 − 800 − 1800 = 5400.
  ASSERT_EQ(r.code, 0) << r.err;
  r = csv("201106", {"allowance", "show", "FA0003"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\nInitial Allowance,800.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nAnnual Allowance,1800.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCA_TAX_WDV,5400.0000\n"), std::string::npos) << r.out;

  // The non-capitalised FA0002 lists as FULL-DEPR, while the other two are ACTIVE.
  r = csv("201106", {"asset", "list"});
  EXPECT_EQ(r.out,
            "ASSET_NO,ASSET_NAME,DISPOSE_DATE,DISPOSE_PERIOD,Status,QUANTITY\n"
            "FA0001,Lathe,,,ACTIVE,1\n"
            "FA0002,,,,FULL-DEPR,1\n"
            "FA0003,,,,ACTIVE,1\n");
}

TEST_F(AssetCliTest, QuestionsRefusalsAndTheOtherCommands) {
  // Two cost centres and a location are created first, because the asset and the movement below
  // refer to them by code.
  for (const char* c : {"CC1", "CC2"})
    ASSERT_EQ(
        in("201009", {"code", "add", "--category", "COS", std::string("CODE=") + c, "DESC=Centre"})
            .code,
        0);
  ASSERT_EQ(in("201009", {"code", "add", "--category", "LOC", "CODE=HQ", "DESC=Head office"}).code,
            0);
  auto r =
      in("201009", {"asset", "add", "ASSET_NO=FA0001", "PURCHASE_DATE=2010-01-05", "STD_METHOD=SLY",
                    "DEP_FACTOR=2", "PURCHASE_COST=2400", "COST_CTR=CC1", "LOCATION=HQ"});
  ASSERT_EQ(r.code, 0) << r.err;

  // The register's refusals exit with 1, while a field name the command does not know (NOSUCH)
  // exits with 2.
  r = in("201009", {"asset", "add", "ASSET_NO=FA0001"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Duplicated Asset Code !\n");
  r = in("201009", {"asset", "add", "NOSUCH=1"});
  EXPECT_EQ(r.code, 2);
  r = in("201009", {"asset", "edit", "FA0001", "STD_METHOD=SLM", "STD_ISPRORATE_FULL=F"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "SLM method only available by Prorate.\n");

  // F12 asks twice: without an answer it is refused, with --yes both are Yes.
  r = in("201009", {"asset", "recalc", "FA0001"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("(answer with --yes or --no)"), std::string::npos);
  EXPECT_EQ(in("201009", {"asset", "recalc", "FA0001", "--yes"}).code, 0);
  // As MASTER this run is refused with exit code 1.
  r = in("201009", {"asset", "recalc-all"});
  EXPECT_EQ(r.code, 1) << "the service user's";

  // The split of a period, spread to the rest of the year.
  r = csv("201009", {"allocate", "save", "FA0001", "CC1=60", "CC2=30"});
  EXPECT_EQ(r.err, "Must be 100 Percentage ?\n");
  // The split given for 201009 is copied to every later period of the year, so 201012 shows it.
  // 201008 keeps the 100 % on CC1 that the asset was added with.
  r = csv("201009", {"allocate", "spread", "FA0001", "CC1=60", "CC2=40"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("201012,CC2,40.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("201008,CC1,100.00\n"), std::string::npos) << r.out;
  // Shown from 201011, the period holds the spread split.
  r = csv("201011", {"allocate", "show", "FA0001"});
  EXPECT_EQ(r.out, "COST_CENTER,PERCENT\nCC1,60.00\nCC2,40.00\n");

  // A movement, a maintenance row, a copy and a delete.
  r = csv("201009", {"asset", "move", "FA0001", "LOC_CODE=HQ", "COST_CENTRE_CODE=CC2",
                     "DATE_TRANSFER=2010-09-01"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("TRANSFER TO LOCATION -Head office"), std::string::npos) << r.out;
  EXPECT_EQ(value("SELECT COST_CTR FROM ASSET WHERE ASSET_NO = 'FA0001'"), "CC2");
  r = csv("201009", {"asset", "maintain", "FA0001", "DATE_MAINTAIN=2010-09-02", "PROBLEM=Belt"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The next maintenance date is one year after the maintenance date. The SELECT has no WHERE
  // clause, so it relies on this being the only MAINTAIN row in the new company.
  EXPECT_EQ(value("SELECT NEXT_MAINTAINED FROM MAINTAIN"), "2011-09-02");
  r = in("201009", {"asset", "copy", "FA0001", "FA0002", "ASSET_NAME=Twin"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(value("SELECT PURCHASE_COST FROM ASSET WHERE ASSET_NO = 'FA0002'"), "2400.0000");
  // Answering --no to the delete question exits with 1 and keeps the asset. --yes deletes it
  // together with its DEPR rows.
  r = in("201009", {"asset", "delete", "FA0002", "--no"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(in("201009", {"asset", "delete", "FA0002", "--yes"}).code, 0);
  EXPECT_EQ(value("SELECT COUNT(*) FROM DEPR WHERE ASSET_CODE = 'FA0002'"), "0");
  r = in("201009", {"asset", "show", "FA0002"});
  EXPECT_EQ(r.err, "Asset FA0002 not found\n");
}

// A rename carries the schedule; a number in use is refused and changes nothing.
TEST_F(AssetCliTest, RenameCarriesTheRowsAndRefusesANumberInUse) {
  // The two assets are identical, so FA0002 holds the number the first rename tries to take.
  for (const char* no : {"ASSET_NO=FA0001", "ASSET_NO=FA0002"}) {
    auto r = in("201012",
                {"asset", "add", no, "PURCHASE_DATE=2010-04-01", "STD_METHOD=SLY", "DEP_FACTOR=5",
                 "STD_ISPRORATE_FULL=P", "PURCHASE_COST=6000", "START_DEPR=201004"});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  const std::string depr = "SELECT COUNT(*) FROM DEPR WHERE ASSET_CODE = ";
  // The DEPR row count before any rename, compared after each attempt.
  const std::string rows = value(depr + "'FA0001'");
  // The refused rename must leave FA0001's rows untouched. The accepted one must move all of them
  // to FA0009 and leave none under the old number.
  auto r = in("201012", {"asset", "rename", "FA0001", "FA0002", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Duplicated Asset Code !\n");
  EXPECT_EQ(value(depr + "'FA0001'"), rows);
  r = in("201012", {"asset", "rename", "FA0001", "FA0009", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "FA0001 renamed to FA0009.\n");
  EXPECT_EQ(value(depr + "'FA0009'"), rows);
  EXPECT_EQ(value(depr + "'FA0001'"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM ASSET WHERE ASSET_NO = 'FA0001'"), "0");
}

// Values no asset can have are refused with a message naming the field, on add and on
// edit, and nothing is written.
TEST_F(AssetCliTest, ValuesOutOfTheirLimitsAreRefused) {
  // A complete, valid asset. Each case appends one pair after it, so for a field already set here
  // (PURCHASE_COST, DEP_FACTOR, PURCHASE_DATE) the test expects the appended value to be the one
  // judged.
  const std::vector<std::string> good{"ASSET_NO=BAD",         "PURCHASE_DATE=2010-04-01",
                                      "STD_METHOD=SLY",       "DEP_FACTOR=5",
                                      "STD_ISPRORATE_FULL=P", "PURCHASE_COST=6000"};
  // The amount message repeats the pair it refuses. 1000000000000 exceeds the 999,999,999,999.9999
  // maximum, 12.34567 has five decimals, and comma forms such as 1,5 and 1,2,3.4 are refused,
  // while the full grouped maximum is accepted at the end.
  const std::string amount =
      ": expected an amount with up to four decimals, from "
      "-999,999,999,999.9999 to 999,999,999,999.9999";
  const std::string period = "Invalid Start Depreciation Period.";
  const std::string date = "PURCHASE_DATE must be a date from 1901-01-01 to 2099-12-31.";
  const std::string quantity = "QUANTITY must be more than 0 and at most 999999999.";
  const std::string factor = "DEP_FACTOR must be from 0 to 100 years for SLY.";
  const struct Case {
    std::string pair;
    std::string message;
  } cases[] = {
      {"PURCHASE_COST=1e15", "PURCHASE_COST=1e15" + amount},
      {"PURCHASE_COST=1000000000000", "PURCHASE_COST=1000000000000" + amount},
      {"PURCHASE_COST=1,5", "PURCHASE_COST=1,5" + amount},
      {"INSTALL_COST=1,2,3.4", "INSTALL_COST=1,2,3.4" + amount},
      {"PURCHASE_COST=12.34567", "PURCHASE_COST=12.34567" + amount},
      {"PURCHASE_COST=-5", "PURCHASE_COST cannot be negative."},
      {"DEP_FACTOR=inf", "DEP_FACTOR=inf: expected a number"},
      {"DEP_FACTOR=nan", "DEP_FACTOR=nan: expected a number"},
      {"DEP_FACTOR=-5", factor},
      {"DEP_FACTOR=1e9", factor},
      {"DEP_FACTOR=101", factor},
      {"QUANTITY=0", quantity},
      {"QUANTITY=-1", quantity},
      {"QUANTITY=nan", "QUANTITY=nan: expected a number"},
      {"RESIDUAL=6000.01", "RESIDUAL 6000.01 cannot be more than the total cost 6000.00."},
      {"RESIDUAL=-1", "RESIDUAL cannot be negative."},
      {"PURCHASE_DATE=0001-01-01", date},
      {"START_DEPR=2010", period},
      {"START_DEPR=-20101", period},
      {"START_DEPR=201013", period},
      {"START_DEPR=201000", period},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"asset", "add"};
    args.insert(args.end(), good.begin(), good.end());
    args.push_back(c.pair);
    const auto r = in("201012", args);
    EXPECT_NE(r.code, 0) << c.pair;
    // Only the first line of stderr is compared, so any text after the message does not matter.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << c.pair;
  }
  // No refused add leaves an ASSET or DEPR row behind.
  EXPECT_EQ(value("SELECT COUNT(*) FROM ASSET"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM DEPR"), "0");

  // The same values on a stored asset; it keeps what it had.
  std::vector<std::string> args{"asset", "add"};
  args.insert(args.end(), good.begin(), good.end());
  ASSERT_EQ(in("201012", args).code, 0);
  // The same pairs are run as edits of the stored asset BAD and must give the same first-line
  // messages.
  for (const Case& c : cases) {
    const auto r = in("201012", {"asset", "edit", "BAD", c.pair});
    EXPECT_NE(r.code, 0) << c.pair;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << c.pair;
  }
  EXPECT_EQ(value("SELECT PURCHASE_COST FROM ASSET"), "6000.0000");
  EXPECT_EQ(value("SELECT START_DEPR FROM ASSET"), "201004");
  // The stored DEP_FACTOR and QUANTITY are still 5 and 1. The edit that follows shows the maximum
  // amount passing, with --no answering the edit's question.
  EXPECT_EQ(value("SELECT COUNT(*) FROM ASSET WHERE DEP_FACTOR = 5 AND QUANTITY = 1"), "1");
  // What the limits allow goes through.
  EXPECT_EQ(in("201012", {"asset", "edit", "BAD", "PURCHASE_COST=999,999,999,999.9999",
                          "RESIDUAL=6000", "--no"})
                .code,
            0);
}

}  // namespace
}  // namespace asset8
