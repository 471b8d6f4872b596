// The save of an asset: its steps, its messages, the schedule it rebuilds and the rows
// it keeps, and that it is all or nothing.
#include <gtest/gtest.h>

#include "failing_store.h"
#include "register/texts.h"
#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_P(RegisterTest, StraightLineExampleAcrossTwoYears) {
  SaveResult r = addSly("FA0001");
  EXPECT_TRUE(r.inserted);
  EXPECT_TRUE(r.scheduled);
  EXPECT_EQ(r.years, Strings{"2010"});
  EXPECT_EQ(charges("FA0001", "2010"),
            (Strings{"0.00", "0.00", "0.00", "100.00", "100.00", "100.00", "100.00", "100.00",
                     "100.00", "100.00", "100.00", "100.00"}));
  db::Record a = asset("FA0001");
  EXPECT_EQ(a.str("RETIRE_DATE"), "201503");
  EXPECT_EQ(a.money("TOTAL_COST"), M(6000));
  EXPECT_EQ(a.money("FIRST_PERIOD_DEP_AMT"), M(100));
  EXPECT_EQ(a.str("CA_STARTALLW"), "201001");
  EXPECT_EQ(a.money("_CURRDEP"), M(100));
  EXPECT_EQ(a.money("_YTDDEP"), M(900));
  EXPECT_EQ(a.money("_ACCYTDDEP"), M(900));
  EXPECT_EQ(a.money("_NETTBV"), M(5100));
  EXPECT_EQ(a.money("TOTAL_DEPR"), M(900));
  EXPECT_EQ(accDep("FA0001", "2010"), M(0));

  // Saved again in 2011 without the box: only 2011 is posted, on 2010's charges.
  period("201106");
  r = edit("FA0001", {});
  EXPECT_EQ(r.years, Strings{"2011"});
  EXPECT_EQ(accDep("FA0001", "2011"), M(900));
  EXPECT_EQ(charges("FA0001", "2011"), Strings(12, "100.00"));
  a = asset("FA0001");
  EXPECT_EQ(a.money("ACC_DEPR"), M(900));
  EXPECT_EQ(a.money("_YTDDEP"), M(600));
  EXPECT_EQ(a.money("_ACCYTDDEP"), M(1500));
  EXPECT_EQ(a.money("_YEARLYDEP"), M(1200));
  EXPECT_EQ(a.money("TOTAL_DEPR"), M(900)) << "written only by a save that rebuilds every year";
}

TEST_P(RegisterTest, UntickedSaveTouchesTheWorkingYearOnlyTickedRebuildsFromTheStart) {
  addSly("FA0001");
  period("201106");
  edit("FA0001", {});
  // A hand change to 2010 survives a working-year save and goes with a full rebuild.
  auto row =
      store().first(db::Read{"DEPR", {db::eq("ASSET_CODE", "FA0001"), db::eq("PERIOD", "201006")}});
  row->set("AMOUNT", M(55));
  store().update(*row);
  // A factor keyed in does not tick the box (a cost or start period would).
  edit("FA0001", {{"DEP_FACTOR", "10"}});
  EXPECT_EQ(charges("FA0001", "2010")[5], "55.00");
  EXPECT_EQ(charges("FA0001", "2011")[0], "50.00");

  prompter.answers = {true};  // "Update First Period Depreciation Value ?"
  SaveResult r = edit("FA0001", {}, true);
  EXPECT_EQ(r.years, (Strings{"2010", "2011"}));
  EXPECT_TRUE(prompter.saidText(texts::kUpdateFirstPeriod));
  EXPECT_EQ(charges("FA0001", "2010")[5], "50.00");
  EXPECT_EQ(accDep("FA0001", "2011"), M(450));
  EXPECT_EQ(asset("FA0001").money("FIRST_PERIOD_DEP_AMT"), M(50));
  EXPECT_EQ(session->period(), "201106") << "the working period comes back after the rebuild";
}

TEST_P(RegisterTest, TheFirstPeriodQuestion) {
  addSly("FA0001");
  auto a = asset("FA0001");
  a.set("FIRST_PERIOD_DEP_AMT", M(40));
  store().update(a);

  // No: the kept amount is posted for the start period and the rest spread after it.
  prompter.answers = {false};
  edit("FA0001", {}, true);
  EXPECT_EQ(charges("FA0001", "2010")[3], "40.00");
  EXPECT_EQ(asset("FA0001").money("FIRST_PERIOD_DEP_AMT"), M(40));
  // Not asked without the box, nor for a new asset, nor by the F8 run (which resets it).
  prompter.said.clear();
  edit("FA0001", {});
  addSly("FA0002");
  EXPECT_TRUE(prompter.said.empty());
  reg->recompute(AssetKey::live("FA0001"), true, SaveCaller::RecalculateAll);
  EXPECT_TRUE(prompter.said.empty());
  EXPECT_EQ(charges("FA0001", "2010")[3], "100.00");
}

