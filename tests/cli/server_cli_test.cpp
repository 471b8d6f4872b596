// End-to-end: the command line on an installation whose companies live on the database
// server (ORVEX.ini CONNTYPE=2 with a [SERVER] section), against the test server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// The key=value pairs of the test server's connection string, as scripts/pg-test-server
// writes it.
std::map<std::string, std::string> serverParts(const std::string& info) {
  std::map<std::string, std::string> parts;
  size_t i = 0;
  while (i < info.size()) {
    while (i < info.size() && info[i] == ' ') ++i;
    const size_t eq = info.find('=', i);
    if (eq == std::string::npos) break;
    const std::string key = info.substr(i, eq - i);
    i = eq + 1;
    std::string value;
    if (i < info.size() && info[i] == '\'') {
      for (++i; i < info.size() && info[i] != '\''; ++i) value += info[i];
      ++i;
    } else {
      for (; i < info.size() && info[i] != ' '; ++i) value += info[i];
    }
    parts[key] = value;
  }
  return parts;
}

class ServerCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("ASSET8_TEST_PG");
    if (!server || !*server) GTEST_SKIP() << "ASSET8_TEST_PG names no test server";
    auto p = serverParts(server);
    std::filesystem::create_directories(home / "inst");
    std::ofstream(home / "inst" / "ORVEX.ini")
        << "[SETTING]\nCONNTYPE=2\n[SERVER]\nHOST=" << p["host"] << "\nPORT=" << p["port"]
        << "\nDATABASE=" << p["dbname"] << "\nUSER=" << p["user"] << "\n";
    // The catalogue of the test database is shared by every test of the run that uses
    // it: a code of this process's own keeps the tests apart.
    code = "S" + std::to_string(getpid() % 10000000);
  }

  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  }

  testing::TempDir home;
  std::string code;
};

TEST_F(ServerCliTest, CompanyLifeCyclePeriodsAndSqlOnTheServer) {
  auto r = cli({"company", "create", code, "--name", "Server Co", "--fy-start", "2010-07-01",
                "--fy-end", "2011-06-30"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Create Company completed ! \n");
  // Nothing of the company lies in the installation folder.
  EXPECT_FALSE(std::filesystem::exists(home / "inst" / "COMPANY" / code));
  r = cli({"company", "create", code, "--name", "Again"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Company already exist\n");

  r = cli({"--format", "csv", "company", "list"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\n" + code + ",Server Co,0\n"), std::string::npos) << r.out;

  r = cli({"--format", "csv", "period", "list", "-c", code, "--year", "2010"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("PERIOD,START_DATE,MID_DATE,END_DATE\n201001,2010-07-01,2010-07-15,"
                       "2010-07-31\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("201012,2011-06-01,2011-06-15,2011-06-30\n"), std::string::npos);

  r = cli({"--format", "csv", "sql", "-c", code, "-p", "9468",
           "SELECT \"COMPANY\", \"YEAR\", RESIDUAL FROM \"FASYS.ADT\" FASYS"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "COMPANY,YEAR,RESIDUAL\nServer Co,2010,1.0000\n");
  // The sql command's connection is read-only on the server too.
  r = cli({"sql", "-c", code, "-p", "9468",
           "WITH X AS (DELETE FROM \"FASYS.ADT\" RETURNING 1) SELECT * FROM X"});
  EXPECT_EQ(r.code, 1);
  r = cli({"--format", "csv", "sql", "-c", code, "-p", "9468",
           "SELECT COUNT(*) AS N FROM \"FASYS.ADT\" F"});
  EXPECT_EQ(r.out, "N\n1\n");

  r = cli({"company", "delete", code, "--master", "wrong", "--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Sorry You don't have the right to delete !\n");
  r = cli({"company", "delete", code, "--master", "9468", "--yes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Company " + code + " deleted.\n");
  r = cli({"--format", "csv", "company", "list"});
  EXPECT_EQ(r.out.find("\n" + code + ","), std::string::npos) << r.out;
  EXPECT_EQ(cli({"period", "list", "-c", code}).code, 3);  // no company to open
}

}  // namespace
}  // namespace asset8
