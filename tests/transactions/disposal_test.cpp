// The disposal screen's service: the figures it shows, a disposal keyed in the screen's
// order with the amounts it splits and the rows it writes, its refusals, Edit and F12.
#include <gtest/gtest.h>

#include <functional>

#include "disposal_fixture.h"
#include "security/audit.h"
#include "setup/common.h"

namespace asset8::transactions::testing {
namespace {

TEST_P(DisposalTest, InformationFiguresOfTheListedAsset) {
  // 6 000 over 5 years is 100 a month; prorated from 201004, that gives 9 months, or 900, in 2010.
  addAsset("FA1", 1);
  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  DisposalFigures f = s->figures();
  EXPECT_EQ(f.ADJUSTEDTOTALCOST, M(6000));
  EXPECT_EQ(f.ACC_DEP, M(900));
  EXPECT_EQ(f.TOTALDEP, M(1400));  // 900 brought forward + 201101 to 201105
  // 6 000 less 1 400 depreciated.
  EXPECT_EQ(f.nettbv, M(4600));
  EXPECT_EQ(f.statusDesc, "ACTIVE");
  // Company defaults: 10 % initial, the rest over 10 years, claimed from 2010.
  EXPECT_EQ(f.calcInitialAllow, M(0));
  // 10 % initial is 600, and the remaining 5 400 over 10 years is 540 a year.
  EXPECT_EQ(f.AnnualAllw, M(540));
  // 600 initial plus 540 for each of 2010 and 2011 is 1 680; the written-down value is 6 000 less
  // that, 4 320.
  EXPECT_EQ(f.CAPACC, M(1680));
  EXPECT_EQ(f.WDV, M(4320));

  // In the first period of the year only the brought-forward amount counts; a
  // revaluation counts in the cost from its period on.
  addRevaluation("FA1", "001", "201103", 1200);
  period("201101");
  s = screen();
  s->select(reg::AssetKey::live("FA1"));
  f = s->figures();
  EXPECT_EQ(f.TOTALDEP, M(900));
  EXPECT_EQ(f.ADJUSTEDTOTALCOST, M(6000));
  period("201103");
  s = screen();
  s->select(reg::AssetKey::live("FA1"));
  // From 201103 the cost includes the revaluation: 6 000 + 1 200.
  EXPECT_EQ(s->figures().ADJUSTEDTOTALCOST, M(7200));
}

TEST_P(DisposalTest, AClaimThatRanOutIsCappedAtTheMaximum) {
  addAsset("FA1", 1);
  // Initial 600 plus 5 400 in 2010 is the whole 6 000, so nothing is left to claim in 2011.
  edit("FA1", {{"CA_FACTOR", "1"}});  // the rest claimed in one year: 5 400 in 2010
  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  const DisposalFigures f = s->figures();
  EXPECT_EQ(f.CAPACC, M(6000));
  EXPECT_EQ(f.WDV, M(0));
  EXPECT_EQ(f.AnnualAllw, M(0));
}

TEST_P(DisposalTest, ThreeOfTenUnitsTakeThirtyPercentAndLeaveExactlyTheRest) {
  addAsset("FA1", 10);
  const db::Record before = asset("FA1");
  const auto chargesBefore = depr(reg::AssetKey::live("FA1"));
  const auto accBefore = accDeps(reg::AssetKey::live("FA1"));
  Keyed k;
  k.units = 3;
  k.treatment = Treatment::Full;
  k.amount = M(2000);
  const reg::AssetKey key = dispose("FA1", k);
  // The default date in Keyed, 2011-06-15, proposes period 201106, and that becomes the disposal
  // key.
  EXPECT_EQ(key.disposePeriod, "201106");
  EXPECT_EQ(key.disposeDate, Date::fromYmd(2011, 6, 15));

  const db::Record gone = row(key);
  const db::Record live = asset("FA1");
  EXPECT_EQ(gone.str("ASSET_FLAG"), "D");
  // DISPOSE_TYPE carries the Full treatment as "F".
  EXPECT_EQ(gone.str("DISPOSE_TYPE"), "F");
  EXPECT_EQ(gone.dbl("QUANTITY"), 3);
  EXPECT_EQ(live.str("ASSET_FLAG"), "A");
  EXPECT_EQ(live.dbl("QUANTITY"), 7);
  const auto& fields = before.table().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto f = db::FieldName::runtime(fields[i].name);
    if (f.view() == "QUANTITY") continue;
    // Apportioned fields take unitShare(3/10) and the live record keeps the exact rest; other
    // money and double fields are copied to both records unchanged.
    if (isApportioned(fields[i])) {
      EXPECT_EQ(gone.money(f), unitShare(before.money(f), 3, 10)) << f;
      EXPECT_EQ(gone.money(f) + live.money(f), before.money(f)) << f;
    } else if (fields[i].type == db::FieldType::Money || fields[i].type == db::FieldType::Double) {
      EXPECT_EQ(gone.get(f), before.get(f)) << f;
      EXPECT_EQ(live.get(f), before.get(f)) << f;
    }
  }
  // 3 of 10 units of 6 000.
  EXPECT_EQ(gone.money("PURCHASE_COST"), M(1800));