// The register's text and the field it names, of the refusal a save ends in.
template <typename F>
std::string faultOf(F&& f) {
  try {
    f();
  } catch (const FieldRefusal& e) {
    return e.field() + ": " + e.what();
  }
  return {};
}

TEST_P(RegisterTest, RefusalsLeaveNothingStoredAndNameTheFieldAtFault) {
  struct Case {
    std::vector<std::pair<std::string, db::Value>> fields;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {{{"STD_METHOD", "SLM"}, {"STD_ISPRORATE_FULL", "F"}}, texts::kSlmProrateOnly},
      {{{"START_DEPR", "201013"}}, texts::kInvalidStartPeriod},
      {{{"START_DEPR", "20109X"}}, texts::kInvalidStartPeriod},
  };
  for (const auto& c : cases) {
    AssetEdit e = reg->startNew();
    reg->set(e, "ASSET_NO", "FA0009");
    // A start period no calendar has is refused as it is keyed, the rest on the save.
    EXPECT_EQ(refusal([&] {
                for (const auto& [f, v] : c.fields) reg->set(e, f, v);
                reg->save(e);
              }),
              c.message);
    EXPECT_EQ(rows("ASSET"), 0);
  }
  AssetEdit slm = reg->startNew();
  reg->set(slm, "ASSET_NO", "FA0009");
  reg->set(slm, "STD_METHOD", "SLM");
  reg->set(slm, "STD_ISPRORATE_FULL", "F");
  EXPECT_EQ(faultOf([&] { reg->save(slm); }),
            "STD_ISPRORATE_FULL: " + std::string(texts::kSlmProrateOnly));
  AssetEdit blank = reg->startNew();
  EXPECT_EQ(faultOf([&] { reg->save(blank); }), "ASSET_NO: " + std::string(texts::kAssetNoBlank));

  // Period 00 is no period either, keyed or already in the row.
  AssetEdit zero = reg->startNew();
  reg->set(zero, "ASSET_NO", "FA0010");
  EXPECT_EQ(refusal([&] { reg->set(zero, "START_DEPR", "201000"); }), texts::kInvalidStartPeriod);
  zero.row.set("START_DEPR", "201000");
  EXPECT_EQ(faultOf([&] { reg->save(zero); }),
            "START_DEPR: " + std::string(texts::kInvalidStartPeriod));
  EXPECT_EQ(rows("ASSET"), 0);

  // SLN cannot start after the working period; a stored asset without a method is sent
  // back to it.
  addSly("FA0001", "201004");
  EXPECT_EQ(faultOf([&] {
              edit("FA0001", {{"STD_METHOD", "SLN"}, {"START_DEPR", "201101"}});
            }),
            "START_DEPR: " + std::string(texts::kSlnAfterWorkingPeriod));
  EXPECT_EQ(asset("FA0001").str("STD_METHOD"), "SLY");
  AssetEdit noMethod = reg->startEdit(AssetKey::live("FA0001"));
  noMethod.row.set("STD_METHOD", "");
  EXPECT_EQ(faultOf([&] { reg->save(noMethod); }),
            "STD_METHOD: " + std::string(texts::kMethodNotEntered));
}

TEST_P(RegisterTest, IncompleteNewAssetIsStoredWithoutScheduleStoredOneStaysUnsaved) {
  asClerk();
  SaveResult r = add(
      "FA0001",
      {{"STD_METHOD", ""}, {"PURCHASE_COST", M(500)}, {"COST_CTR", ""}, {"START_DEPR", "201003"}});
  EXPECT_FALSE(r.scheduled);
  EXPECT_EQ(r.warnings, Strings{std::string(texts::kMethodNotEntered)});
  EXPECT_TRUE(prompter.saidText(texts::kMethodNotEntered));
  EXPECT_EQ(rows("ASSET"), 1);
  EXPECT_EQ(rows("DEPR"), 0);
  EXPECT_EQ(rows("COSTCTR"), 12);
  EXPECT_EQ(rows("TRANSFER"), 1);
  EXPECT_EQ(auditOperations(),
            (Strings{"Insert New Asset Record FA0001", "Insert New Asset Movement Record FA0001"}));

  addSly("FA0002");
  const auto before = everything();
  EXPECT_EQ(refusal([&] {
              edit("FA0002", {{"STD_ISPRORATE_FULL", ""}});
            }),
            texts::kProrateNotEntered);
  EXPECT_EQ(everything(), before);
}

