// End-to-end: the demo company made from the command line, once.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

TEST(DemoCli, TheDemoCompanyIsMadeOnceAndRefusedAfter) {
  testing::TempDir home;
  // A lambda does what a fixture would: it prepends --home and runs the program inside the
  // temporary folder.
  auto cli = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  };
  // The first demo run creates company DEMO and reports what it made.
  const auto made = cli({"company", "demo"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("Company DEMO created with"), std::string::npos) << made.out;

  const auto list = cli({"--format", "csv", "company", "list"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("DEMO,Demo Trading Pte Ltd,"), std::string::npos) << list.out;
  // The disposals are in its register.
  const auto counted = cli({"--format", "csv", "sql", "-c", "DEMO", "-p", "9468",
                            "SELECT COUNT(*) FROM \"ASSET.ADT\" ASSET WHERE ASSET_FLAG = 'D'"});
  // The csv heading "COUNT(*)\n" is nine characters, so the count starts at offset 9; more than
  // one disposed asset must be present.
  ASSERT_EQ(counted.code, 0) << counted.err;
  EXPECT_EQ(counted.out.substr(0, 9), "COUNT(*)\n");
  EXPECT_GT(std::stoi(counted.out.substr(9)), 1) << counted.out;

  // A second demo is refused as a duplicate even under another name, and the listing still shows
  // the first company's name.
  const auto again = cli({"company", "demo", "--name", "Another Demo"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("Company already exist"), std::string::npos) << again.err;
  const auto after = cli({"--format", "csv", "company", "list"});
  EXPECT_NE(after.out.find("DEMO,Demo Trading Pte Ltd,"), std::string::npos) << after.out;
}

}  // namespace
}  // namespace asset8