  // Every period's two charges add up to the charge before; so does every year's
  // accumulated depreciation.
  const auto goneCharges = depr(key);
  const auto liveCharges = depr(reg::AssetKey::live("FA1"));
  ASSERT_EQ(goneCharges.size(), chargesBefore.size());
  for (const auto& [p, b] : chargesBefore) {
    EXPECT_EQ(goneCharges.at(p).AMOUNT + liveCharges.at(p).AMOUNT, b.AMOUNT) << p;
    // 30 % of 100 a month is 30; months with no charge stay at zero.
    EXPECT_EQ(goneCharges.at(p).AMOUNT, b.AMOUNT.isZero() ? M(0) : M(30)) << p;
  }
  const auto goneAcc = accDeps(key);
  const auto liveAcc = accDeps(reg::AssetKey::live("FA1"));
  for (const auto& [y, b] : accBefore) EXPECT_EQ(goneAcc.at(y) + liveAcc.at(y), b) << y;
  // 30 % of the 900 brought forward.
  EXPECT_EQ(goneAcc.at("2011"), M(270));

  // The disposed part's own rows: its disposal, its allowance share, the split and the
  // movements it had.
  const auto disposalRow =
      store().seek("DISPOSAL", "PRIMARY",
                   {db::Value("FA1"), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
  ASSERT_TRUE(disposalRow);
  EXPECT_EQ(disposalRow->money("STD_DISPOSAL_AMT"), M(2000));
  const auto allowance = store().seek(
      "CAP_ALLW", "PRIMARY", {db::Value("FA1"), db::Value(key.disposeDate), db::Value("2011")});
  ASSERT_TRUE(allowance);
  EXPECT_EQ(allowance->money("CA_TOTAL_CAPALLW"), M(504));  // 30 % of 1 680
  EXPECT_EQ(allowance->money("CA_TAX_WDV"), M(1296));       // 30 % of 4 320
  // The disposed part takes as many cost centre rows as the live record keeps.
  EXPECT_EQ(rows("COSTCTR", reg::keyOf(key, "ASSET_CODE")),
            rows("COSTCTR", reg::keyOf(reg::AssetKey::live("FA1"), "ASSET_CODE")));
  // Each record, disposed and live, has one movement row.
  EXPECT_EQ(rows("TRANSFER", reg::keyOf(key, "ASSETS_CODE")), 1);
  EXPECT_EQ(rows("TRANSFER", reg::keyOf(reg::AssetKey::live("FA1"), "ASSETS_CODE")), 1);
}

TEST_P(DisposalTest, AwkwardSharesNeverLoseOrDoubleACent) {
  // Three units of 1 000.01 and a revaluation of 100.03: neither divides evenly by 3.
  addAsset("FA1", 3, 1000.01);
  addRevaluation("FA1", "001", "201102", 100.03);
  const auto chargesBefore = depr(reg::AssetKey::live("FA1"));
  const auto accBefore = accDeps(reg::AssetKey::live("FA1"));
  const db::Record before = asset("FA1");
  Keyed k;
  k.units = 1;
  k.treatment = Treatment::Full;
  const reg::AssetKey key = dispose("FA1", k);

  // The years the register does not post again keep the exact split; the working year's
  // live charges are the remaining units' own schedule.
  const auto gone = depr(key);
  const auto live = depr(reg::AssetKey::live("FA1"));
  for (const auto& [p, b] : chargesBefore) {
    // The disposed charge is the period's charge minus the share of the two units that remain, so
    // no cent is lost in rounding.
    EXPECT_EQ(gone.at(p).AMOUNT, b.AMOUNT - remainingCharge(b.AMOUNT, 1, 3)) << p;
    // A string compare: "2010xx" sorts before "2011" but "201101" does not, so only earlier years
    // are checked here.
    if (p < "2011") {
      EXPECT_EQ(gone.at(p).AMOUNT + live.at(p).AMOUNT, b.AMOUNT) << p;
    }
  }
  const auto goneAcc = accDeps(key);
  const auto liveAcc = accDeps(reg::AssetKey::live("FA1"));
  for (const auto& [y, b] : accBefore) EXPECT_EQ(goneAcc.at(y) + liveAcc.at(y), b) << y;

  const db::Record g = row(key);
  const db::Record l = asset("FA1");
  for (const db::FieldName f :
       db::FieldNames{"PURCHASE_COST", "TOTAL_COST", "CA_MAX_AMT", "TOTAL_DEPR"})
    EXPECT_EQ(g.money(f) + l.money(f), before.money(f)) << f;
  // Even after rounding each share, the disposed total cost is its purchase cost plus its install
  // cost.
  EXPECT_EQ(g.money("TOTAL_COST"), g.money("PURCHASE_COST") + g.money("INSTALL_COST"));

  Money revBefore, revAfter;
  revBefore = M(100.03);
  for (const auto& r : store().read(db::Read{"REVTRANS", {db::eq("ASSET_NO", "FA1")}}))
    revAfter += r.money("REV_AMOUNT");
  // Across both records the revaluation still totals 100.03, so it is split between them, not
  // copied.
  EXPECT_EQ(revAfter, revBefore);
  // The disposed key holds one REVTRANS row of its own.
  EXPECT_EQ(rows("REVTRANS", reg::keyOf(key, "ASSET_NO")), 1);
}

// One treatment of the disposal year, with the charges and the gain or loss it should give.
struct TreatmentCase {
  Treatment treatment;
  // The disposed part's charges of 201005, 201105 and 201106 after the treatment.
  std::vector<std::string> charges;
  std::string profitLoss;
};

TEST_P(DisposalTest, TreatmentOfTheDisposalYear) {
  // Traced at 100 a month: Prorate keeps 500 for the year, so book value is 4 600 and the result
  // -600; None keeps 0, book value 5 100, result -1 100; Full keeps 1 200, book value 3 900,
  // result 100.
  const TreatmentCase cases[] = {
      // Prorate: from the disposal period on; None: the whole disposal year; Full: nothing.
      {Treatment::Prorate, {"100.00", "100.00", "0.00"}, "-600.00"},
      {Treatment::None, {"100.00", "0.00", "0.00"}, "-1100.00"},
      {Treatment::Full, {"100.00", "100.00", "100.00"}, "100.00"},
  };
  int n = 0;
  for (const TreatmentCase& c : cases) {
    const std::string no = "FT" + std::to_string(++n);
    addAsset(no, 1);
    Keyed k;
    k.treatment = c.treatment;
    k.amount = M(4000);
    const reg::AssetKey key = dispose(no, k);
    const auto gone = depr(key);
    EXPECT_EQ((std::vector<std::string>{gone.at("201005").AMOUNT.toString(2),
                                        gone.at("201105").AMOUNT.toString(2),
                                        gone.at("201106").AMOUNT.toString(2)}),
              c.charges)
        << codeOf(c.treatment);
    // A full disposal leaves the live charges as they were, for an undisposal.
    for (const auto& [p, d] : depr(reg::AssetKey::live(no)))
      EXPECT_EQ(d.AMOUNT, p < "201004" ? M(0) : M(100)) << p;
    // Gain or loss: 4 000 less (6 000 less 900 brought forward and the year's charges).
    const auto d =
        store().seek("DISPOSAL", "PRIMARY",
                     {db::Value(no), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->money("PROFIT_LOSS").toString(2), c.profitLoss) << codeOf(c.treatment);
    // With no sales proceed keyed, it takes the disposal amount.
    EXPECT_EQ(d->money("SALES_PROCEED"), M(4000));
    // The proceed less the tax written-down value of 4 320.
    EXPECT_EQ(d->money("BAL_CHARGE_ALLOW"), M(4000 - 4320));
  }
}

TEST_P(DisposalTest, AmountsOfTheEntry) {
  addAsset("FA1", 10);
  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  // Yes to the partial question.
  prompter.answers = {true};
  ASSERT_TRUE(s->startNew());
  EXPECT_TRUE(prompter.saidText(kPartialQuestion));
  EXPECT_EQ(s->mode(), Disposal::Mode::Partial);
  EXPECT_TRUE(s->controls().units);
  s->setUnits(5);
  // setDate returns the period it proposes, and that period is keyed straight in; the amount
  // control stays shut until then.
  s->setPeriod(s->setDate(Date::fromYmd(2011, 6, 3)));
  EXPECT_TRUE(s->controls().amount);
  s->setAmount(M(3000));
  db::Record d = *s->disposal();
  // Half the asset: brought forward 450, this year's charges to May 250, cost 3 000.
  EXPECT_EQ(d.money("PROFIT_LOSS"), M(3000 - (3000 - 700)));
  EXPECT_EQ(d.money("SALES_PROCEED"), M(3000));
  // Half of the 4 320 written-down value is 2 160.
  EXPECT_EQ(d.money("BAL_CHARGE_ALLOW"), M(3000 - 2160));
  // The alternate amount is the disposal amount times the asset's exchange rate.
  EXPECT_EQ(d.money("ALT_DISPOSAL_AMT"), M(3000) * asset("FA1").money("EXCHANGE_RATE").toDouble());
  // A sales proceed keyed in stays; the balancing charge follows it.
  s->setSalesProceed(M(2500));
  s->setRemarks("Sold to staff");
  d = *s->disposal();
  EXPECT_EQ(d.money("SALES_PROCEED"), M(2500));
  EXPECT_EQ(d.money("BAL_CHARGE_ALLOW"), M(2500 - 2160));
  // The treatment changes the disposed part's charges of the year, and so the gain.
  s->setTreatment(Treatment::Full);
  // Full adds June to December, 7 months at 50, to reach 1 050 of depreciation; book value 1 950,
  // gain 1 050.
  EXPECT_EQ(s->disposal()->money("PROFIT_LOSS"), M(3000 - (3000 - 1050)));
  s->save();
  const auto stored =
      store().seek("DISPOSAL", "PRIMARY",
                   {db::Value("FA1"), db::Value(Date::fromYmd(2011, 6, 3)), db::Value("201106")});
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->money("SALES_PROCEED"), M(2500));
  EXPECT_EQ(stored->str("REMARKS"), "Sold to staff");
}

TEST_P(DisposalTest, AnAssetThatCostNothingHasNoSalesProceed) {
  addAsset("FA0", 1, 0);
  Keyed k;
  k.amount = M(50);
  const reg::AssetKey key = dispose("FA0", k);
  const auto d = store().seek("DISPOSAL", "PRIMARY",
                              {db::Value("FA0"), db::Value(key.disposeDate), db::Value("201106")});
  ASSERT_TRUE(d);
  // The disposal amount stays at 50, but no sales proceed is kept for an asset that cost nothing.
  EXPECT_EQ(d->money("SALES_PROCEED"), M(0));
  // The whole 50 is gain, because the book value is zero.
  EXPECT_EQ(d->money("PROFIT_LOSS"), M(50));
}

TEST_P(DisposalTest, OneUnitOrNoToThePartialQuestionDisposesOfTheWhole) {
  addAsset("ONE", 1);
  addAsset("TEN", 10);
  auto s = screen();
  s->select(reg::AssetKey::live("ONE"));
  prompter.said.clear();
  ASSERT_TRUE(s->startNew());
  // A single-unit asset never gets the partial question, and the mode goes straight to Full.
  EXPECT_FALSE(prompter.saidText(kPartialQuestion));
  EXPECT_EQ(s->mode(), Disposal::Mode::Full);
  s->cancel();

  // The default Keyed has no units, so the scripted answer is No and all 10 units are disposed of.
  const reg::AssetKey key = dispose("TEN");  // No to the question
  EXPECT_EQ(row(key).dbl("QUANTITY"), 10);
  // No live record remains after a whole disposal.
  EXPECT_FALSE(reg->find(reg::AssetKey::live("TEN")));
  EXPECT_EQ(row(key).money("PURCHASE_COST"), M(6000));
}

// A refusal, with what it leaves: the store exactly as it was.
struct Refusal {
  std::string name;
  // Optional; an empty function means the case needs no set-up beyond the reset in the loop.
  std::function<void(DisposalTest&)> setUp;
  // Drives the screen up to the refused step.
  std::function<void(Disposal&, ::asset8::reg::testing::ScriptedPrompter&)> keys;
  std::string message;
};

TEST_P(DisposalTest, RefusalsLeaveEveryTableAsItWas) {
  addAsset("FA1", 10);
  // An asset that starts in 201103, for the case of a period before the start.
  addAsset("LATE", 1, 6000, "201103");
  auto startPartial = [](Disposal& s, auto& p) {
    s.select(reg::AssetKey::live("FA1"));
    p.answers = {true};
    s.startNew();
  };
  auto startWhole = [](Disposal& s, auto& p) {
    s.select(reg::AssetKey::live("FA1"));
    p.answers = {false};
    s.startNew();
  };
  const std::vector<Refusal> cases{
      {"no units",
       {},
       [&](Disposal& s, auto& p) {
         startPartial(s, p);
         // Zero units is refused, and so is more than the 10 the asset holds.
         s.setUnits(0);
       },
       std::string(kInvalidUnit)},
      {"more units than the asset has",
       {},
       [&](Disposal& s, auto& p) {
         startPartial(s, p);
         s.setUnits(11);
       },
       std::string(kInvalidUnit)},
      {"a period of another year",
       {},
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         // 201201 falls outside the working year 2011.
         s.setDate(Date::fromYmd(2012, 1, 5));
         s.setPeriod("201201");
       },
       std::string(kPeriodNotInYear)},
      {"no period",
       {},
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         s.setPeriod("");
       },
       std::string(kPeriodNotInYear)},
      {"an amount before the period",
       {},
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         // An amount keyed before any period is refused.
         s.setAmount(M(10));
       },
       std::string(kPeriodFirst)},
      {"a period before the start",
       {},
       [&](Disposal& s, auto& p) {
         s.select(reg::AssetKey::live("LATE"));
         p.answers = {false};
         s.startNew();
         // 201102 comes before LATE's start in 201103; the refusal arrives only at save.
         s.setPeriod(s.setDate(Date::fromYmd(2011, 2, 10)));
         s.save();
       },
       std::string(kBeforeStart)},
      {"no date",
       {},
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         // A period with no date keyed is refused at save.
         s.setPeriod("201106");
         s.save();
       },
       std::string(kInvalidDateOrPeriod)},
      {"a locked period",
       [](DisposalTest& t) {
         // The lock is tested on an ordinary user.
         t.ordinaryUser();
         t.lockUpTo("201106");
       },
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         s.setPeriod(s.setDate(Date::fromYmd(2011, 6, 30)));
         s.save();
       },
       "System has locked for period 201106"},
      {"a full year's depreciation in a year locked from its first period",
       [](DisposalTest& t) {
         t.ordinaryUser();
         t.lockUpTo("201101");
       },
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         s.setPeriod(s.setDate(Date::fromYmd(2011, 6, 30)));
         // Full treatment reaches back to the start of the year, so the refusal names 201101
         // rather than the disposal period 201106.
         s.setTreatment(Treatment::Full);
         s.save();
       },
       "System has locked for period 201101"},
      {"a purchaser the user may not add",
       [](DisposalTest& t) {
         t.ordinaryUser();
         t.deny("CLERK", "OtherCodesSetup1", "N", "N");
       },
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         s.setPeriod(s.setDate(Date::fromYmd(2011, 6, 30)));
         // A purchaser not yet listed would be added as a code, which this user has no right to
         // write.
         s.setPurchaser("NEWBUYER");
       },
       "Code Write Access Denied!"},
      {"leaving in the middle",
       {},
       [&](Disposal& s, auto& p) {
         startWhole(s, p);
         s.close();
       },
       std::string(kIncomplete)},
      {"a view-only user", [](DisposalTest& t) { t.ordinaryUser("VIEWER", "T"); },
       [&](Disposal& s, auto& p) { startWhole(s, p); }, std::string(app::kViewDataOnly)},
      {"no write right on disposals",
       [](DisposalTest& t) {
         t.ordinaryUser();
         t.deny("CLERK", "TTDisposeAssets", "N", "Y");
       },
       [&](Disposal& s, auto& p) {
         // Without the write right the screen is read-only from the start, and starting an entry
         // is refused.
         EXPECT_TRUE(s.readOnly());
         startWhole(s, p);
       },
       "DISPOSAL Write Access Denied!"},
  };
  // Taken once, before any case runs; every case must leave both assets exactly like this.
  const Picture fa1 = picture("FA1");
  const Picture late = picture("LATE");
  for (const Refusal& c : cases) {
    // Each case starts from the master user and no lock, so the set-up of one case does not leak
    // into the next.
    session->setUser({"MASTER", app::UserKind::Master});
    lockUpTo("");
    if (c.setUp) c.setUp(*this);
    auto s = screen();
    EXPECT_EQ(refusal([&] { c.keys(*s, prompter); }), c.message) << c.name;
    EXPECT_EQ(differences(picture("FA1"), fa1), "") << c.name;
    EXPECT_EQ(differences(picture("LATE"), late), "") << c.name;
    // A case left mid-entry is cancelled, and the tables are compared again so that cancelling
    // changes nothing either.
    if (s->state() != Disposal::State::Browsing) s->cancel();
    EXPECT_EQ(differences(picture("FA1"), fa1), "") << c.name << " (cancelled)";
  }
}