TEST_P(RegisterTest, ZeroFactorOnlyWarns) {
  SaveResult r = add("FA0001", {{"STD_METHOD", "SLY"},
                                {"DEP_FACTOR", "0"},
                                {"STD_ISPRORATE_FULL", "P"},
                                {"PURCHASE_COST", M(500)},
                                {"START_DEPR", "201004"}});
  EXPECT_TRUE(r.scheduled);
  EXPECT_EQ(r.warnings, Strings{std::string(texts::kFactorNotEntered)});
  EXPECT_EQ(charges("FA0001", "2010"), Strings(12, "0.00"));
}

TEST_P(RegisterTest, NewAssetBeforeItsFirstYearOfUsePassesUnchecked) {
  // The working year is the first year of use (START_USE 2010): the check applies.
  EXPECT_FALSE(add("FA0001", {{"STD_METHOD", ""}, {"START_DEPR", "201003"}}).scheduled);
  // A start in a later year passes without checks and posts nothing yet.
  SaveResult r = add("FA0002", {{"STD_METHOD", ""}, {"START_DEPR", "201103"}});
  EXPECT_TRUE(r.scheduled);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_TRUE(r.years.empty());
}

TEST_P(RegisterTest, NonCapitalisedAssetKeepsNoRows) {
  addSly("FA0001");
  ASSERT_GT(rows("DEPR"), 0);
  SaveResult r = edit("FA0001", {{"STD_METHOD", "NC"}});
  EXPECT_FALSE(r.scheduled);
  db::Record a = asset("FA0001");
  EXPECT_EQ(a.str("ASSET_FLAG"), "N");
  EXPECT_EQ(a.dbl("DEP_FACTOR"), 0.0);
  EXPECT_EQ(rows("DEPR"), 0);
  EXPECT_EQ(rows("FAACCDEP"), 0);
  EXPECT_EQ(rows("COSTCTR"), 0);
  EXPECT_EQ(a.money("_YTDDEP"), M(0)) << "the snapshot describes the rows that are left";

  add("FA0002", {{"STD_METHOD", "NC"}, {"PURCHASE_COST", M(90)}});
  EXPECT_EQ(rows("COSTCTR"), 0);
  EXPECT_EQ(rows("TRANSFER", {db::eq("ASSETS_CODE", "FA0002")}), 1);
}

TEST_P(RegisterTest, SwitchToNetBookRecordsThePreviousSettings) {
  addSly("FA0001", "201004");
  period("201106");
  edit("FA0001", {});
  edit("FA0001", {{"STD_METHOD", "SLN"}});
  db::Record a = asset("FA0001");
  EXPECT_EQ(a.str("SLN_METHOD"), "SLY");
  EXPECT_EQ(a.str("SLN_BY"), "P");
  EXPECT_EQ(a.money("SLN_PURCHASE"), M(6000));
  EXPECT_EQ(a.money("SLN_DEPFACTOR"), M(5));
  EXPECT_EQ(a.str("SLN_PERIOD"), "201012");
  EXPECT_EQ(a.money("SLN_NETBOOK"), M(900));
  // Saved again a year later on the net book, the record of the switch stays.
  addYear(2012);
  period("201203");
  edit("FA0001", {});
  a = asset("FA0001");
  EXPECT_EQ(a.str("SLN_METHOD"), "SLY");
  EXPECT_EQ(a.str("SLN_PERIOD"), "201012");
  EXPECT_EQ(a.money("SLN_NETBOOK"), M(900));
  EXPECT_EQ(charges("FA0001", "2012"), Strings(12, "100.00"));
  // Back to straight line: the record of the switch goes.
  edit("FA0001", {{"STD_METHOD", "SLY"}});
  a = asset("FA0001");
  EXPECT_EQ(a.str("SLN_METHOD"), "");
  EXPECT_EQ(a.str("SLN_PERIOD"), "");
  EXPECT_EQ(a.money("SLN_NETBOOK"), M(0));
}

