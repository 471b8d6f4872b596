// Several workstations on one company at once: users saving assets through the register
// while a recalculation and the current-values run go over the whole register. Bounded by
// a number of edits and runs, not by time.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runs/current_values.h"
#include "runs/recalculation.h"
#include "runs_fixture.h"

namespace asset8::runs::testing {
namespace {

using Figures = std::array<Money, 3>;  // _NETTBV, _ACCYTDDEP, _YTDDEP

Figures storedFigures(const db::Record& asset) {
  return {asset.money("_NETTBV"), asset.money("_ACCYTDDEP"), asset.money("_YTDDEP")};
}

class SilentProgress final : public Progress {
 public:
  void start(long, std::string_view) override {}
  bool step(std::string_view) override { return true; }
  void finish() override {}
};

// One workstation: its own catalogue, connection, session and register.
struct Workstation {
  explicit Workstation(std::unique_ptr<app::Catalogue> c)
      : catalogue(std::move(c)), session(catalogue->openCompany("ACME")) {
    session.setUser({"MASTER", app::UserKind::Master});
    session.setPeriod("201012");
  }
  std::unique_ptr<app::Catalogue> catalogue;
  app::Session session;
  ScriptedPrompter prompter;
  SilentProgress progress;
};

class WorkstationsTest : public RunsTest {
 protected:
  // What reached a user, other than the refusal of an asset someone else is editing.
  void heard(const std::string& what) {
    const std::lock_guard<std::mutex> guard(mutex_);
    messages_.push_back(what);
  }
  std::vector<std::string> messages_;
  std::mutex mutex_;
};

TEST_P(WorkstationsTest, EditsRecalculationAndCurrentValuesTogetherStayConsistent) {
  constexpr int kAssets = 60;
  constexpr int kEditors = 3;
  constexpr int kRecalculations = 3;
  // The editors and the current-values run go on while the recalculations last, up to
  // these counts.
  constexpr int kMaxEditsEach = 200;
  constexpr int kMaxCurrentValues = 100;
  auto number = [](int i) { return "W" + std::to_string(100 + i); };
  for (int i = 0; i < kAssets; ++i) add(number(i), "SLM", 60, 12000 + 100 * i, "201001");

  std::vector<std::unique_ptr<Workstation>> stations;
  for (int i = 0; i < kEditors + 2; ++i)
    stations.push_back(std::make_unique<Workstation>(workstation()));

  const std::string busy = "Record is being edited by another user.";
  std::atomic<bool> recalculating = true;
  std::atomic<int> saved = 0;
  std::atomic<int> currentValues = 0;
  std::vector<std::thread> threads;
  for (int w = 0; w < kEditors; ++w) {
    threads.emplace_back([&, w] {
      Workstation& ws = *stations[static_cast<size_t>(w)];
      reg::AssetRegister reg(ws.session, ws.prompter);
      for (int k = 0; k < kMaxEditsEach && recalculating; ++k) {
        const std::string no = number((w * 17 + k * 7) % kAssets);
        try {
          reg::AssetEdit e = reg.startEdit(key(no));
          reg.set(e, "PURCHASE_COST", e.row.money("PURCHASE_COST") + M(500));
          // The accumulation is rebuilt only when asked; the working year is enough here.
          e.recalculate = false;
          reg.save(e);
          ++saved;
        } catch (const std::exception& ex) {
          if (ex.what() != busy) heard(no + ": " + ex.what());
        }
      }
    });
  }
  threads.emplace_back([&] {
    Workstation& ws = *stations[kEditors];
    for (int k = 0; k < kRecalculations; ++k) {
      try {
        const RecalculationResult r = runRecalculation(ws.session, ws.prompter, ws.progress, {});
        for (const FailedAsset& f : r.failed)
          if (f.message != busy) heard("recalculation " + f.key.assetNo + ": " + f.message);
      } catch (const std::exception& ex) {
        heard(std::string("recalculation: ") + ex.what());
      }
    }
    recalculating = false;
  });
  threads.emplace_back([&] {
    Workstation& ws = *stations[kEditors + 1];
    for (int k = 0; k < kMaxCurrentValues && recalculating; ++k) {
      try {
        if (runCurrentValues(ws.session, ws.prompter, ws.progress).ran) ++currentValues;
      } catch (const std::exception& ex) {
        heard(std::string("current values: ") + ex.what());
      }
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  EXPECT_GT(saved, 0);
  EXPECT_GT(currentValues, 0);

  // Every asset's stored figures are those of its rows as they stand: the snapshot of its
  // last save, or the current values worked out from them, never figures of rows since
  // replaced.
  std::map<std::string, Figures> stored;
  std::map<std::string, Figures> bySave;
  for (int i = 0; i < kAssets; ++i) {
    const db::Record a = asset(number(i));
    stored[number(i)] = storedFigures(a);
    const reg::Valuation v = assets->valuation(a);
    bySave[number(i)] = {v.NettBV, v.AccYTDdep, v.YTDDep};
  }
  SilentProgress quiet;
  ASSERT_TRUE(runCurrentValues(*session, prompter, quiet).ran);
  for (int i = 0; i < kAssets; ++i) {
    const std::string no = number(i);
    const Figures fresh = storedFigures(asset(no));
    EXPECT_TRUE(stored[no] == fresh || stored[no] == bySave[no])
        << no << " holds " << stored[no][0].toString(2) << " / " << stored[no][1].toString(2)
        << " / " << stored[no][2].toString(2) << ", its rows give " << fresh[0].toString(2) << " / "
        << fresh[1].toString(2) << " / " << fresh[2].toString(2);
  }
}

ASSET8_ON_BOTH_BACKENDS(WorkstationsTest);

}  // namespace
}  // namespace asset8::runs::testing
