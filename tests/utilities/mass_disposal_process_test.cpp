// asset8-cli dispose-mass as a process of its own: a run to the end, and a run killed in
// the middle, which leaves each asset whole in both companies, and which the same command
// completes when it is run again.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <set>

#include "runs/runs_fixture.h"
#include "support/cli_process.h"
#include "support/run.h"

namespace asset8::utilities {
namespace {

class MassDisposalProcessTest : public runs::testing::RunsTest {
 protected:
  void SetUp() override {
    RunsTest::SetUp();
    if (IsSkipped()) return;
    catalogue().createCompany("DEST", "Destination", {Date::fromYmd(2010, 1, 1), {}});
  }

  // Assets FA000 ... with the same schedule: 60 months from 201001.
  std::vector<std::string> addAssets(int count) {
    std::vector<std::string> numbers;
    for (int i = 0; i < count; ++i) {
      const std::string no = "FA" +
                             std::string(i < 10    ? "00"
                                         : i < 100 ? "0"
                                                   : "") +
                             std::to_string(i);
      EXPECT_TRUE(add(no, "SLM", 60, 6000 + i, "201001").scheduled);
      numbers.push_back(no);
    }
    return numbers;
  }

  std::filesystem::path listOf(const std::vector<std::string>& numbers) {
    const auto file = home() / "list.csv";
    std::ofstream out(file);
    out << "Company_code,Asset_No\n";
    for (const auto& no : numbers) out << "DEST," << no << "\n";
    return file;
  }

  std::vector<std::string> command(const std::filesystem::path& list) {
    return {"--home",       home().string(), "dispose-mass", list.string(), "-c",    "ACME",
            "-u",           "MASTER",        "-p",           "9468",        "--to",  "DEST",
            "--date",       "2010-10-15",    "-P",           "201010",      "--yes", "--out-dir",
            home().string()};
  }

  // How far each asset got: in the open company (live or disposed, with every row of
  // either state) and in the destination (absent, or present with its rows).
  struct State {
    bool disposed = false;
    bool created = false;
  };
  State stateOf(db::Store& dest, const std::string& no) {
    State s;
    const auto live =
        store().count("ASSET", {db::eq("ASSET_NO", no), db::eq("DISPOSE_DATE", Date::zero())});
    const auto gone = store().count("ASSET", {db::eq("ASSET_NO", no), db::eq("ASSET_FLAG", "D")});
    const auto disposal = store().count("DISPOSAL", {db::eq("ASSET_CODE", no)});
    const auto deprUnderKey =
        store().count("DEPR", {db::eq("ASSET_CODE", no), db::eq("DISPOSE_PERIOD", "201010")});
    EXPECT_EQ(live + gone, 1) << no;
    s.disposed = gone == 1;
    EXPECT_EQ(disposal, s.disposed ? 1 : 0) << no;
    EXPECT_EQ(deprUnderKey, s.disposed ? 12 : 0) << no;

    const auto made = dest.count("ASSET", {db::eq("ASSET_NO", no)});
    const auto depr = dest.count("DEPR", {db::eq("ASSET_CODE", no)});
    const auto split = dest.count("COSTCTR", {db::eq("ASSET_CODE", no)});
    const auto moves = dest.count("TRANSFER", {db::eq("ASSETS_CODE", no)});
    s.created = made == 1;
    EXPECT_EQ(depr, s.created ? 12 : 0) << no;
    EXPECT_EQ(split, s.created ? 12 : 0) << no;
    EXPECT_EQ(moves, s.created ? 1 : 0) << no;
    // The destination never holds what the open company has not disposed of.
    EXPECT_TRUE(s.disposed || !s.created) << no;
    return s;
  }
};

TEST_P(MassDisposalProcessTest, KilledInTheMiddleThenRunAgain) {
  const auto numbers = addAssets(240);
  const auto list = listOf(numbers);

  std::mt19937 rng(std::random_device{}());
  const int killAt = std::uniform_int_distribution<int>(5, 200)(rng);
  {
    asset8::testing::CliProcess run(command(list));
    const bool reached = run.waitUntil([&](const std::string& out) {
      int seen = 0;
      for (auto at = out.find("Disposing Asset No: "); at != std::string::npos;
           at = out.find("Disposing Asset No: ", at + 1))
        ++seen;
      return seen >= killAt;
    });
    ASSERT_TRUE(reached) << run.output();
    run.signal(SIGKILL);
    run.finish();
  }

  auto dest = catalogue().openCompany("DEST");
  int disposed = 0;
  for (const auto& no : numbers) disposed += stateOf(*dest.store, no).disposed;
  EXPECT_LT(disposed, static_cast<int>(numbers.size())) << "killed at " << killAt;

  const auto again = asset8::testing::runCli(command(list), home());
  ASSERT_EQ(again.code, 0) << again.err;
  for (const auto& no : numbers) {
    const State s = stateOf(*dest.store, no);
    EXPECT_TRUE(s.disposed && s.created) << no;
  }
  std::ifstream items(home() / "ASSETITEM_DEST.csv");
  int lines = 0;
  for (std::string line; std::getline(items, line);) ++lines;
  EXPECT_EQ(lines, static_cast<int>(numbers.size()) + 1);
}

ASSET8_ON_BOTH_BACKENDS(MassDisposalProcessTest);

}  // namespace
}  // namespace asset8::utilities