TEST_P(RegisterTest, NewAssetGetsItsSplitMovementAndAudit) {
  asClerk();
  code("LOC", "HQ");
  code("NAT", "SG");
  code("DEP", "ADM");
  code("COS", "CC1");
  add("FA0001", {{"LOCATION", "HQ"},
                 {"COUNTRY", "SG"},
                 {"DEPT", "ADM"},
                 {"COST_CTR", "CC1"},
                 {"PURCHASE_DATE", "2010-03-15"},
                 {"STD_METHOD", "SLY"},
                 {"DEP_FACTOR", "5"},
                 {"PURCHASE_COST", M(6000)}});
  EXPECT_EQ(asset("FA0001").str("START_DEPR"), "201003");
  EXPECT_EQ(rows("COSTCTR", {db::eq("COST_CENTER", "CC1"), db::eq("PERCENT", 100.0)}), 12);
  auto t = store().first(db::Read{"TRANSFER"});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->str("REMARK1"), "ORIGINAL LOCATION");  // trailing blank trimmed by the store
  EXPECT_EQ(t->date("DATE_TRANSFER"), Date::fromYmd(2010, 3, 15));
  struct Move {
    db::FieldName before, after;
    const char* value;
  };
  for (auto [before, after, value] :
       std::initializer_list<Move>{{"CURR_LOC_CODE", "LOC_CODE", "HQ"},
                                   {"CURR_COUNTRY_CODE", "COUNTRY_CODE", "SG"},
                                   {"CURR_DEPT_CODE", "DEPT_CODE", "ADM"},
                                   {"CURR_COST_CENTRE", "COST_CENTRE_CODE", "CC1"}}) {
    EXPECT_EQ(t->str(before), value);
    EXPECT_EQ(t->str(after), value);
  }

  // An edit is audited with its changes, and CA_STARTALLW follows the start year.
  auto a = asset("FA0001");
  a.set("CA_STARTALLW", "200805");
  store().update(a);
  edit("FA0001", {{"ASSET_NAME", "Lathe"}});
  EXPECT_EQ(asset("FA0001").str("CA_STARTALLW"), "201001");
  EXPECT_EQ(auditOperations().back(), "Update Asset Record FA0001");
  auto detail = store().first(db::Read{"AUDITDTL", {db::eq("FIELD", "ASSET_NAME")}});
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->str("NEW_VALUE"), "Lathe");
}

TEST_P(RegisterTest, RecalculatedSaveSetsTheMaximumAllowance) {
  db::Record capdef = store().newRecord("CAPDEF");
  capdef.set("CATEGORY_CODE", "MACH");
  capdef.set("DEF_MAX_AMT", M(4000));
  capdef.set("INIT_CAP_ALLW_METHOD", "L");
  capdef.set("INIT_CAPITAL_PERCENT", M(10));
  capdef.set("CA_LIFERATE", "L");
  capdef.set("CA_ALLW_FACTOR", M(4));
  store().insert(capdef);
  code("CAT", "MACH");
  code("CAT", "TOOL");
  addSly("FA0001");
  EXPECT_EQ(asset("FA0001").money("CA_MAX_AMT"), M(6000)) << "no row: the cost";
  prompter.answers = {true};  // "Do you want to update CATEGORY ?"
  edit("FA0001", {{"CATEGORY", "MACH"}}, true);
  EXPECT_EQ(asset("FA0001").money("CA_MAX_AMT"), M(4000));
  // Without the box the maximum stays as keyed.
  edit("FA0001", {{"CA_MAX_AMT", M(5000)}});
  EXPECT_EQ(asset("FA0001").money("CA_MAX_AMT"), M(5000));
}

// A store failure at any write of a save leaves the asset and every row as they were.
TEST_P(RegisterTest, FailureInTheMiddleOfASaveChangesNothing) {
  addSly("FA0001");
  asClerk();
  FailingStore failing(store());
  app::Session s(failing, "ACME");
  app::UserContext u;
  u.id = "CLERK";
  u.audit = "T";
  s.setUser(u);
  s.setPeriod("201106");
  AssetRegister r(s, prompter);

  auto attempt = [&](int failAt, auto&& work) {
    failing.arm(failAt);
    const auto before = everything();
    try {
      work();
    } catch (const StoreError&) {
      EXPECT_EQ(everything(), before) << "failing at write " << failAt;
      EXPECT_EQ(s.period(), "201106");
      return true;
    }
    return false;
  };
  // Each kind of save, failing at every one of its writes in turn.
  auto resave = [&] {
    AssetEdit e = r.startEdit(AssetKey::live("FA0001"));
    r.set(e, "PURCHASE_COST", M(7200));
    e.recalculate = true;
    r.save(e);
  };
  auto create = [&] {
    AssetEdit e = r.startNew();
    r.set(e, "ASSET_NO", "FA0002");
    r.set(e, "PURCHASE_COST", M(1000));
    r.set(e, "START_DEPR", "201001");
    r.save(e);
  };
  auto remove = [&] { r.remove(AssetKey::live("FA0001")); };
  int failures = 0;
  for (int n = 1; attempt(n, resave); ++n) ++failures;
  EXPECT_GT(failures, 20) << "a two-year rebuild writes rows of both years";
  failures = 0;
  for (int n = 1; attempt(n, create); ++n) ++failures;
  EXPECT_GT(failures, 25);
  prompter.answers = {true, true, true, true, true, true, true, true, true, true};
  for (int n = 1; attempt(n, remove); ++n) prompter.answers.push_back(true);
  EXPECT_EQ(rows("ASSET"), 1) << "the last attempt went through";
}

ASSET8_ON_BOTH_BACKENDS(RegisterTest);

}  // namespace
}  // namespace asset8::reg::testing
