// End-to-end: reference data and company parameters through the command line.
#include <gtest/gtest.h>

#include <fstream>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// Fixture that gives each test its own temporary installation under home/inst, holding one
// company, ACME, whose financial year starts on 2010-01-01. SetUp creates the company through the
// command line itself, so every later command depends on that run succeeding; the ASSERT stops the
// test when it fails.
class SetupCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2010-01-01"}).code,
              0);
  }
  // A command and verb run in company ACME, period 201003, by MASTER (or the user given).
  testing::RunResult in(std::vector<std::string> args, const std::string& user = "MASTER",
                        const std::string& password = "9468") {
    // The company, period and user options go straight after the command and its verb. For
    // {"--format","csv","code","list",...} that is index 4, after the two global words; for
    // {"code","add",...} it is index 2. args must hold at least a command and a verb.
    const size_t at = args[0] == "--format" ? 4 : 2;  // after the command and its verb
    args.insert(args.begin() + static_cast<long>(at),
                {"-c", "ACME", "-P", "201003", "-u", user, "-p", password});
    return cli(args);
  }
  // Every run is pointed at home/inst through --home, and home's own path is passed to runCli, so
  // no test touches another test's installation.
  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  }
  testing::TempDir home;
};

TEST_F(SetupCliTest, CodesRatesParametersAndCaptions) {
  // The third code and the shared description hold quotes, a semicolon and a comment marker. The
  // list at 413 returns them unchanged, and the SUP rows are still there, so this text is stored
  // as plain data.
  for (auto [cat, code] : {std::pair{"CUR", "USD"}, {"SUP", "NONE"}, {"SUP", "X' OR '1"}}) {
    auto r = in({"code", "add", "--category", cat, std::string("CODE=") + code,
                 "DESC=\"'); DELETE FROM CODE; --"});
    ASSERT_EQ(r.code, 0) << cat << " " << code << ": " << r.err;
  }
  // The category is asked for in lower case yet the SUP rows come back. The CSV output doubles
  // each embedded quote and wraps the field in quotes, so the leading " of the description becomes
  // """.
  auto r = in({"--format", "csv", "code", "list", "--category", "sup"});
  EXPECT_EQ(r.out,
            "CODE,CATEGORY,DESC\n"
            "NONE,SUP,\"\"\"'); DELETE FROM CODE; --\"\n"
            "X' OR '1,SUP,\"\"\"'); DELETE FROM CODE; --\"\n");

  r = in({"code", "add", "--category", "CUR", "CODE=USD", "DESC=again"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Duplicate code USD\n");
  // NONE cannot be deleted even with --yes, while the quoted code at 424 is matched exactly and
  // removed.
  r = in({"code", "delete", "--category", "SUP", "NONE", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "NONE is the reserved code, you cannot delete it.\n");
  r = in({"code", "delete", "--category", "SUP", "X' OR '1", "--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  // SGD is listed although this test adds only USD, so it comes with the company as created.
  EXPECT_EQ(in({"--format", "csv", "code", "list", "--category", "CUR"}).out,
            "CODE,CATEGORY,DESC\n"
            "SGD,CUR,Singapore Dollar\n"
            "USD,CUR,\"\"\"'); DELETE FROM CODE; --\"\n");

  // Rates: keyed with four decimals; the standard currency becomes 1 once saved.
  r = in({"--format", "csv", "rate", "set", "--currency", "USD", "01=1.3456", "201002=0.75"});
  ASSERT_EQ(r.code, 0) << r.err;
  // 42 characters cover the 14-character header plus two 14-character rows. The key "01" becomes
  // 201001, a period in 2010, the year of the working period 201003.
  EXPECT_EQ(r.out.substr(0, 42), "PERIOD,AMOUNT\n201001,1.3456\n201002,0.7500\n");
  EXPECT_EQ(in({"rate", "set", "--currency", "USD", "2010AB=1"}).err,
            "Period must in 999999 format !\n");
  r = in({"--format", "csv", "param", "set", "STD_CURRENCY=USD", "COMPANY=Acme Holdings"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("COMPANY,Company,Acme Holdings,Y\n"), std::string::npos);
  // Once USD is the standard currency, its rates read back as 1.0000, replacing the 1.3456 and
  // 0.75 just set.
  r = in({"--format", "csv", "rate", "list", "--currency", "USD"});
  EXPECT_EQ(r.out.substr(0, 42), "PERIOD,AMOUNT\n201001,1.0000\n201002,1.0000\n");
  EXPECT_EQ(in({"param", "set", "STD_CURRENCY="}).err, "Please select your STD Currency\n");
  EXPECT_NE(in({"--format", "csv", "param", "show"})
                .out.find("STD_CURRENCY,"
                          "Standard Currency display,USD,Y"),
            std::string::npos);

  // Captions.
  r = in({"--format", "csv", "caption", "set", "--screen", "QUICK ENTRY", "ASSET_NO=Tag No"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("1QENTRY,ASSET_NO,Asset Code,Tag No,25\n"), std::string::npos);
  // Without --screen, a 30-character caption is refused against the 25-character limit shown in
  // the row at 451.
  r = in({"caption", "set", "ASSET_NO=" + std::string(30, 'x')});
  EXPECT_EQ(r.err, "Max. length of field is 25 characters !\n");
}

TEST_F(SetupCliTest, ViewOnlyUsersAndUsageErrors) {
  ASSERT_EQ(in({"user", "add", "VIEWER", "--view-only", "yes", "--user-password", "pw"}).code, 0);
  // A view-only user is refused each write with exit 1, yet the read at 463 succeeds.
  auto r = in({"code", "add", "--category", "DEP", "CODE=D1"}, "VIEWER", "pw");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "View Data Only !\n");
  r = in({"param", "set", "COMPANY=Mine"}, "VIEWER", "pw");
  EXPECT_EQ(r.err, "View Data Only !\n");
  EXPECT_EQ(in({"code", "list", "--category", "DEP"}, "VIEWER", "pw").code, 0);

  // Malformed commands exit with 2, apart from refusals (1) and database failures (3, at 516).
  EXPECT_EQ(in({"code", "add", "CODE=D1"}).code, 2);                       // no category
  EXPECT_EQ(in({"code", "add", "--category", "XYZ", "CODE=D1"}).code, 2);  // no such list
  EXPECT_EQ(in({"gl", "add", "GLCODE=1000", "NOSUCH=1"}).code, 2);         // no such field
  EXPECT_EQ(in({"gl", "edit", "DESC=x"}).code, 2);                         // no key
  EXPECT_EQ(in({"category-defaults", "add", "CATEGORY_CODE=C", "DEP_FACTOR=x"}).code, 2);
  EXPECT_EQ(in({"code", "add", "--category", "GLA", "CODE=1"}).code, 2);  // a list kept elsewhere
}

// The command line asks the rights of the menus above an item as the control centre
// does, and tells a failing database apart from a refusal.
TEST_F(SetupCliTest, RefusedMenusAndAFailingDatabaseHaveTheirExitCodes) {
  for (const char* id : {"SETUP", "CODES"})
    ASSERT_EQ(in({"user", "add", id, "--user-password", "pw"}).code, 0);
  // The user ID must be 8 characters or fewer; ACCOUNTANT has 10.
  auto added = in({"user", "add", "ACCOUNTANT", "--user-password", "pw"});
  EXPECT_EQ(added.code, 1);
  EXPECT_EQ(added.err, "User ID ACCOUNTANT is longer than 8 characters !\n");
  // With TAssetSetup off, SETUP is refused everything under that menu, reads such as rate list
  // included. CODES loses only OtherCodesSetup1, so gl add still works for it.
  ASSERT_EQ(in({"user", "rights", "SETUP", "--set", "TAssetSetup=N"}).code, 0);
  ASSERT_EQ(in({"user", "rights", "CODES", "--set", "OtherCodesSetup1=N"}).code, 0);
  // err nullptr leaves stderr unchecked, while "" requires it to be empty.
  struct Case {
    const char* user;
    std::vector<std::string> command;
    int code;
    const char* err;
  };
  const Case cases[] = {
      {"SETUP", {"code", "add", "--category", "DEP", "CODE=D1"}, 1, "Asset Setup Access Denied!\n"},
      {"SETUP", {"rate", "list", "--currency", "SGD"}, 1, "Asset Setup Access Denied!\n"},
      {"SETUP", {"category-defaults", "list"}, 1, "Asset Setup Access Denied!\n"},
      {"CODES",
       {"code", "add", "--category", "LOC", "CODE=L1"},
       1,
       "Other Codes Setup Access Denied!\n"},
      {"CODES", {"gl", "add", "GLCODE=1000"}, 0, ""},
      {"SETUP", {"user", "list"}, 0, nullptr},
      {"MASTER", {"code", "add", "--category", "DEP", "CODE=D1"}, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.command[0] + " " + c.command[1]);
    const auto r = in(c.command, c.user, c.user == std::string("MASTER") ? "9468" : "pw");
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // The header alone shows that the refused LOC add wrote nothing.
  EXPECT_EQ(in({"--format", "csv", "code", "list", "--category", "LOC"}).out,
            "CODE,CATEGORY,DESC\n");

  // A database that cannot be read is a failure, not a refusal.
  std::ofstream(home / "inst" / "COMPANY" / "ACME" / "company.db", std::ios::trunc)
      << "not a database";
  // company.db now holds plain text, so opening it fails, and the command exits with 3 and an
  // error message rather than 1.
  const auto r = in({"code", "list", "--category", "DEP"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
}  // namespace asset8
