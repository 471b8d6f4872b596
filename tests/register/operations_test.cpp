// The register's operations around the save: new-asset defaults, field rules, rights,
// remove, copy, exchange rate, movements, maintenance, recalculation and photos.
#include <gtest/gtest.h>

#include <fstream>

#include "register/photos.h"
#include "register/texts.h"
#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

using Strings = std::vector<std::string>;

// A field of a record and the text it should hold.
struct FieldText {
  db::FieldName field;
  const char* text;
};
using FieldTexts = std::initializer_list<FieldText>;

// A progress that stops after a number of steps.
class StoppingProgress final : public Progress {
 public:
  explicit StoppingProgress(int steps) : left_(steps) {}
  void start(long, std::string_view) override {}
  // Post-decrement: StoppingProgress(1) returns true for the first step, because 1 > 0 with left_
  // becoming 0, and false for every step after that.
  bool step(std::string_view) override { return left_-- > 0; }
  void finish() override {}

 private:
  int left_;
};

class OperationsTest : public RegisterTest {
 protected:
  void rate(const std::string& currency, const std::string& p, double amount) {
    // YEAR is the first four characters of the period, so "201012" is stored under year "2010".
    db::Record r = store().newRecord("EX_RATE");
    r.set("CURRENCY_CODE", currency);
    r.set("YEAR", p.substr(0, 4));
    r.set("PERIOD", p);
    r.set("AMOUNT", M(amount));
    store().insert(r);
  }
  // Marks an asset disposed in place (the disposal itself is another screen's work).
  void markDisposed(const std::string& no) {
    // Updates the stored row directly rather than through the register, so no disposal rows or
    // audit entries are made.
    db::Record a = asset(no);
    a.set("ASSET_FLAG", "D");
    store().update(a);
  }
};

TEST_P(OperationsTest, NewAssetDefaults) {
  // The session's period is 201012, so this rate is the one a new asset picks up.
  rate("SGD", "201012", 1.25);
  AssetEdit e = reg->startNew();
  const db::Record& a = e.row;
  EXPECT_TRUE(e.inserting);
  EXPECT_TRUE(e.recalculate);
  EXPECT_TRUE(e.recalculateLocked);
  for (auto [field, value] : FieldTexts{{"ASSET_FLAG", "A"},
                                        {"START_REV_DEP", "000000"},
                                        {"SUB_GROUP", "NONE"},
                                        {"STD_METHOD", "SLM"},
                                        {"STD_ISPRORATE_FULL", "P"},
                                        {"STD_CURR", "SGD"},
                                        {"ALT_CURR", "SGD"},
                                        {"CA_METHOD", "L"},
                                        {"CA_LIFERATE", "L"}})
    EXPECT_EQ(a.str(field), value) << field;
  EXPECT_EQ(a.dbl("QUANTITY"), 1.0);
  EXPECT_EQ(a.dbl("DEP_FACTOR"), 60.0);
  EXPECT_EQ(a.money("CA_INITIAL_PERCENT"), M(10));
  EXPECT_EQ(a.money("CA_FACTOR"), M(10));
  EXPECT_EQ(a.money("EXCHANGE_RATE"), M(1.25));
  EXPECT_EQ(a.date("DISPOSE_DATE"), Date::zero());
  EXPECT_EQ(a.date("PURCHASE_DATE"), Date::today());
  // The purchase date sets the start period (option 1: the period of the date).
  reg->set(e, "PURCHASE_DATE", "2010-07-20");
  EXPECT_EQ(e.row.str("START_DEPR"), "201007");
  // The capital allowance start is period 01 of the purchase date's year, while START_DEPR keeps
  // the date's own month.
  EXPECT_EQ(e.row.str("CA_STARTALLW"), "201001");
  // Without a rate for the period the company's current rate is taken.
  period("201011");
  EXPECT_EQ(reg->startNew().row.money("EXCHANGE_RATE"), session->fasys().money("CURR_EXG_RATE"));
}

