// A run meets an asset that another workstation is editing: the asset is listed as
// failed and the run goes on with the others.
#include <gtest/gtest.h>

#include "runs/recalculation.h"
#include "runs_fixture.h"

namespace asset8::runs::testing {
namespace {

class LockedAssetTest : public RunsTest {};

TEST_P(LockedAssetTest, RecalculationListsAnAssetEditedElsewhereAndRecomputesTheRest) {
  for (const char* no : {"FA1", "FA2", "FA3"}) addSly(no);
  // The schedules go, so that what the run posts again shows which assets it did.
  store().removeWhere("DEPR", {});

  auto otherCatalogue = workstation();
  app::Session other(otherCatalogue->openCompany("ACME"));
  other.setUser({"MASTER", app::UserKind::Master});
  other.setPeriod("201012");
  ScriptedPrompter otherPrompter;
  reg::AssetRegister otherAssets(other, otherPrompter);
  const reg::AssetEdit held = otherAssets.startEdit(key("FA2"));

  RecordingProgress progress;
  const RecalculationResult r = runRecalculation(*session, prompter, progress, {});
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].key, key("FA2"));
  EXPECT_EQ(r.failed[0].message, "Record is being edited by another user.");
  EXPECT_EQ(r.recalculated, 2);
  EXPECT_EQ(charges("FA1", "2010")[11], "100.00");
  EXPECT_EQ(charges("FA3", "2010")[11], "100.00");
  EXPECT_EQ(charges("FA2", "2010")[11], "-");
}

ASSET8_ON_BOTH_BACKENDS(LockedAssetTest);

}  // namespace
}  // namespace asset8::runs::testing