TEST_P(DisposalTest, APurchaserNotYetListedIsAddedToTheList) {
  addAsset("FA1", 1);
  Keyed k;
  k.purchaser = "ACME";
  const reg::AssetKey key = dispose("FA1", k);
  // The new purchaser becomes a SUP code.
  EXPECT_TRUE(setup::codeExists(store(), "SUP", "ACME"));
  const auto d =
      store().seek("DISPOSAL", "PRIMARY",
                   {db::Value("FA1"), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
  EXPECT_EQ(d->str("PURCHASER"), "ACME");
}

TEST_P(DisposalTest, TheSameDateTwiceIsRefusedAnotherDateIsASecondDisposal) {
  addAsset("FA1", 10);
  Keyed k;
  k.units = 2;
  // Two units are disposed of on 2011-06-15.
  dispose("FA1", k);
  const Picture before = picture("FA1");

  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  prompter.answers = {true};
  ASSERT_TRUE(s->startNew());
  s->setUnits(1);
  const std::string p = s->setDate(k.date);
  // The same date again is refused as soon as the period is set; the screen goes back to Browsing
  // and nothing changes.
  EXPECT_EQ(refusal([&] { s->setPeriod(p); }), kDisposedBefore);
  EXPECT_EQ(s->state(), Disposal::State::Browsing);
  EXPECT_EQ(differences(picture("FA1"), before), "");

  k.units = 1;
  k.date = Date::fromYmd(2011, 6, 20);
  dispose("FA1", k);
  // Two disposed records and two DISPOSAL rows; 10 less 2 less 1 leaves 7 units live.
  EXPECT_EQ(rows("ASSET", {db::eq("ASSET_NO", "FA1"), db::eq("ASSET_FLAG", "D")}), 2);
  EXPECT_EQ(rows("DISPOSAL", {db::eq("ASSET_CODE", "FA1")}), 2);
  EXPECT_EQ(asset("FA1").dbl("QUANTITY"), 7);
}

TEST_P(DisposalTest, ControlsFollowTheState) {
  addAsset("FA1", 10);
  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  Disposal::Controls c = s->controls();
  EXPECT_TRUE(c.New);
  EXPECT_FALSE(c.Edit || c.Undisposed || c.Save || c.Cancel);
  prompter.answers = {true};
  s->startNew();
  c = s->controls();
  EXPECT_FALSE(c.New || c.Edit || c.Undisposed);
  // Amount stays shut until a period is keyed.
  EXPECT_TRUE(c.Save && c.Cancel && c.units && !c.amount);
  s->setUnits(4);
  s->setPeriod(s->setDate(Date::fromYmd(2011, 6, 1)));
  EXPECT_TRUE(s->controls().amount);
  // All years of the disposed part's charges, under the disposal key.
  const auto charges = s->charges();
  // 24 rows: 2010 and 2011, twelve each.
  EXPECT_EQ(charges.size(), 24u);
  // Even before the save, the rows carry the disposal period in their key.
  EXPECT_EQ(charges.front().DISPOSE_PERIOD, "201106");
  s->save();
  c = s->controls();
  EXPECT_TRUE(c.Edit && c.Undisposed);
  EXPECT_FALSE(c.New || c.Save);
  EXPECT_EQ(s->charges().size(), 12u);  // the working year while browsing
}

TEST_P(DisposalTest, EditAndF12OfAStoredDisposal) {
  session->setUser({"MASTER", app::UserKind::Master, "N", "N", "T"});
  addAsset("FA1", 1);
  Keyed k;
  k.amount = M(4000);
  k.remarks = "first";
  const reg::AssetKey key = dispose("FA1", k);
  const Picture disposed = picture("FA1");

  auto s = screen();
  s->select(key);
  s->edit();
  EXPECT_EQ(s->state(), Disposal::State::Editing);
  // The amount can be edited, but the alternate amount cannot.
  EXPECT_TRUE(s->controls().amount && !s->controls().altAmount);
  s->setAmount(M(5000));
  // Cancel drops the edited amount, and the stored rows stay as they were.
  s->cancel();
  EXPECT_EQ(differences(picture("FA1"), disposed), "");

  s->edit();
  s->setAmount(M(5000));
  s->setRemarks("second");
  s->save();
  auto d = *s->disposal();
  EXPECT_EQ(d.money("STD_DISPOSAL_AMT"), M(5000));
  EXPECT_EQ(d.money("PROFIT_LOSS"), M(5000 - 4600));  // the same book value as at disposal
  EXPECT_EQ(d.str("REMARKS"), "second");
  const auto headers = security::auditHeaders(store());
  ASSERT_FALSE(headers.empty());
  const auto& last = headers.back();
  // The save is audited as an update of the disposal, with a detail row for the changed amount.
  EXPECT_EQ(last.operation, security::op::kUpdateDispose);
  bool amountLogged = false;
  for (const auto& detail : security::auditDetails(store(), last.trnno))
    amountLogged = amountLogged || (detail.field == "STD_DISPOSAL_AMT");
  EXPECT_TRUE(amountLogged);
  // Only the DISPOSAL row changed.
  Picture now = picture("FA1");
  now.erase("DISPOSAL");
  Picture then = disposed;
  then.erase("DISPOSAL");
  EXPECT_EQ(differences(now, then), "");

  // A sales proceed keyed in stands through F12 and a later change of the amount, with
  // the balancing figure it gives, until it is keyed again.
  s->edit();
  s->setSalesProceed(M(1));
  s->save();
  EXPECT_EQ(s->disposal()->money("SALES_PROCEED"), M(1));
  const Money balancing = s->disposal()->money("BAL_CHARGE_ALLOW");
  // F12 keeps the keyed proceed and its balancing figure, and the screen stays in Browsing.
  s->recalculate();
  EXPECT_EQ(s->disposal()->money("SALES_PROCEED"), M(1));
  EXPECT_EQ(s->disposal()->money("BAL_CHARGE_ALLOW"), balancing);
  EXPECT_EQ(s->state(), Disposal::State::Browsing);
  s->edit();
  s->setAmount(M(4500));
  EXPECT_EQ(s->disposal()->money("SALES_PROCEED"), M(1));
  // A new amount keeps the keyed proceed; the gain follows the amount against the 4 600 book
  // value, giving -100.
  EXPECT_EQ(s->disposal()->money("PROFIT_LOSS"), M(4500 - 4600));
  s->setSalesProceed(M(2));
  s->save();
  EXPECT_EQ(s->disposal()->money("SALES_PROCEED"), M(2));
}

TEST_P(DisposalTest, CancelLeavesEverythingAsItWas) {
  addAsset("FA1", 10);
  const Picture before = picture("FA1");
  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  prompter.answers = {true};
  ASSERT_TRUE(s->startNew());
  s->setUnits(4);
  s->setPeriod(s->setDate(Date::fromYmd(2011, 6, 3)));
  s->setTreatment(Treatment::None);
  s->setAmount(M(1234));
  s->setPurchaser("ACME");
  s->setRemarks("changed my mind");
  // During the entry the screen's record holds only the 4 units being disposed of; after cancel it
  // holds all 10 again.
  EXPECT_EQ(s->asset()->dbl("QUANTITY"), 4);
  s->cancel();
  EXPECT_EQ(s->state(), Disposal::State::Browsing);
  EXPECT_EQ(s->asset()->dbl("QUANTITY"), 10);
  EXPECT_TRUE(s->asset()->date("DISPOSE_DATE").isZero());
  EXPECT_EQ(differences(picture("FA1"), before), "");
}

// The asset is locked while a disposal of it is entered, as while the register edits it:
// a second disposal or an edit starts only once the entry is saved or dropped, and then
// from what it left.
TEST_P(DisposalTest, TwoUsersDisposingOfTheSameAssetDoNotOverwriteEachOther) {
  addAsset("FA1", 10);
  const std::string inUse = "Record is being edited by another user.";
  auto first = screen();
  auto second = screen();
  for (auto* s : {first.get(), second.get()}) s->select(reg::AssetKey::live("FA1"));
  prompter.answers = {true};
  ASSERT_TRUE(first->startNew());
  // While the first entry is open, both a second disposal and a register edit of the asset are
  // refused.
  EXPECT_EQ(refusal([&] { second->startNew(); }), inUse);
  EXPECT_EQ(second->state(), Disposal::State::Browsing);
  EXPECT_EQ(refusal([&] { reg->startEdit(reg::AssetKey::live("FA1")); }), inUse);
  first->setUnits(2);
  first->setPeriod(first->setDate(Date::fromYmd(2011, 6, 1)));
  first->save();

  prompter.answers = {true};
  ASSERT_TRUE(second->startNew());
  // The second entry starts from the 8 units the first one left.
  EXPECT_EQ(second->fullQuantity(), 8);
  first->select(reg::AssetKey::live("FA1"));
  // Now the second screen holds the asset, so the first is refused.
  EXPECT_EQ(refusal([&] { first->startNew(); }), inUse);
  second->cancel();
  // Once the entry is cancelled, the register can edit the asset again; an empty refusal means the
  // call passed.
  EXPECT_EQ(refusal([&] { reg->startEdit(reg::AssetKey::live("FA1")); }), "");
}

TEST_P(DisposalTest, TheListByNumberAndByName) {
  add("B", {{"ASSET_NAME", "Alpha"},
            {"STD_METHOD", "SLY"},
            {"DEP_FACTOR", "5"},
            {"STD_ISPRORATE_FULL", "P"},
            {"PURCHASE_COST", M(100)},
            {"START_DEPR", "201101"}});
  add("A", {{"ASSET_NAME", "Beta"},
            {"STD_METHOD", "SLY"},
            {"DEP_FACTOR", "5"},
            {"STD_ISPRORATE_FULL", "P"},
            {"PURCHASE_COST", M(100)},
            {"START_DEPR", "201101"}});
  auto s = screen();
  auto numbers = [](const std::vector<reg::ListedAsset>& l) {
    std::vector<std::string> out;
    for (const auto& a : l) out.push_back(a.key.assetNo);
    return out;
  };
  // By number A comes before B; by name (true) B's "Alpha" comes before A's "Beta".
  EXPECT_EQ(numbers(s->list()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(numbers(s->list(true)), (std::vector<std::string>{"B", "A"}));
}

TEST_P(DisposalTest, TheDisposalIsAudited) {
  session->setUser({"MASTER", app::UserKind::Master, "N", "N", "T"});
  addAsset("FA1", 1);
  dispose("FA1");
  std::vector<std::string> operations;
  for (const auto& h : security::auditHeaders(store())) operations.push_back(h.operation);
  // Both the log-in to the screen and the disposal itself are audited.
  EXPECT_NE(std::find(operations.begin(), operations.end(), security::op::kDisposeAssetLogIn),
            operations.end());
  EXPECT_NE(std::find(operations.begin(), operations.end(), security::op::kDisposeAsset),
            operations.end());
  ASSERT_TRUE(undispose("FA1", Date::fromYmd(2011, 6, 15)));
  // The undisposal is the last operation audited.
  EXPECT_EQ(security::auditHeaders(store()).back().operation, security::op::kUndisposeAsset);
}

// Runs every test of the fixture on each of the two storage backends.
ASSET8_ON_BOTH_BACKENDS(DisposalTest);

}  // namespace
}  // namespace asset8::transactions::testing