TEST_P(OperationsTest, FieldRules) {
  addSly("FA0001");
  markDisposed("FA0001");
  AssetEdit e = reg->startNew();
  // refusal() gives the message of the refused call, so equality checks the exact text shown to
  // the user.
  EXPECT_EQ(refusal([&] { reg->set(e, "ASSET_NO", "FA0001"); }), texts::kDuplicatedAssetCode)
      << "a disposed row holds the number too";
  // TOTAL_COST can't be keyed at all, so the call throws rather than giving a refusal message.
  EXPECT_THROW(reg->set(e, "TOTAL_COST", M(5)), std::invalid_argument);
  EXPECT_EQ(refusal([&] { reg->set(e, "STD_METHOD", "XYZ"); }),
            "STD_METHOD must be one of SLY, SLP, SLM, SLN, NC");
  EXPECT_THROW(reg->set(e, "PURCHASE_COST", "12,34.5x"), std::invalid_argument);

  // For a new asset SLN is replaced by SLY and the user is told why.
  reg->set(e, "STD_METHOD", "SLN");
  EXPECT_EQ(e.row.str("STD_METHOD"), "SLY");
  EXPECT_TRUE(prompter.saidText(texts::kNewAssetMethod));

  EXPECT_EQ(refusal([&] { reg->set(e, "START_REV_DEP", "200912"); }), texts::kRevaluePeriod);
  reg->set(e, "START_REV_DEP", "201005");
  // Clearing START_REV_DEP to 000000 lets the revaluation date fill it: 2010-08-03 gives 201008.
  reg->set(e, "START_REV_DEP", "000000");
  reg->set(e, "STD_REVALUE_DATE", "2010-08-03");
  EXPECT_EQ(e.row.str("START_REV_DEP"), "201008");

  reg->set(e, "PURCHASE_COST", M(900));
  // A maximum above the purchase cost is cut to the cost, 1000 down to 900, with a message; 800 is
  // kept as keyed.
  reg->set(e, "CA_MAX_AMT", M(1000));
  EXPECT_EQ(e.row.money("CA_MAX_AMT"), M(900));
  EXPECT_TRUE(prompter.saidText(texts::kMaxAmount));
  reg->set(e, "CA_MAX_AMT", M(800));
  EXPECT_EQ(e.row.money("CA_MAX_AMT"), M(800));

  // Method F zeroes the initial percent and then refuses any new value for it.
  reg->set(e, "CA_METHOD", "F");
  EXPECT_EQ(e.row.money("CA_INITIAL_PERCENT"), M(0));
  EXPECT_THROW(reg->set(e, "CA_INITIAL_PERCENT", M(5)), std::invalid_argument);

  // Cost and start period tick "Recalculate Accm.Depr ?" unless the method is SLN.
  reg->set(e, "ASSET_NO", "FA0002");
  reg->save(e);
  // Each case opens a fresh edit of the stored FA0002, so one case's recalculate flag never
  // carries into the next. STD_METHOD is set on the row directly, bypassing the field rules, so
  // SLN stays SLN.
  for (auto [field, value, method, ticks] :
       {std::tuple{"INSTALL_COST", db::Value(M(10)), "SLY", true},
        {"START_DEPR", db::Value("201005"), "SLY", true},
        {"RESIDUAL", db::Value(M(1)), "SLY", false},
        {"PURCHASE_COST", db::Value(M(950)), "SLN", false}}) {
    AssetEdit s = reg->startEdit(AssetKey::live("FA0002"));
    s.row.set("STD_METHOD", method);
    reg->set(s, field, value);
    EXPECT_EQ(s.recalculate, ticks) << field;
  }
  AssetEdit stored = reg->startEdit(AssetKey::live("FA0002"));
  // Once stored, the asset number and location are fixed in the edit.
  EXPECT_THROW(reg->set(stored, "ASSET_NO", "FA0003"), std::invalid_argument);
  EXPECT_THROW(reg->set(stored, "LOCATION", "HQ"), std::invalid_argument)
      << "a stored asset moves through movements";
}

