#pragma once

// A company with the register's fixture (calendar years, 2010 and 2011, MASTER) working
// in period 201106, assets of several units, the disposal screen's service on it, and a
// picture of every row an asset number has in every table.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/records.h"
#include "register/register_fixture.h"
#include "transactions/disposal.h"

namespace asset8::transactions::testing {

using reg::testing::M;
using reg::testing::refusal;

// The tables that hold rows of an asset number, with the field that names it.
struct AssetTable {
  db::TableName table;
  db::FieldName field;  // the asset number
};
inline const std::vector<AssetTable>& assetTables() {
  static const std::vector<AssetTable> tables{
      {"ASSET", "ASSET_NO"},       {"DEPR", "ASSET_CODE"},     {"FAACCDEP", "ASSET_CODE"},
      {"CAP_ALLW", "ASSET_NO"},    {"COSTCTR", "ASSET_CODE"},  {"REVTRANS", "ASSET_NO"},
      {"TRANSFER", "ASSETS_CODE"}, {"DISPOSAL", "ASSET_CODE"}, {"DISPDEPR", "ASSET_CODE"},
      {"MAINTAIN", "ASSET_CODE"}};
  return tables;
}

// Every row of the number in every table, each as "FIELD=value" text without the
// identities the store hands out, sorted.
using Picture = std::map<std::string, std::vector<std::string>>;

// What the disposal screen is keyed with, in its order.
struct Keyed {
  std::optional<double> units;  // some units: Yes to "Dispose Asset PARTIALLY?"
  Date date = Date::fromYmd(2011, 6, 15);
  std::optional<std::string> period;  // else the period of the date
  Treatment treatment = Treatment::Prorate;
  std::optional<Money> amount;
  std::optional<Money> salesProceed;
  std::string purchaser;
  std::string remarks;
};

class DisposalTest : public reg::testing::RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped()) return;
    period("201106");
  }

  std::unique_ptr<Disposal> screen() { return std::make_unique<Disposal>(*session, prompter); }

  // A straight-line asset of `units` units: COST over 5 years, prorated, from START,
  // posted from its start year to the working year.
  void addAsset(const std::string& no, double units, double cost = 6000,
                const std::string& start = "201004") {
    add(no, {{"STD_METHOD", "SLY"},
             {"DEP_FACTOR", "5"},
             {"STD_ISPRORATE_FULL", "P"},
             {"PURCHASE_COST", Money::fromDouble(cost)},
             {"QUANTITY", units},
             {"START_DEPR", start}});
  }

  // A revaluation transaction of the live asset, spread by a register recompute of every
  // year.
  void addRevaluation(const std::string& no, const std::string& sub, const std::string& p,
                      double amount) {
    db::Record r = store().newRecord("REVTRANS");
    r.set("ASSET_NO", no);
    r.set("DISPOSE_DATE", Date::zero());
    r.set("ASSET_NO_SUB", sub);
    r.set("YEAR", p.substr(0, 4));
    r.set("PERIOD", p);
    r.set("REV_AMOUNT", Money::fromDouble(amount));
    r.set("ACC_AMOUNT", Money());
    r.set("MTH_AMOUNT", Money());
    r.set("NUMMTH", 12);
    store().insert(r);
    reg->recompute(reg::AssetKey::live(no), true);
  }

  // An opening adjustment of the accumulated depreciation, kept on the first row of the
  // start year, and the schedule posted again from the start year.
  void openingAdjustment(const std::string& no, double amount) {
    const db::Record a = asset(no);
    const std::string row = a.str("START_DEPR").substr(0, 4) + "01";
    auto r = store().seek("DEPR", "PRIMARY",
                          {db::Value(no), db::Value(Date::zero()), db::Value(std::string()),
                           db::Value(row.substr(0, 4)), db::Value(row)});
    ASSERT_TRUE(r.has_value()) << no;
    r->set("AMT_ADJUST", Money::fromDouble(amount));
    store().update(*r);
    reg->recompute(reg::AssetKey::live(no), true);
  }

  // A movement of the live asset to another location.
  void move(const std::string& no, const std::string& location) {
    if (!store().seek("CODE", "PRIMARY", {db::Value(location), db::Value("LOC")}))
      code("LOC", location);
    db::Record row = reg->newMovement(reg::AssetKey::live(no));
    row.set("LOC_CODE", location);
    row.set("DATE_TRANSFER", Date::fromYmd(2011, 2, 1));
    reg->saveMovement(row);
  }

  // A disposal keyed in the screen's order and saved. Returns the disposal key.
  reg::AssetKey dispose(const std::string& no, const Keyed& k = {}) {
    auto s = screen();
    s->select(reg::AssetKey::live(no));
    prompter.answers = {k.units.has_value()};
    EXPECT_TRUE(s->startNew());
    prompter.answers.clear();
    if (k.units) s->setUnits(*k.units);
    const std::string proposed = s->setDate(k.date);
    s->setPeriod(k.period.value_or(proposed));
    s->setTreatment(k.treatment);
    if (k.amount) s->setAmount(*k.amount);
    if (k.salesProceed) s->setSalesProceed(*k.salesProceed);
    if (!k.purchaser.empty()) s->setPurchaser(k.purchaser);
    if (!k.remarks.empty()) s->setRemarks(k.remarks);
    s->save();
    EXPECT_EQ(s->state(), Disposal::State::Browsing);
    return reg::AssetKey::of(*s->asset());
  }

  // Undisposed of the disposal on `date`, answering Yes.
  bool undispose(const std::string& no, Date date) {
    auto s = screen();
    s->select(disposedKey(no, date));
    prompter.answers = {true};
    return s->undispose();
  }

  reg::AssetKey disposedKey(const std::string& no, Date date) {
    auto r =
        store().first(db::Read{"ASSET", {db::eq("ASSET_NO", no), db::eq("DISPOSE_DATE", date)}});
    EXPECT_TRUE(r.has_value()) << no << " " << date.toIso();
    return r ? reg::AssetKey::of(*r) : reg::AssetKey{};
  }

  db::Record row(const reg::AssetKey& key) {
    auto r = reg->find(key);
    EXPECT_TRUE(r.has_value()) << key.assetNo;
    return r ? *r : store().newRecord("ASSET");
  }

  // DEPR rows of a record by PERIOD.
  std::map<std::string, engine::DeprRow> depr(const reg::AssetKey& key) {
    std::map<std::string, engine::DeprRow> out;
    for (const auto& r : store().read(
             db::Read{"DEPR", reg::keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD")}))
      out[r.str("PERIOD")] = engine::deprRowOf(r);
    return out;
  }

  // FAACCDEP ACC_DEP of a record by YEAR.
  std::map<std::string, Money> accDeps(const reg::AssetKey& key) {
    std::map<std::string, Money> out;
    for (const auto& r : store().read(db::Read{"FAACCDEP", reg::keyOf(key, "ASSET_CODE")}))
      out[r.str("YEAR")] = r.money("ACC_DEP");
    return out;
  }

  Picture picture(const std::string& no) {
    Picture p;
    for (const auto& [table, field] : assetTables()) {
      std::vector<std::string>& rows = p[std::string(table)];
      for (const auto& r : store().read(db::Read{table, {db::eq(field, no)}})) {
        std::string line;
        const auto& fields = r.table().fields;
        for (size_t i = 0; i < fields.size(); ++i) {
          if (fields[i].type == db::FieldType::AutoInc) continue;
          line += fields[i].name + "=" + r[i].display() + "|";
        }
        rows.push_back(std::move(line));
      }
      std::sort(rows.begin(), rows.end());
    }
    return p;
  }

  // The text of every difference between two pictures, for a readable failure.
  static std::string differences(const Picture& a, const Picture& b) {
    std::string out;
    for (const auto& [table, rows] : a) {
      const auto& other = b.at(table);
      for (const auto& r : rows)
        if (!std::binary_search(other.begin(), other.end(), r))
          out += "- " + table + " " + r + "\n";
      for (const auto& r : other)
        if (!std::binary_search(rows.begin(), rows.end(), r)) out += "+ " + table + " " + r + "\n";
    }
    return out;
  }

  // The refusal cases set themselves up through these.
 public:
  // A user of the company who is not MASTER (no PASS row: every right is granted until
  // a PASSTBL row says otherwise).
  void ordinaryUser(const std::string& id = "CLERK", const std::string& viewData = "N") {
    session->setUser({id, app::UserKind::Ordinary, "N", viewData, "T"});
  }

  void deny(const std::string& id, const std::string& menu, const std::string& write,
            const std::string& del) {
    asset8::testing::addRightRow(store(), id, menu, true, write, del, ++rightRows_, "X");
  }

  void lockUpTo(const std::string& p) {
    for (auto& f : store().read(db::Read{"FASYS"})) {
      f.set("LOCKMTH", p);
      store().update(f);
    }
  }

 private:
  int rightRows_ = 0;
};

}  // namespace asset8::transactions::testing
