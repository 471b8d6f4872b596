// A stored disposal afterwards: whatever posts the disposed record again (the
// recalculation run, a save of the record, the year-end, F12 in the disposal year or a
// later one) leaves its charges, its accumulated rows and its gain or loss as saved, and
// the register refuses to change the figures they rest on.
#include <gtest/gtest.h>

#include "disposal_fixture.h"
#include "register/texts.h"
#include "runs/recalculation.h"
#include "utilities/year_end.h"

namespace asset8::transactions::testing {
namespace {

class DisposalAfterwards : public DisposalTest {
 protected:
  // A straight-line asset over 5 years from 201004, with its convention.
  void addAsset(const std::string& no, const std::string& convention, double units = 1,
                double cost = 6000) {
    add(no, {{"STD_METHOD", "SLY"},
             {"DEP_FACTOR", "5"},
             {"STD_ISPRORATE_FULL", convention},
             {"PURCHASE_COST", Money::fromDouble(cost)},
             {"QUANTITY", units},
             {"START_DEPR", "201004"}});
  }

  // Every row the disposal keeps under its key, as text.
  std::vector<std::string> keyRows(const reg::AssetKey& key) {
    std::vector<std::string> out;
    auto take = [&](db::TableName table, std::vector<db::Condition> where) {
      for (const auto& r : store().read(db::Read{table, std::move(where)})) {
        std::string line = std::string(table) + ":";
        const auto& fields = r.table().fields;
        for (size_t i = 0; i < fields.size(); ++i)
          if (fields[i].type != db::FieldType::AutoInc) line += r[i].display() + "|";
        out.push_back(std::move(line));
      }
    };
    take("DEPR", reg::keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"));
    take("FAACCDEP", reg::keyOf(key, "ASSET_CODE"));
    take("CAP_ALLW", reg::keyOf(key, "ASSET_NO"));
    take("DISPOSAL", reg::keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD"));
    std::sort(out.begin(), out.end());
    return out;
  }

  db::Record disposalOf(const reg::AssetKey& key) {
    auto d = store().seek(
        "DISPOSAL", "PRIMARY",
        {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
    EXPECT_TRUE(d.has_value()) << key.assetNo;
    return d ? *d : store().newRecord("DISPOSAL");
  }

  void f12(const reg::AssetKey& key) {
    auto s = screen();
    s->select(key);
    s->recalculate();
  }

  void recalculation(const std::string& p) {
    SilentProgress progress;
    const runs::RecalculationResult r = runs::runRecalculation(*session, prompter, progress, {p});
    for (const runs::FailedAsset& f : r.failed) ADD_FAILURE() << f.key.assetNo << ": " << f.message;
  }
};

struct LaterCase {
  std::string convention;
  Treatment treatment;
  std::optional<double> units;  // some of 7 units of an asset that cost 1 000
  // The disposed part's charges of 201105, 201106 and 201112, and the gain or loss (none
  // given for the partial disposal, whose shares are awkward on purpose).
  std::vector<std::string> charges;
  std::string profitLoss;
};

TEST_P(DisposalAfterwards, LaterPostingsLeaveTheDisposalAsSaved) {
  // Sold for 4 000 in 201106. Brought forward into 2011: 900 prorated, 1 200 full year;
  // 2011 charges 100 a month either way.
  const LaterCase cases[] = {
      {"P", Treatment::Full, {}, {"100.00", "100.00", "100.00"}, "100.00"},
      {"P", Treatment::Prorate, {}, {"100.00", "0.00", "0.00"}, "-600.00"},
      {"P", Treatment::None, {}, {"0.00", "0.00", "0.00"}, "-1100.00"},
      {"F", Treatment::Full, {}, {"100.00", "100.00", "100.00"}, "400.00"},
      {"F", Treatment::Prorate, {}, {"100.00", "0.00", "0.00"}, "-300.00"},
      {"F", Treatment::None, {}, {"0.00", "0.00", "0.00"}, "-800.00"},
      {"P", Treatment::Full, 3, {}, ""},
      {"F", Treatment::Prorate, 3, {}, ""},
  };
  struct Disposed {
    std::string name;
    reg::AssetKey key;
    std::vector<std::string> rows;
    Money profitLoss;
  };
  std::vector<Disposed> disposed;
  int n = 0;
  for (const LaterCase& c : cases) {
    const std::string no = "FD" + std::to_string(++n);
    const std::string name = no + " " + c.convention + "/" + std::string(codeOf(c.treatment));
    if (c.units)
      addAsset(no, c.convention, 7, 1000);
    else
      addAsset(no, c.convention);
    Keyed k;
    k.units = c.units;
    k.treatment = c.treatment;
    k.amount = M(4000);
    const reg::AssetKey key = dispose(no, k);
    const db::Record saved = disposalOf(key);
    if (!c.charges.empty()) {
      const auto gone = depr(key);
      EXPECT_EQ((std::vector<std::string>{gone.at("201105").AMOUNT.toString(2),
                                          gone.at("201106").AMOUNT.toString(2),
                                          gone.at("201112").AMOUNT.toString(2)}),
                c.charges)
          << name;
      EXPECT_EQ(saved.money("PROFIT_LOSS").toString(2), c.profitLoss) << name;
    }
    disposed.push_back({name, key, keyRows(key), saved.money("PROFIT_LOSS")});
  }

  auto unchanged = [&](const std::string& road) {
    for (const Disposed& d : disposed) {
      EXPECT_EQ(keyRows(d.key), d.rows) << d.name << " after " << road;
      EXPECT_EQ(disposalOf(d.key).money("PROFIT_LOSS"), d.profitLoss) << d.name << " " << road;
    }
  };

  recalculation("201106");
  unchanged("the recalculation run");
  for (const Disposed& d : disposed) {
    reg::AssetEdit e = reg->startEdit(d.key);
    reg->set(e, "ASSET_NAME", "Sold");
    reg->save(e);
  }
  unchanged("a save of the disposed record");
  for (const Disposed& d : disposed) f12(d.key);
  unchanged("F12");

  // The year-end posts nothing for a record disposed of before the new year.
  prompter.answers = {true, true};
  SilentProgress progress;
  ASSERT_TRUE(utilities::initializeNewYear(*session, prompter, progress));
  unchanged("the year-end");
  period("201206");
  recalculation("201206");
  for (const Disposed& d : disposed) f12(d.key);
  unchanged("F12 in the next year");
  for (const Disposed& d : disposed) {
    auto s = screen();
    s->select(d.key);
    s->edit();
    s->setRemarks("checked");
    s->save();
    EXPECT_EQ(disposalOf(d.key).money("PROFIT_LOSS"), d.profitLoss) << d.name << " Edit in 2012";
  }
}

TEST_P(DisposalAfterwards, TheRegisterRefusesToChangeADisposedRecordsFigures) {
  addAsset("FA1", "P", 10);
  Keyed k;
  k.units = 4;
  k.amount = M(2000);
  const reg::AssetKey key = dispose("FA1", k);
  const auto before = keyRows(key);
  const db::Record stored = row(key);

  {
    reg::AssetEdit e = reg->startEdit(key);
    for (const char* field : {"PURCHASE_COST", "DEP_FACTOR", "START_DEPR", "QUANTITY"})
      EXPECT_EQ(refusal([&] { reg->set(e, field, "3"); }), reg::texts::kDisposedRemove) << field;
    // A figure set on the row some other way is refused by the save.
    e.row.set("PURCHASE_COST", M(1));
    EXPECT_EQ(refusal([&] { reg->save(e); }), reg::texts::kDisposedRemove);
  }
  EXPECT_EQ(row(key).values(), stored.values());
  EXPECT_EQ(keyRows(key), before);

  // Its other fields may change.
  reg::AssetEdit named = reg->startEdit(key);
  reg->set(named, "ASSET_NAME", "Sold in June");
  reg->save(named);
  EXPECT_EQ(row(key).str("ASSET_NAME"), "Sold in June");
  EXPECT_EQ(keyRows(key), before);
}

TEST_P(DisposalAfterwards, NettBVOfARevaluedAssetCountsTheRevaluationAndItsDepreciation) {
  // 1 000 over one year from 201001, revalued by 500 from the start: fully depreciated
  // by the end of 2010, revaluation and all.
  add("FA1", {{"STD_METHOD", "SLY"},
              {"DEP_FACTOR", "1"},
              {"STD_ISPRORATE_FULL", "P"},
              {"PURCHASE_COST", M(1000)},
              {"STD_REVALUE", M(500)},
              {"START_DEPR", "201001"}});
  recalculation("201106");
  auto s = screen();
  s->select(reg::AssetKey::live("FA1"));
  const DisposalFigures f = s->figures();
  EXPECT_EQ(f.TOTALDEP, M(1500));
  EXPECT_EQ(f.nettbv, M(0));
  EXPECT_EQ(reg->valuation(asset("FA1")).NettBV, M(0)) << "the register agrees";
}

ASSET8_ON_BOTH_BACKENDS(DisposalAfterwards);

}  // namespace
}  // namespace asset8::transactions::testing