TEST_P(OperationsTest, GroupAndCategoryDefaults) {
  for (auto [c, v] : {std::pair{"CAT", "COMP"}, {"LOC", "HQ"}, {"DEP", "IT"}, {"COS", "CC1"}})
    code(c, v);
  db::Record g = store().newRecord("GRPCODE");
  g.set("GROUP_CODE", "PCS");
  g.set("GROUP_DESC", "Computers");
  g.set("CATEGORY", "COMP");
  g.set("LOCATION", "HQ");
  g.set("DEPT", "IT");
  g.set("COST_CTR", "CC1");
  store().insert(g);
  db::Record catdef = store().newRecord("CATDEF");
  catdef.set("CATEGORY_CODE", "COMP");
  catdef.set("DEP_METHOD", "SLP");
  // 33.7 is stored here and read back as 33 after the category defaults apply.
  catdef.set("DEP_FACTOR", 33.7);
  catdef.set("DEP_BY", "F");
  store().insert(catdef);

  AssetEdit e = reg->startNew();
  // Declining the group question leaves CATEGORY empty, showing that nothing was copied from the
  // group.
  prompter.answers = {false};
  reg->set(e, "GROUP_CODE", "PCS");
  EXPECT_EQ(prompter.said.back(), texts::kUpdateGroupQuestion);
  EXPECT_EQ(e.row.str("CATEGORY"), "");
  prompter.answers = {true};
  reg->set(e, "GROUP_CODE", "PCS");
  for (auto [field, value] : FieldTexts{{"CATEGORY", "COMP"},
                                        {"LOCATION", "HQ"},
                                        {"DEPT", "IT"},
                                        {"COST_CTR", "CC1"},
                                        {"STD_METHOD", "SLP"},
                                        {"STD_ISPRORATE_FULL", "F"}})
    EXPECT_EQ(e.row.str(field), value) << field;
  EXPECT_EQ(e.row.dbl("DEP_FACTOR"), 33.0) << "the factor is taken as a whole number";

  // The category asks only when it has defaults.
  prompter.said.clear();
  // Moving the method off SLP makes an accepted category question visible as the change back to
  // SLP.
  reg->set(e, "STD_METHOD", "SLY");
  prompter.answers = {false};
  reg->set(e, "CATEGORY", "COMP");
  EXPECT_EQ(prompter.said, Strings{std::string(texts::kUpdateCategoryQuestion)});
  EXPECT_EQ(e.row.str("STD_METHOD"), "SLY");
  prompter.answers = {true};
  reg->set(e, "CATEGORY", "COMP");
  EXPECT_EQ(e.row.str("STD_METHOD"), "SLP");
  // LAND has a CODE row but no CATDEF row, so it brings no defaults and no question.
  code("CAT", "LAND");
  prompter.said.clear();
  reg->set(e, "CATEGORY", "LAND");
  EXPECT_TRUE(prompter.said.empty());

  // A group typed that is not in the list is made first.
  prompter.answers = {true};
  reg->set(e, "GROUP_CODE", "NEWGRP");
  EXPECT_EQ(rows("GRPCODE", {db::eq("GROUP_CODE", "NEWGRP")}), 1);
}

