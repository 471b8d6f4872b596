// The change of an asset's number: its rows follow, the rows of its earlier disposed parts
// stay, and a refused number changes nothing.
#include <gtest/gtest.h>

#include "engine/cascade.h"
#include "register/texts.h"
#include "register_fixture.h"
#include "setup/common.h"

namespace asset8::reg::testing {
namespace {

const Date kDisposed = Date::fromYmd(2010, 6, 30);

class RenameTest : public RegisterTest {
 protected:
  // FA0001 live with rows in every child table, an earlier disposed part of FA0001 with a
  // maintenance row of its own, and FA0002.
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped()) return;
    addSly("FA0001");
    addSly("FA0002");
    db::Record t = store().newRecord("REVTRANS");
    t.set("ASSET_NO", "FA0001");
    t.set("DISPOSE_DATE", Date::zero());
    t.set("ASSET_NO_SUB", "1");
    t.set("PERIOD", "201012");
    store().insert(t);
    db::Record m = reg->newMaintenance(AssetKey::live("FA0001"));
    AssetRegister::setMaintenanceDate(m, Date::fromYmd(2010, 5, 1));
    reg->saveMaintenance(m);

    db::Record part = asset("FA0001");
    part.setRowId(0);
    part.set("ID", db::Value());
    part.set("DISPOSE_DATE", kDisposed);
    part.set("DISPOSE_PERIOD", "201006");
    part.set("ASSET_FLAG", "D");
    store().insert(part);
    db::Record partRow = store().newRecord("MAINTAIN");
    partRow.set("ASSET_CODE", "FA0001");
    partRow.set("DISPOSE_DATE", kDisposed);
    partRow.set("DATE_MAINTAIN", Date::fromYmd(2010, 2, 1));
    store().insert(partRow);
  }

  // The rows of each child table under a number and disposal date.
  std::vector<std::int64_t> children(const std::string& no, Date disposeDate) {
    std::vector<std::int64_t> out;
    for (const engine::ChildTable* c : engine::kAssetChildTables)
      out.push_back(rows(std::string(c->table),
                         {db::eq(c->code, no), db::eq(c->date, db::Value(disposeDate))}));
    return out;
  }
};

TEST_P(RenameTest, TheLiveRecordAndEveryRowOfItTakeTheNewNumber) {
  const auto live = children("FA0001", Date::zero());
  // Every table but the disposal's own has rows to carry.
  for (size_t i = 0; i < live.size(); ++i) {
    const std::string_view table = engine::kAssetChildTables[i]->table;
    if (table != "DISPDEPR" && table != "DISPOSAL") {
      EXPECT_GT(live[i], 0) << table;
    }
  }
  const auto part = children("FA0001", kDisposed);
  const auto untouched = children("FA0002", Date::zero());

  prompter.answers = {true};
  const auto key = reg->rename(AssetKey::live("FA0001"), "  FA0009 ");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->assetNo, "FA0009");
  EXPECT_EQ(prompter.said.back(), texts::kRenameQuestion);
  EXPECT_TRUE(reg->find(AssetKey::live("FA0009")).has_value());
  EXPECT_FALSE(reg->find(AssetKey::live("FA0001")).has_value());
  EXPECT_EQ(children("FA0009", Date::zero()), live);
  EXPECT_EQ(children("FA0001", Date::zero()), std::vector<std::int64_t>(live.size(), 0));
  // The earlier disposed part keeps its number and its rows; other assets are not touched.
  EXPECT_TRUE(reg->find({"FA0001", kDisposed, "201006"}).has_value());
  EXPECT_EQ(children("FA0001", kDisposed), part);
  EXPECT_EQ(children("FA0002", Date::zero()), untouched);
  // Its figures read the same under the new number.
  EXPECT_EQ(charges("FA0009", "2010"), charges("FA0002", "2010"));
}

TEST_P(RenameTest, RefusedNumbersAndAnsweringNoChangeNothing) {
  const auto before = everything();
  const std::string tooLong(16, 'X');
  struct Case {
    const char* newNo;
    std::string refusal;
  };
  for (const Case& c : {Case{"FA0002", std::string(texts::kDuplicatedAssetCode)},
                        Case{"   ", std::string(texts::kAssetNoBlank)},
                        Case{tooLong.c_str(), setup::maxLengthText(15)}}) {
    prompter.said.clear();
    EXPECT_EQ(refusal([&] { reg->rename(AssetKey::live("FA0001"), c.newNo); }), c.refusal)
        << c.newNo;
    EXPECT_TRUE(prompter.said.empty()) << "refused before the question: " << c.newNo;
  }
  // The number of an earlier disposed part only, and an asset's own number.
  db::Record gone = asset("FA0002");
  gone.set("ASSET_NO", "FA0003");
  gone.set("DISPOSE_DATE", kDisposed);
  gone.set("DISPOSE_PERIOD", "201006");
  gone.setRowId(0);
  gone.set("ID", db::Value());
  store().insert(gone);
  const auto withGone = everything();
  EXPECT_EQ(refusal([&] { reg->rename(AssetKey::live("FA0001"), "FA0003"); }),
            texts::kDuplicatedAssetCode);
  EXPECT_FALSE(reg->rename(AssetKey::live("FA0001"), "FA0001  ").has_value());
  prompter.answers = {false};
  EXPECT_FALSE(reg->rename(AssetKey::live("FA0001"), "FA0009").has_value());
  EXPECT_EQ(everything(), withGone);
  store().remove(*reg->find({"FA0003", kDisposed, "201006"}));
  EXPECT_EQ(everything(), before);

  // A disposed record, live number or not.
  EXPECT_EQ(refusal([&] {
              reg->rename({"FA0001", kDisposed, "201006"}, "FA0009");
            }),
            texts::kDisposedRename);
  db::Record a = asset("FA0002");
  a.set("ASSET_FLAG", "D");
  store().update(a);
  EXPECT_EQ(refusal([&] { reg->rename(AssetKey::live("FA0002"), "FA0009"); }),
            texts::kDisposedRename);
  EXPECT_EQ(rows("ASSET", {db::eq("ASSET_NO", "FA0009")}), 0);
}

TEST_P(RenameTest, AuditedAndRefusedToViewOnlyUsers) {
  asClerk("T");
  EXPECT_EQ(refusal([&] { reg->rename(AssetKey::live("FA0001"), "FA0009"); }), app::kViewDataOnly);
  EXPECT_TRUE(reg->find(AssetKey::live("FA0001")).has_value());

  asClerk();
  const auto audit = rows("AUDITDET");
  prompter.answers = {true};
  ASSERT_TRUE(reg->rename(AssetKey::live("FA0001"), "FA0009").has_value());
  EXPECT_GT(rows("AUDITDET"), audit) << "the change is in the trail";
}

ASSET8_ON_BOTH_BACKENDS(RenameTest);

}  // namespace
}  // namespace asset8::reg::testing
