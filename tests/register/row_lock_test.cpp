// An asset being edited is locked: no other workstation, and no second edit on the same
// one, may edit it until the edit goes away.
#include "core/text.h"
#include "register/register_fixture.h"
#include "register/texts.h"

namespace asset8::reg::testing {
namespace {

const std::string kInUse(texts::kRecordInUse);

// A second workstation on the company, MASTER in the same period.
struct Workstation {
  std::unique_ptr<app::Catalogue> catalogue;
  app::CompanyConnection connection;
  std::unique_ptr<app::Session> session;
  ScriptedPrompter prompter;
  std::unique_ptr<AssetRegister> reg;
};

class RowLockTest : public RegisterTest {
 protected:
  std::unique_ptr<Workstation> other() {
    auto w = std::make_unique<Workstation>();
    w->catalogue = workstation();
    w->connection = w->catalogue->openCompany("ACME");
    w->session = std::make_unique<app::Session>(*w->connection.store, "ACME");
    w->session->setUser({"MASTER", app::UserKind::Master});
    w->session->setPeriod("201012");
    w->reg = std::make_unique<AssetRegister>(*w->session, w->prompter);
    return w;
  }
};

TEST_P(RowLockTest, AnAssetBeingEditedIsRefusedToEveryoneElseUntilTheEditGoes) {
  addSly("FA1");
  addSly("FA2");
  auto b = other();
  const AssetKey fa1 = AssetKey::live("FA1");
  {
    AssetEdit a = reg->startEdit(fa1);
    EXPECT_EQ(refusal([&] { b->reg->startEdit(fa1); }), kInUse);
    EXPECT_EQ(refusal([&] { reg->startEdit(fa1); }), kInUse);  // a second edit here too
    EXPECT_EQ(refusal([&] { b->reg->startEdit(AssetKey::live("FA2")); }), "");
    EXPECT_EQ(refusal([&] { b->reg->startNew(); }), "");

    // The lock goes with the edit, and a save leaves the asset in edit.
    AssetEdit kept = std::move(a);
    reg->set(kept, "ASSET_NAME", "Lathe");
    reg->save(kept);
    EXPECT_EQ(refusal([&] { b->reg->startEdit(fa1); }), kInUse);
  }
  AssetEdit e = b->reg->startEdit(fa1);
  EXPECT_EQ(text::trim(e.row.str("ASSET_NAME")), "Lathe");
}

TEST_P(RowLockTest, AnAssetBeingEditedCannotBeRemoved) {
  addSly("FA1");
  auto b = other();
  const AssetKey fa1 = AssetKey::live("FA1");
  {
    AssetEdit a = reg->startEdit(fa1);
    b->prompter.answers = {true};
    EXPECT_EQ(refusal([&] { b->reg->remove(fa1); }), kInUse);
    EXPECT_EQ(rows("ASSET", {db::eq("ASSET_NO", "FA1")}), 1);
  }
  b->prompter.answers = {true};
  EXPECT_TRUE(b->reg->remove(fa1));
  EXPECT_EQ(rows("ASSET", {db::eq("ASSET_NO", "FA1")}), 0);
}

// An asset saved inside a longer transaction is not let go before the transaction is
// committed: the next edit must start from what was written.
TEST_P(RowLockTest, AnAssetSavedInATransactionStaysLockedUntilItIsCommitted) {
  addSly("FA1");
  auto b = other();
  const AssetKey fa1 = AssetKey::live("FA1");
  {
    db::Transaction tx(*b->connection.store);
    {
      AssetEdit e = b->reg->startEdit(fa1);
      b->reg->set(e, "ASSET_NAME", "Drill");
      b->reg->save(e);
    }
    EXPECT_EQ(refusal([&] { reg->startEdit(fa1); }), kInUse);
    tx.commit();
  }
  AssetEdit e = reg->startEdit(fa1);
  EXPECT_EQ(text::trim(e.row.str("ASSET_NAME")), "Drill");
}

ASSET8_ON_BOTH_BACKENDS(RowLockTest);

}  // namespace
}  // namespace asset8::reg::testing