TEST_P(OperationsTest, CodesNotInTheListAndRights) {
  asClerk();
  // The clerk's OtherCodesSetup1 right has write "N", so an unlisted supplier is refused and no
  // CODE row is added.
  right("OtherCodesSetup1", "N");
  AssetEdit e = reg->startNew();
  EXPECT_EQ(refusal([&] { reg->set(e, "SUPPLIER", "ACME"); }), "Code Write Access Denied!");
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "SUP")}), 0);
  // The master may add unlisted codes: the supplier goes to CODE under SUP and the account goes to
  // GLCODE.
  session->setUser({"MASTER", app::UserKind::Master});
  reg->set(e, "SUPPLIER", "ACME");
  reg->set(e, "GL_ACCT", "1500-000");
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "SUP"), db::eq("CODE", "ACME")}), 1);
  EXPECT_EQ(rows("GLCODE", {db::eq("GLCODE", "1500-000")}), 1);

  // A tab without the write right keeps its fields; the others stay open.
  asClerk();
  // Without write on CurrencyConvert1, only that tab's fields are refused; an empty refusal for
  // ASSET_NAME means the set went through.
  right("CurrencyConvert1", "N");
  EXPECT_EQ(refusal([&] { reg->set(e, "STD_SUM_INSURED", M(5)); }), "ASSET Write Access Denied!");
  EXPECT_EQ(refusal([&] { reg->set(e, "ASSET_NAME", "x"); }), "");
  EXPECT_FALSE(reg->tabWritable(Tab::CurrencyConvert));
  EXPECT_TRUE(reg->tabWritable(Tab::QuickEntry));

  // View-only users change nothing; for the asset row an empty flag counts as view-only.
  for (const char* flag : {"T", ""}) {
    asClerk(flag);
    EXPECT_EQ(refusal([&] { reg->startNew(); }), app::kViewDataOnly) << flag;
    EXPECT_EQ(refusal([&] { reg->save(e); }), app::kViewDataOnly) << flag;
  }
  asClerk("T");
  EXPECT_FALSE(reg->tabWritable(Tab::QuickEntry));
}

TEST_P(OperationsTest, RemoveTakesTheRowsButTheRevaluationTransactions) {
  addSly("FA0001");
  addSly("FA0002");
  db::Record t = store().newRecord("REVTRANS");
  t.set("ASSET_NO", "FA0001");
  t.set("DISPOSE_DATE", Date::zero());
  t.set("ASSET_NO_SUB", "1");
  t.set("PERIOD", "201012");
  store().insert(t);
  // Gives FA0001 a MAINTAIN row, so the removal check below covers that table too.
  db::Record m = reg->newMaintenance(AssetKey::live("FA0001"));
  AssetRegister::setMaintenanceDate(m, Date::fromYmd(2010, 5, 1));
  reg->saveMaintenance(m);
  // Counts FA0002's rows in the same tables, to show that removing FA0001 leaves the other asset
  // untouched.
  const auto others = [&] {
    std::int64_t n = 0;
    for (const char* table : {"DEPR", "FAACCDEP", "COSTCTR"})
      n += rows(table, {db::eq("ASSET_CODE", "FA0002")});
    return n + rows("CAP_ALLW", {db::eq("ASSET_NO", "FA0002")}) +
           rows("TRANSFER", {db::eq("ASSETS_CODE", "FA0002")});
  };
  const std::int64_t before = others();

  prompter.answers = {false};
  EXPECT_FALSE(reg->remove(AssetKey::live("FA0001")));
  EXPECT_EQ(prompter.said.back(), texts::kDeleteQuestion);
  EXPECT_EQ(rows("ASSET"), 2);
  prompter.answers = {true};
  EXPECT_TRUE(reg->remove(AssetKey::live("FA0001")));
  EXPECT_EQ(rows("ASSET"), 1);
  for (const char* table : {"DEPR", "FAACCDEP", "COSTCTR", "MAINTAIN"})
    EXPECT_EQ(rows(table, {db::eq("ASSET_CODE", "FA0001")}), 0) << table;
  EXPECT_EQ(rows("CAP_ALLW", {db::eq("ASSET_NO", "FA0001")}), 0);
  EXPECT_EQ(rows("TRANSFER", {db::eq("ASSETS_CODE", "FA0001")}), 0);
  // The revaluation transaction inserted above survives the removal.
  EXPECT_EQ(rows("REVTRANS", {db::eq("ASSET_NO", "FA0001")}), 1);
  EXPECT_EQ(others(), before);

  markDisposed("FA0002");
  prompter.said.clear();
  // A disposed asset is refused before the delete question is asked.
  EXPECT_EQ(refusal([&] { reg->remove(AssetKey::live("FA0002")); }), texts::kDisposedRemove);
  EXPECT_TRUE(prompter.said.empty()) << "refused before the question";
}

