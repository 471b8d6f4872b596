// End-to-end: the command line on a fresh installation folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

class CliTest : public ::testing::Test {
 protected:
  // Inserts --home at the front so every call of a test shares one installation inside the
  // temporary folder, and starts the program with that folder as its working directory; the vector
  // is taken by value, so the caller's list stays unchanged.
  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  }
  // Each test gets its own temporary folder, so the installation is always created fresh and
  // nothing carries over from one test to the next.
  testing::TempDir home;
};

// Walks one company through create, list, a duplicate create and delete, checking exact output and
// exit codes.
TEST_F(CliTest, CompanyLifeCycle) {
  auto r = cli({"company", "create", "acme", "--name", "Acme Pte Ltd", "--fy-start", "2010-07-01"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Create Company completed ! \n");

  // The company was created as lower-case "acme" but lists as ACME, and a company with no assets
  // shows a total of 0.
  r = cli({"--format", "csv", "company", "list"});
  EXPECT_EQ(r.out, "Code,Company Name,Total Asset\nACME,Acme Pte Ltd,0\n");

  // "ACME" is refused after "acme" was created, so the duplicate check compares codes after they
  // are upper-cased; a refusal exits 1, which is kept apart from 2 for usage errors.
  r = cli({"company", "create", "ACME", "--name", "Again"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Company already exist\n");

  // Without a terminal the delete cannot ask its question, so it refuses with exit 1 and a message
  // that names both answer flags.
  r = cli({"company", "delete", "ACME", "--master", "9468"});  // no terminal, no answer
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--yes or --no"), std::string::npos);
  // A wrong master password is refused even when --yes answers the question.
  r = cli({"company", "delete", "ACME", "--master", "wrong", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Sorry You don't have the right to delete !\n");
  r = cli({"company", "delete", "ACME", "--master", "9468", "--yes"});
  EXPECT_EQ(r.code, 0) << r.err;
  // After the delete the csv list holds only its heading line.
  EXPECT_EQ(cli({"--format", "csv", "company", "list"}).out, "Code,Company Name,Total Asset\n");
}

TEST_F(CliTest, PeriodsAndReadOnlySql) {
  ASSERT_EQ(cli({"company", "create", "FY", "--name", "FY Co", "--fy-start", "2010-07-01",
                 "--fy-end", "2011-06-30"})
                .code,
            0);
  // With a year starting 2010-07-01, the periods of year 2010 run from July 2010 to June 2011:
  // 201001 is July 2010 and 201012 is June 2011, each row giving its begin, middle and end dates.
  auto r = cli({"--format", "csv", "period", "list", "-c", "FY", "--year", "2010"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("201001,2010-07-01,2010-07-15,2010-07-31\n"), std::string::npos);
  EXPECT_NE(r.out.find("201012,2011-06-01,2011-06-15,2011-06-30\n"), std::string::npos);

  // 2011-02-10 falls in the eighth month counted from July (Jul=1 … Feb=8), so its period is
  // 201008.
  EXPECT_EQ(cli({"period", "of-date", "-c", "FY", "2011-02-10"}).out, "201008\n");
  // Without --begin the command prints the last day of the period; with --begin it prints the
  // first.
  EXPECT_EQ(cli({"period", "date", "-c", "FY", "201008"}).out, "2011-02-28\n");
  EXPECT_EQ(cli({"period", "date", "-c", "FY", "201008", "--begin"}).out, "2011-02-01\n");
  // A period with non-digits is a usage error, which exits 2 rather than 1.
  EXPECT_EQ(cli({"period", "date", "-c", "FY", "2010AB"}).code, 2);

  // A read-only query on the system table, printed as JSON with every value as a string; a new
  // company holds a single row with residual 1.0000 and initial percent 10.0000.
  r = cli({"--format", "json", "sql", "-c", "FY", "-p", "9468",
           "SELECT \"YEAR\", RESIDUAL, \"CA_INITIAL_PERCENT\" FROM \"FASYS.ADT\" FASYS"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "[{\"YEAR\": \"2010\", \"RESIDUAL\": \"1.0000\", \"CA_INITIAL_PERCENT\": \"10.0000\"}]\n");

  // Each statement writes data: one plainly, one after a semicolon and one behind a WITH clause,
  // so looking only at the first statement or its first word would not refuse them all.
  for (const char* bad : {"DELETE FROM FASYS", "SELECT 1; DELETE FROM FASYS",
                          "WITH x AS (SELECT 1) DELETE FROM FASYS"}) {
    r = cli({"sql", "-c", "FY", "-p", "9468", bad});
    EXPECT_EQ(r.code, 1) << bad;
  }
  // A plain SELECT with an unquoted table name still runs after the refusals.
  EXPECT_EQ(cli({"sql", "-c", "FY", "-p", "9468", "SELECT COUNT(*) FROM FASYS"}).code, 0);
}

// The sql command reads a company's tables for MASTER and the service user only, and
// shows a money aggregate as money.
TEST_F(CliTest, SqlNeedsTheLoginOfABuiltInAccount) {
  ASSERT_EQ(cli({"company", "create", "FY", "--name", "FY Co", "--fy-start", "2010-07-01"}).code,
            0);
  ASSERT_EQ(cli({"user", "add", "ANN", "-c", "FY", "-p", "9468", "-P", "201001", "--user-password",
                 "secret"})
                .code,
            0);
  const std::string select = "SELECT COUNT(*) AS N FROM FASYS";
  // Without -p the login fails and nothing is read.
  EXPECT_EQ(cli({"sql", "-c", "FY", select}).code, 1);  // no password
  EXPECT_EQ(cli({"sql", "-c", "FY", "-p", "wrong", select}).code, 1);
  // ANN has a valid login but is not a built-in account, so the refusal carries its own message
  // rather than a login error.
  auto r = cli({"sql", "-c", "FY", "-u", "ANN", "-p", "secret", select});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "The sql command is for MASTER and the service user only.\n");
  // The service user's own login is accepted, and the count is 1, the single system row of a new
  // company.
  r = cli({"--format", "csv", "sql", "-c", "FY", "-u", "GLIMBERT", "-p", "7342wqmz65", select});
  EXPECT_EQ(r.out, "N\n1\n") << r.err;

  // SUM and MAX over the money column keep its four decimals while COUNT stays a whole number; the
  // heading line is dropped by taking the text after the first newline.
  r = cli({"--format", "csv", "sql", "-c", "FY", "-p", "9468",
           "SELECT SUM(RESIDUAL) AS S, MAX(F.RESIDUAL), COUNT(*) AS N FROM \"FASYS.ADT\" F"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "1.0000,1.0000,1\n");

  // The password column stays unreadable even for MASTER, and the refusal names the field as
  // TABLE.FIELD.
  r = cli({"sql", "-c", "FY", "-p", "9468", "SELECT \"ID\", PASSWORD FROM \"PASS.ADT\" P"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "The field PASS.PASSWORD cannot be read here.\n");
}

// What the system creates is its owner's alone, and a company code never names a folder
// outside the installation.
TEST_F(CliTest, FilesAreTheOwnersAndCodesStayInsideTheInstallation) {
  namespace fs = std::filesystem;
  ASSERT_EQ(cli({"company", "create", "FY", "--name", "FY Co", "--fy-start", "2010-07-01"}).code,
            0);
  const fs::path inst = home / "inst";
  // Keeps only the permission bits, so a file readable and writable by its owner alone compares
  // equal to owner_read | owner_write.
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  // Files must be owner read and write only, while folders are compared against owner_all.
  const auto file = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(mode(inst / "ORVEX.ini"), file);
  EXPECT_EQ(mode(inst / "COMPANY"), fs::perms::owner_all);
  EXPECT_EQ(mode(inst / "COMPANY" / "FY"), fs::perms::owner_all);
  // Every regular file in the company folder, and every .db file anywhere under the installation,
  // must carry the file permissions.
  for (const auto& entry : fs::directory_iterator(inst / "COMPANY" / "FY"))
    if (entry.is_regular_file()) {
      EXPECT_EQ(mode(entry.path()), file) << entry.path();
    }
  for (const auto& entry : fs::recursive_directory_iterator(inst))
    if (entry.path().extension() == ".db") {
      EXPECT_EQ(mode(entry.path()), file) << entry.path();
    }

  // A company database copied outside the installation is not reached through its code.
  fs::create_directories(home / "OUTSIDE");
  fs::copy(inst / "COMPANY" / "FY", home / "OUTSIDE" / "FY");
  // Each code either climbs out of the company folder or leads back into it; all three must be
  // refused as invalid codes rather than resolved as paths, even though a copy of the company sits
  // where the first one points.
  for (const std::string code : {"../../OUTSIDE/FY", "../FY", "FY/.."}) {
    auto r = cli({"sql", "-c", code, "-p", "9468", "SELECT COUNT(*) FROM FASYS"});
    EXPECT_EQ(r.code, 1) << code;
    EXPECT_NE(r.err.find("Invalid company code"), std::string::npos) << r.err;
  }
}

// Exit 2 is for usage: no command at all, a missing required --name, an unknown output format; the
// last line shows that listing an empty installation is not an error.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(cli({}).code, 2);
  EXPECT_EQ(cli({"company", "create", "X"}).code, 2);  // --name missing
  EXPECT_EQ(cli({"--format", "xml", "company", "list"}).code, 2);
  EXPECT_EQ(cli({"company", "list"}).code, 0);
}

}  // namespace
}  // namespace asset8
