/*
 * Checks that a charge keyed by hand replaces one month's depreciation and moves the asset's
 * stored yearly and current figures. It is refused while the asset is held by an edit, for a
 * period without a charge and for a view-only user. The year's FASYS lock flag decides
 * monthlyChargesLocked.
 */
#include "register/edit_lock.h"
#include "register/texts.h"
#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

using ChargesTest = RegisterTest;

TEST_P(ChargesTest, AChargeKeyedByHandMovesTheStoredValuation) {
  addSly("FA0001");  // 100.00 a month from 201004
  EXPECT_FALSE(reg->monthlyChargesLocked());
  const Money yearlyBefore = asset("FA0001").money("_YEARLYDEP");
  reg->setCharge(AssetKey::live("FA0001"), "201012", M(250));
  EXPECT_EQ(charges("FA0001", "2010")[11], "250.00");
  // 250 replaces December's 100, so the yearly figure rises by 150.
  EXPECT_EQ(asset("FA0001").money("_YEARLYDEP"), yearlyBefore + M(150));
  EXPECT_EQ(asset("FA0001").money("_CURRDEP"), M(250));

  // Not while somebody edits the asset, not for a period without a charge, not for a
  // view-only user.
  {
    AssetEdit held = reg->startEdit(AssetKey::live("FA0001"));
    EXPECT_EQ(refusal([&] { reg->setCharge(AssetKey::live("FA0001"), "201011", M(1)); }),
              texts::kRecordInUse);
  }
  EXPECT_EQ(refusal([&] { reg->setCharge(AssetKey::live("FA0001"), "201101", M(1)); }),
            "No depreciation for period 201101");
  asClerk("T");
  EXPECT_EQ(refusal([&] { reg->setCharge(AssetKey::live("FA0001"), "201011", M(1)); }),
            app::kViewDataOnly);
  EXPECT_EQ(charges("FA0001", "2010")[10], "100.00");

  auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}});
  fasys->set("IS_MTH_DEP_LOCK", "T");
  store().update(*fasys);
  // The lock is only seen once the session rereads FASYS.
  session->refreshFasys();
  EXPECT_TRUE(reg->monthlyChargesLocked());
}

ASSET8_ON_BOTH_BACKENDS(ChargesTest);

}  // namespace
}  // namespace asset8::reg::testing