TEST_P(OperationsTest, CopyFieldsKeepsTheNewKey) {
  addSly("FA0001");
  db::Record src = asset("FA0001");
  // The source is made disposed, so the copy can show that flag and disposal fields are reset
  // rather than copied.
  src.set("ASSET_NAME", "Press");
  src.set("ASSET_FLAG", "D");
  src.set("DISPOSE_PERIOD", "201011");
  src.set("DISPOSE_DATE", Date::fromYmd(2010, 11, 5));
  store().update(src);
  AssetEdit e = reg->startNew();
  reg->set(e, "ASSET_NO", "FA0002");
  reg->copyFields(e, "FA0001");
  EXPECT_EQ(e.row.str("ASSET_NO"), "FA0002");
  EXPECT_EQ(e.row.str("ASSET_NAME"), "Press");
  EXPECT_EQ(e.row.money("PURCHASE_COST"), M(6000));
  EXPECT_EQ(e.row.str("ASSET_FLAG"), "A");
  EXPECT_EQ(e.row.str("DISPOSE_PERIOD"), "");
  EXPECT_EQ(e.row.date("DISPOSE_DATE"), Date::zero());
  reg->save(e);
  // Index 11 is period 12: 6000 over 5 years is 1200 a year, or 100.00 a month.
  EXPECT_EQ(charges("FA0002", "2010")[11], "100.00");
  AssetEdit stored = reg->startEdit(AssetKey::live("FA0002"));
  // Copying is allowed only into a new asset.
  EXPECT_THROW(reg->copyFields(stored, "FA0001"), std::invalid_argument);
}

TEST_P(OperationsTest, ExchangeRateAndAlternateAmounts) {
  code("CUR", "USD");
  rate("USD", "201012", 0.75);
  addSly("FA0001");
  {
    AssetEdit e = reg->startEdit(AssetKey::live("FA0001"));
    reg->set(e, "ALT_CURR", "USD");
    EXPECT_EQ(e.row.money("EXCHANGE_RATE"), M(0.75));
    reg->save(e);
  }
  db::Record a = asset("FA0001");
  // Alternate amounts are the standard ones times 0.75. Cost 6000 gives 4500; nine months from
  // 201004 to 201012 at 100 gives 900, or 675; net 5100 gives 3825.
  EXPECT_EQ(a.money("ALT_PURCHASE_AMT"), M(4500));
  EXPECT_EQ(a.money("ALT_YTDDEPR"), M(675));
  EXPECT_EQ(a.money("ALT_NETTBOOK"), M(3825));

  code("CUR", "EUR");
  AssetEdit e = reg->startEdit(AssetKey::live("FA0001"));
  // EUR is a known code but has no EX_RATE row, so a message is shown and the previous rate stays.
  reg->set(e, "ALT_CURR", "EUR");
  EXPECT_TRUE(prompter.saidText(app::kNoAlternateRate));
  EXPECT_EQ(e.row.money("EXCHANGE_RATE"), M(0.75)) << "the rate stays";
  EXPECT_FALSE(reg->fetchExchangeRate(e));
}

