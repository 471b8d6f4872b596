// Undisposed: its refusals, and that a disposal undone leaves every table's rows of the
// asset exactly as they were before it, for whole and partial disposals alike.
#include <gtest/gtest.h>

#include <random>

#include "core/period.h"
#include "disposal_fixture.h"

namespace asset8::transactions::testing {
namespace {

const Date kJune15 = Date::fromYmd(2011, 6, 15);

// The amounts of the asset row that nothing but the disposal changes.
constexpr db::FieldName kStoredAmounts[] = {"PURCHASE_COST", "INSTALL_COST",   "TOTAL_COST",
                                            "CA_MAX_AMT",    "STD_REVALUE",    "TOTAL_DEPR",
                                            "DISP_NBV",      "STD_SUM_INSURED"};

Money sum(const std::vector<db::Record>& rows, db::FieldName field) {
  Money total;
  for (const auto& r : rows) total += r.money(field);
  return total;
}

class UndisposalTest : public DisposalTest {
 protected:
  std::vector<db::Record> all(db::TableName table, db::FieldName field, const std::string& no) {
    return store().read(db::Read{table, {db::eq(field, no)}});
  }

  // Between the disposal and the undisposal: nothing was created or lost in the amounts
  // the disposal splits.
  void expectNothingLost(const std::string& no, const Picture& before,
                         const std::vector<db::Record>& assetBefore,
                         const std::vector<db::Record>& accBefore,
                         const std::vector<db::Record>& deprBefore,
                         const std::vector<db::Record>& revBefore, const std::string& label) {
    const auto assets = all("ASSET", "ASSET_NO", no);
    for (const db::FieldName f : kStoredAmounts)
      EXPECT_EQ(sum(assets, f), sum(assetBefore, f)) << label << " " << f;
    EXPECT_EQ(sum(all("FAACCDEP", "ASSET_CODE", no), "ACC_DEP"), sum(accBefore, "ACC_DEP"))
        << label;
    // The revaluation charges accumulated to the end of a year; the working year's are
    // the remaining units' own, as the register posts them again.
    auto earlierAdjustments = [&](const std::vector<db::Record>& rows) {
      Money total;
      for (const auto& r : rows)
        if (r.str("YEAR") < session->year()) total += r.money("ACC_ADJ_DEP");
      return total;
    };
    EXPECT_EQ(earlierAdjustments(all("FAACCDEP", "ASSET_CODE", no)), earlierAdjustments(accBefore))
        << label;
    EXPECT_EQ(sum(all("REVTRANS", "ASSET_NO", no), "REV_AMOUNT"), sum(revBefore, "REV_AMOUNT"))
        << label;
    // The years the register does not post again: a partial disposal splits each charge,
    // a full one copies it and leaves the live rows whole.
    const bool whole = !reg->find(reg::AssetKey::live(no));
    Money earlier, earlierBefore;
    for (const auto& r : all("DEPR", "ASSET_CODE", no))
      if (r.str("YEAR") < session->year() && (!whole || !r.date("DISPOSE_DATE").isZero()))
        earlier += r.money("AMOUNT");
    for (const auto& r : deprBefore)
      if (r.str("YEAR") < session->year()) earlierBefore += r.money("AMOUNT");
    EXPECT_EQ(earlier, earlierBefore) << label;
    EXPECT_EQ(picture(no).at("DISPOSAL").size(), before.at("DISPOSAL").size() + 1) << label;
  }
};

struct RoundTrip {
  std::string no;
  double units;                // of the asset
  std::optional<double> sold;  // some units, else the whole asset
  Treatment treatment;
  double cost;
  bool history;  // a revaluation, an opening adjustment and a movement before the disposal
};

TEST_P(UndisposalTest, UndisposedRestoresEveryRowExactly) {
  const RoundTrip cases[] = {
      {"W-P", 1, {}, Treatment::Prorate, 6000, true},
      {"W-N", 1, {}, Treatment::None, 6000, false},
      {"W-F", 4, {}, Treatment::Full, 6000, true},
      {"P3-P", 10, 3, Treatment::Prorate, 6000, true},
      {"P1-F", 3, 1, Treatment::Full, 1000.01, true},
      {"P7-N", 10, 7, Treatment::None, 777.77, false},
      {"ALL", 5, 5, Treatment::Prorate, 3333.33, true},  // every unit: a whole disposal
  };
  for (const RoundTrip& c : cases) {
    addAsset(c.no, c.units, c.cost);
    if (c.history) {
      addRevaluation(c.no, "001", "201008", 120.07);
      openingAdjustment(c.no, 150.05);
      move(c.no, "NORTH");
    }
    const Picture before = picture(c.no);
    const auto assetBefore = all("ASSET", "ASSET_NO", c.no);
    const auto accBefore = all("FAACCDEP", "ASSET_CODE", c.no);
    const auto deprBefore = all("DEPR", "ASSET_CODE", c.no);
    const auto revBefore = all("REVTRANS", "ASSET_NO", c.no);

    Keyed k;
    k.units = c.sold;
    k.treatment = c.treatment;
    k.amount = M(100);
    dispose(c.no, k);
    expectNothingLost(c.no, before, assetBefore, accBefore, deprBefore, revBefore, c.no);
    ASSERT_TRUE(undispose(c.no, kJune15)) << c.no;
    EXPECT_EQ(differences(before, picture(c.no)), "") << c.no;
  }
}

TEST_P(UndisposalTest, AnEarlierPartialDisposalUndoneAfterTheRestWent) {
  addAsset("FA1", 10);
  addRevaluation("FA1", "001", "201102", 99.99);
  const Picture before = picture("FA1");
  Keyed some;
  some.units = 3;
  some.date = Date::fromYmd(2011, 6, 2);
  dispose("FA1", some);
  Keyed rest;  // the 7 units left, whole
  rest.date = Date::fromYmd(2011, 6, 9);
  dispose("FA1", rest);
  EXPECT_FALSE(reg->find(reg::AssetKey::live("FA1")));

  // The 3 units come back on their own, with their own history; then the 7.
  ASSERT_TRUE(undispose("FA1", some.date));
  db::Record three = asset("FA1");
  EXPECT_EQ(three.dbl("QUANTITY"), 3);
  EXPECT_EQ(three.money("PURCHASE_COST"), M(1800));
  for (const auto& [p, d] : depr(reg::AssetKey::live("FA1")))
    if (p < "2011") {
      EXPECT_EQ(d.AMOUNT, p < "201004" ? M(0) : M(30)) << p;
    }
  ASSERT_TRUE(undispose("FA1", rest.date));
  EXPECT_EQ(differences(before, picture("FA1")), "");
}

TEST_P(UndisposalTest, Refusals) {
  addAsset("FA1", 10);
  Keyed k;
  k.units = 4;
  dispose("FA1", k);
  const Picture disposed = picture("FA1");
  const reg::AssetKey key = disposedKey("FA1", kJune15);
  auto attempt = [&] {
    auto s = screen();
    s->select(key);
    prompter.answers = {true};
    return s->undispose();
  };

  period("201107");
  EXPECT_EQ(refusal(attempt), kUndisposePeriod);
  period("201106");

  ordinaryUser();
  deny("CLERK", "TTDisposeAssets", "Y", "N");
  EXPECT_EQ(refusal(attempt), "Asset Undispose Access Denied!");
  ordinaryUser("OTHER");
  lockUpTo("201106");
  EXPECT_EQ(refusal(attempt), "System has locked for period 201106");
  lockUpTo("");

  // No to the question.
  auto s = screen();
  s->select(key);
  prompter.answers = {false};
  prompter.said.clear();
  EXPECT_FALSE(s->undispose());
  EXPECT_TRUE(prompter.saidText(kUndisposeQuestion));
  EXPECT_EQ(differences(picture("FA1"), disposed), "");

  // A live asset has nothing to undo.
  s->select(reg::AssetKey::live("FA1"));
  EXPECT_FALSE(s->undispose());
  EXPECT_EQ(differences(picture("FA1"), disposed), "");
}

// Generated assets, each disposed of in part and the disposal undone: every table's rows
// of the asset end exactly as they began, and in between every split adds up.
TEST_P(UndisposalTest, GeneratedPartialDisposalsUndoneLeaveNoTrace) {
  std::mt19937 random(20110615);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int i = 0; i < 24; ++i) {
    period("201106");
    const std::string no = "G" + std::to_string(i);
    const int units = pick(2, 12);
    const double cost = pick(10000, 9999999) / 100.0;
    const std::string start = ::asset8::period::make(pick(2010, 2011), pick(1, 5));
    add(no, {{"STD_METHOD", pick(0, 1) ? "SLY" : "SLP"},
             {"DEP_FACTOR", pick(0, 1) ? "5" : "20"},
             {"STD_ISPRORATE_FULL", pick(0, 3) ? "P" : "F"},
             {"PURCHASE_COST", Money::fromDouble(cost)},
             {"INSTALL_COST", Money::fromCents(pick(0, 50000))},
             {"QUANTITY", static_cast<double>(units)},
             {"START_DEPR", start}});
    if (pick(0, 1))
      addRevaluation(no, "001", ::asset8::period::make(pick(2010, 2011), pick(1, 6)),
                     pick(1, 99999) / 100.0);
    if (pick(0, 1)) move(no, "EAST");
    if (pick(0, 2) == 0) openingAdjustment(no, pick(1, 50000) / 100.0);

    // The disposal in a period of the year from the start on, worked in that period.
    const int month = pick(6, 12);
    const std::string p = ::asset8::period::make(2011, month);
    period(p);
    reg->recompute(reg::AssetKey::live(no), false);
    const Picture before = picture(no);
    const auto assetBefore = all("ASSET", "ASSET_NO", no);
    const auto accBefore = all("FAACCDEP", "ASSET_CODE", no);
    const auto deprBefore = all("DEPR", "ASSET_CODE", no);
    const auto revBefore = all("REVTRANS", "ASSET_NO", no);

    Keyed k;
    k.units = pick(1, units - 1);
    k.date = Date::fromYmd(2011, month, pick(1, 28));
    k.treatment = static_cast<Treatment>(pick(0, 2));
    k.amount = Money::fromCents(pick(0, 1000000));
    const std::string label = no + " " + std::to_string(*k.units) + "/" + std::to_string(units) +
                              " " + std::string(codeOf(k.treatment)) + " in " + p;
    dispose(no, k);
    expectNothingLost(no, before, assetBefore, accBefore, deprBefore, revBefore, label);
    ASSERT_TRUE(undispose(no, k.date)) << label;
    EXPECT_EQ(differences(before, picture(no)), "") << label;
  }
}

ASSET8_ON_BOTH_BACKENDS(UndisposalTest);

}  // namespace
}  // namespace asset8::transactions::testing
