// Several workstations on one company: each a process of its own running asset8-cli,
// held inside the company at a question of the command until the test answers it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "app/catalogue.h"
#include "core/error.h"
#include "support/cli_process.h"
#include "support/company_fixture.h"
#include "support/run.h"

namespace asset8::app {
namespace {

namespace fs = std::filesystem;

class WorkstationsTest : public testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(testing::cliProgram())) GTEST_SKIP() << "asset8-cli is not built";
    catalogue().createCompany("ACME", "Acme Pte Ltd", {});
    for (const char* id : {"ANN", "BOB"}) {
      const auto added = cli({"user", "add", id, "-c", "ACME", "-p", "9468", "--user-password",
                              std::string("pw") + id});
      ASSERT_EQ(added.code, 0) << added.err;
    }
  }

  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home().string()});
    return testing::runCli(args, home());
  }

  // A workstation logged in as the user, stopped at the question of clearing the audit
  // trail: inside the company until it is answered.
  std::unique_ptr<testing::CliProcess> inside(const std::string& id) {
    auto p = std::make_unique<testing::CliProcess>(std::vector<std::string>{
        "--home", home().string(), "audit", "clear", "-c", "ACME", "-u", id, "-p", "pw" + id});
    EXPECT_TRUE(p->waitFor("Clear Audit record ?")) << p->output();
    return p;
  }

  std::int64_t openLogins() { return catalogue().find("ACME")->openLogins; }
  std::string lockOf(const std::string& id) {
    auto conn = catalogue().openCompany("ACME");
    return conn.store->seek("PASS", "PRIMARY", {db::Value(id)})->str("LOCK");
  }
};
ASSET8_ON_BOTH_BACKENDS(WorkstationsTest);

TEST_P(WorkstationsTest, OneLoginPerUserAcrossWorkstationsAndLeaversCountDown) {
  auto ann = inside("ANN");
  auto bob = inside("BOB");
  EXPECT_EQ(openLogins(), 2);
  EXPECT_EQ(lockOf("ANN"), "T");

  // A third workstation with an ID that is already inside is turned away, and leaves
  // the count as it was.
  const auto again = cli({"login", "-c", "ACME", "-u", "ANN", "-p", "pwANN"});
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.err, "User already logged in!\n");
  EXPECT_EQ(openLogins(), 2);

  // Both leave at the same moment.
  ann->answer("n");
  bob->answer("n");
  EXPECT_EQ(ann->finish(), 0) << ann->output();
  EXPECT_EQ(bob->finish(), 0) << bob->output();
  EXPECT_EQ(openLogins(), 0);
  EXPECT_EQ(lockOf("ANN"), "");
  EXPECT_EQ(lockOf("BOB"), "");

  const auto later = cli({"login", "-c", "ACME", "-u", "ANN", "-p", "pwANN"});
  EXPECT_EQ(later.code, 0) << later.err;
}

// A workstation killed outright keeps its login to the grave and no further: the next
// login of the ID takes its place over. One stopped by Ctrl-C or SIGTERM leaves the
// company the ordinary way before it ends.
TEST_P(WorkstationsTest, KilledOrStoppedWorkstationsDoNotLockTheirUsersOut) {
  auto ann = inside("ANN");
  ann->signal(SIGKILL);
  EXPECT_EQ(ann->finish(), -1);
  EXPECT_EQ(openLogins(), 1);
  EXPECT_EQ(lockOf("ANN"), "T");
  const auto back = cli({"login", "-c", "ACME", "-u", "ANN", "-p", "pwANN"});
  EXPECT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(openLogins(), 0);
  EXPECT_EQ(lockOf("ANN"), "");

  for (const int sig : {SIGINT, SIGTERM}) {
    auto bob = inside("BOB");
    EXPECT_EQ(openLogins(), 1);
    bob->signal(sig);
    EXPECT_EQ(bob->finish(), 128 + sig) << bob->output();
    EXPECT_EQ(openLogins(), 0) << sig;
    EXPECT_EQ(lockOf("BOB"), "") << sig;
  }
}

// Two workstations that log in with one ID at the same moment: only one of them can hold
// the user's row, so exactly one gets in, whichever it is.
TEST_P(WorkstationsTest, SimultaneousLoginsWithOneIdLetExactlyOneIn) {
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<testing::CliProcess>> pair;
    for (int i = 0; i < 2; ++i)
      pair.push_back(std::make_unique<testing::CliProcess>(std::vector<std::string>{
          "--home", home().string(), "audit", "clear", "-c", "ACME", "-u", "ANN", "-p", "pwANN"}));
    // Neither is answered before both have either got in or been turned away.
    std::vector<bool> in;
    for (auto& p : pair) in.push_back(p->waitFor("Clear Audit record ?"));
    EXPECT_EQ(std::count(in.begin(), in.end(), true), 1) << "round " << round;
    for (size_t i = 0; i < pair.size(); ++i) {
      if (in[i]) {
        pair[i]->answer("n");
        EXPECT_EQ(pair[i]->finish(), 0) << pair[i]->output();
      } else {
        EXPECT_EQ(pair[i]->finish(), 1);
        EXPECT_NE(pair[i]->output().find("User already logged in!"), std::string::npos)
            << pair[i]->output();
      }
    }
    EXPECT_EQ(openLogins(), 0);
  }
}

// The current-values run holds EMP_LVTX for itself: a second workstation cannot have it
// until the first lets it go.
TEST_P(WorkstationsTest, TheCurrentValuesRunLockIsOneWorkstationsAtATime) {
  auto first = workstation();
  auto second = workstation();
  auto a = first->openCompany("ACME");
  auto b = second->openCompany("ACME");
  {
    auto held = a.store->lockExclusive("EMP_LVTX");
    EXPECT_THROW(b.store->lockExclusive("EMP_LVTX"), StoreError);
  }
  auto heldByB = b.store->lockExclusive("EMP_LVTX");
  EXPECT_THROW(a.store->lockExclusive("EMP_LVTX"), StoreError);
}

}  // namespace
}  // namespace asset8::app