TEST_P(OperationsTest, MovementsMoveTheAsset) {
  asClerk();
  for (auto [c, v] : {std::pair{"LOC", "HQ"},
                      {"LOC", "PLANT"},
                      {"NAT", "SG"},
                      {"DEP", "IT"},
                      {"COS", "CC1"},
                      {"COS", "CC2"}})
    code(c, v);
  add("FA0001", {{"LOCATION", "HQ"},
                 {"COUNTRY", "SG"},
                 {"DEPT", "IT"},
                 {"COST_CTR", "CC1"},
                 {"PURCHASE_COST", M(1200)}});
  // A new movement is prefilled from the asset's current location and cost centre.
  db::Record m = reg->newMovement(AssetKey::live("FA0001"));
  EXPECT_EQ(m.str("REMARK1"), texts::kTransferTo);
  EXPECT_EQ(m.date("DATE_TRANSFER"), Date::today());
  EXPECT_EQ(m.str("CURR_LOC_CODE"), "HQ");
  EXPECT_EQ(m.str("CURR_COST_CENTRE"), "CC1");
  m.set("LOC_CODE", "PLANT");
  m.set("COUNTRY_CODE", "SG");
  m.set("DEPT_CODE", "IT");
  m.set("COST_CENTRE_CODE", "CC2");
  reg->saveMovement(m);
  db::Record a = asset("FA0001");
  EXPECT_EQ(a.str("LOCATION"), "PLANT");
  EXPECT_EQ(a.str("COST_CTR"), "CC2");
  auto moves = reg->movements(AssetKey::live("FA0001"));
  // Two rows: the audit below shows one movement inserted by the asset's own save and one by
  // saveMovement. The remark of the second ends with PLANT's code description, as written by
  // code().
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].str("REMARK1"), "TRANSFER TO LOCATION -PLANT description");
  EXPECT_EQ(auditOperations(),
            (Strings{"Insert New Asset Record FA0001", "Insert New Asset Movement Record FA0001",
                     "Insert New Asset Movement Record FA0001", "Update Asset Record FA0001"}));
  // A changed movement row is audited with its changes; removing one leaves the asset.
  moves[1].set("REMARK2", "by truck");
  reg->saveMovement(moves[1]);
  EXPECT_EQ(auditOperations()[4], "Update Asset Movement Record FA0001");
  // Removing a movement does not move the asset back.
  reg->removeMovement(moves[1]);
  EXPECT_EQ(asset("FA0001").str("LOCATION"), "PLANT");
  m = reg->newMovement(AssetKey::live("FA0001"));
  m.set("LOC_CODE", "NOWHERE");
  // A location missing from CODE is refused on save.
  EXPECT_EQ(refusal([&] { reg->saveMovement(m); }), "Invalid Code !");
  asClerk("T");
  EXPECT_EQ(refusal([&] { reg->newMovement(AssetKey::live("FA0001")); }), app::kViewDataOnly);
}

TEST_P(OperationsTest, MaintenanceRows) {
  asClerk();
  addSly("FA0001");
  db::Record m = reg->newMaintenance(AssetKey::live("FA0001"));
  EXPECT_EQ(m.date("DISPOSE_DATE"), Date::zero());
  AssetRegister::setMaintenanceDate(m, Date::fromYmd(2012, 2, 29));
  // One year on, and 2013 has no 29 February, so 2012-02-29 gives 2013-02-28.
  EXPECT_EQ(m.date("NEXT_MAINTAINED"), Date::fromYmd(2013, 2, 28));
  m.set("PROBLEM", "Belt");
  reg->saveMaintenance(m);
  const db::Record before = m;
  AssetRegister::setMaintenanceDate(m, Date::fromYmd(2012, 3, 1));
  // Passing the earlier row audits the change, with the old date kept in AUDITDTL.
  reg->saveMaintenance(m, before);
  EXPECT_EQ(auditOperations().back(), "Update Asset Maintain Record FA0001");
  auto detail = store().first(db::Read{"AUDITDTL", {db::eq("FIELD", "DATE_MAINTAIN")}});
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->str("OLD_VALUE"), "2012-02-29");
  prompter.answers = {false};
  EXPECT_FALSE(reg->removeMaintenance(m));
  EXPECT_EQ(prompter.said.back(), texts::kDeleteMaintainQuestion);
  prompter.answers = {true};
  EXPECT_TRUE(reg->removeMaintenance(m));
  EXPECT_EQ(rows("MAINTAIN"), 0);
}

TEST_P(OperationsTest, RecalculateOneAndAll) {
  addSly("FA0001");
  addSly("FA0002");
  addSly("FA0003");
  markDisposed("FA0003");
  for (const char* no : {"FA0001", "FA0002", "FA0003"}) {
    auto row =
        store().first(db::Read{"DEPR", {db::eq("ASSET_CODE", no), db::eq("PERIOD", "201006")}});
    // Each asset's 201006 charge is forced to 1, so a recalculation shows up as a return to
    // 100.00.
    row->set("AMOUNT", M(1));
    store().update(*row);
  }
  // F12: asked first; a disposed asset is left alone.
  prompter.answers = {false};
  EXPECT_FALSE(reg->recalculate(AssetKey::live("FA0001")));
  EXPECT_EQ(prompter.said.back(), texts::kRecalculateQuestion);
  EXPECT_EQ(charges("FA0001", "2010")[5], "1.00");
  // Yes to recalculating, no to the follow-up question about the first period.
  prompter.answers = {true, false};
  EXPECT_TRUE(reg->recalculate(AssetKey::live("FA0001")));
  EXPECT_EQ(prompter.said.back(), texts::kUpdateFirstPeriod);
  EXPECT_EQ(charges("FA0001", "2010")[5], "100.00");
  prompter.answers = {true};
  // FA0003 is disposed, so it is left alone even after a yes.
  EXPECT_FALSE(reg->recalculate(AssetKey::live("FA0003")));

  // F8 is the service user's; it stops when the progress is cancelled.
  StoppingProgress all(100);
  // MASTER is not the service user, so recalculating all is refused.
  EXPECT_NE(refusal([&] { reg->recalculateAll(all); }), "");
  session->setUser({"GLIMBERT", app::UserKind::Service});
  StoppingProgress one(1);
  // One step lets one asset through; FA0002 still shows 1.00 afterward.
  EXPECT_EQ(reg->recalculateAll(one), 1);
  EXPECT_EQ(charges("FA0002", "2010")[5], "1.00");
  prompter.said.clear();
  // Two assets are recalculated, because disposed FA0003 is skipped and keeps its 1.00.
  EXPECT_EQ(reg->recalculateAll(all), 2);
  EXPECT_EQ(charges("FA0002", "2010")[5], "100.00");
  EXPECT_EQ(charges("FA0003", "2010")[5], "1.00");
  EXPECT_EQ(prompter.said, Strings{"done"});
}

TEST_P(OperationsTest, PickListStatus) {
  addSly("FA0001", "201004");
  // Taking the factor in years as addSly does, 0.5 is six months from 201001, ending before the
  // session's 201012, so FA0002 is FULL-DEPR.
  add("FA0002", {{"STD_METHOD", "SLY"},
                 {"DEP_FACTOR", "0.5"},
                 {"PURCHASE_COST", M(10)},
                 {"START_DEPR", "201001"}});
  addSly("FA0003");
  markDisposed("FA0003");
  Strings seen;
  for (const auto& a : reg->list()) seen.push_back(a.key.assetNo + " " + a.status);
  EXPECT_EQ(seen, (Strings{"FA0001 ACTIVE", "FA0002 FULL-DEPR", "FA0003 DISPOSED"}));
}

TEST_P(OperationsTest, Photos) {
  AssetPhotos photos(home());
  const auto chosen = home() / "camera.jpg";
  std::ofstream(chosen) << "jpeg";
  EXPECT_FALSE(photos.exists("FA0001"));
  photos.insert("FA0001", chosen);
  // An inserted photo is stored as image/<number>.JPG under the folder given to AssetPhotos.
  EXPECT_TRUE(std::filesystem::exists(home() / "image" / "FA0001.JPG"));
  prompter.answers = {false};
  EXPECT_FALSE(photos.remove("FA0001", prompter));
  EXPECT_EQ(prompter.said.back(), texts::kRemovePhotoQuestion);
  prompter.answers = {true};
  EXPECT_TRUE(photos.remove("FA0001", prompter));
  EXPECT_FALSE(photos.exists("FA0001"));
  // A number holding path parts is refused.
  EXPECT_THROW(photos.fileOf("../x"), BusinessError);

  // A file named blocked sits where the photo root folder should be, so creating blocked/image
  // fails with a refusal naming that path.
  std::ofstream(home() / "blocked") << "a file where the folder would be";
  AssetPhotos blocked(home() / "blocked");
  EXPECT_EQ(refusal([&] { blocked.insert("FA0001", chosen); }),
            "Cannot create " + (home() / "blocked" / "image").string());
}

ASSET8_ON_BOTH_BACKENDS(OperationsTest);

}  // namespace
}  // namespace asset8::reg::testing
