/*
 * Builds a fresh company, ACME, for each test on the store backend in use, opens a MASTER session
 * in period 201012, and puts an AssetRegister with a ScriptedPrompter on it. Helpers key and save
 * assets through the register, or write CODE, EX_RATE and rights rows straight to the store. Other
 * helpers read results back as text for comparison: DEPR charges by month, audit operations in
 * TRNNO order, and a dump of every row the register's saves touch. TearDown releases the register,
 * the session and the connection in reverse order of creation and restores the password hash cost.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/error.h"
#include "periods/calendar.h"
#include "register/asset_register.h"
#include "security/passwords.h"
#include "support/company_fixture.h"
#include "support/rights_row.h"
#include "support/scripted_prompter.h"

namespace asset8::reg::testing {

using asset8::testing::ScriptedPrompter;

using asset8::testing::refusal;

inline Money M(double v) {
  // Converts through fromDouble, so M(1.25) is the money amount 1.25.
  return Money::fromDouble(v);
}

// A company "ACME" made from the shipped template (calendar years, first year 2010,
// parameters for 2010 and 2011, residual 0 by default) on either store, a session of
// MASTER in period 201012 and the register on it.
class RegisterTest : public ::asset8::testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    // A skipped backend has no store, so nothing more is built.
    if (IsSkipped()) return;
    // A cheap hash cost keeps user setup fast; TearDown restores the interactive cost.
    security::setHashCost({1, 8 * 1024});
    connection = createCompany("ACME", "Acme Pte Ltd",
                               {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    auto fasys = store().first(db::Read{"FASYS"});
    // An empty Money sets the default residual to 0, as the class comment states.
    fasys->set("RESIDUAL", Money());
    store().update(*fasys);
    addYear(2011);
    session = std::make_unique<app::Session>(*connection.store, "ACME");
    session->setUser({"MASTER", app::UserKind::Master});
    session->setPeriod("201012");
    reg = std::make_unique<AssetRegister>(*session, prompter);
  }
  void TearDown() override {
    reg.reset();
    session.reset();
    connection = {};
    security::setHashCost(security::interactiveCost());
    CompanyFixture::TearDown();
  }

  db::Store& store() { return *connection.store; }

  // The parameters and calendar of another year, copied from 2010.
  void addYear(int year) {
    auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}});
    fasys->set("YEAR", std::to_string(year));
    // Clears the row id copied from the 2010 row before inserting it as a new row.
    fasys->setRowId(0);
    store().insert(*fasys);
    periods::ensureCalendarForYear(store(), year);
  }

  void period(const std::string& p) { session->setPeriod(p); }

  void code(const std::string& category, const std::string& c) {
    db::Record r = store().newRecord("CODE");
    r.set("CATEGORY", category);
    r.set("CODE", c);
    r.set("DESC", c + " description");
    store().insert(r);
  }

  // A new asset with the given fields keyed in order, saved.
  SaveResult add(const std::string& no,
                 const std::vector<std::pair<std::string, db::Value>>& fields) {
    AssetEdit e = reg->startNew();
    reg->set(e, "ASSET_NO", no);
    for (const auto& [f, v] : fields) reg->set(e, f, v);
    return reg->save(e);
  }

  // The usual straight-line asset: 6 000 over 5 years, prorated, from START.
  SaveResult addSly(const std::string& no, const std::string& start = "201004",
                    double cost = 6000) {
    return add(no, {{"STD_METHOD", "SLY"},
                    {"DEP_FACTOR", "5"},
                    {"STD_ISPRORATE_FULL", "P"},
                    {"PURCHASE_COST", Money::fromDouble(cost)},
                    {"START_DEPR", start}});
  }

  SaveResult edit(const std::string& no,
                  const std::vector<std::pair<std::string, db::Value>>& fields,
                  bool recalculate = false) {
    AssetEdit e = reg->startEdit(AssetKey::live(no));
    for (const auto& [f, v] : fields) reg->set(e, f, v);
    if (recalculate) e.recalculate = true;
    return reg->save(e);
  }

  db::Record asset(const std::string& no) {
    auto r = reg->find(AssetKey::live(no));
    EXPECT_TRUE(r.has_value()) << no;
    // On a missing asset the failure is recorded and an empty ASSET record is returned, so the
    // test can go on.
    return r ? *r : store().newRecord("ASSET");
  }

  // AMOUNT of each DEPR row of a year, period 01 to 12 ("-" for a missing row).
  std::vector<std::string> charges(const std::string& no, const std::string& year) {
    std::vector<std::string> out(12, "-");
    for (const auto& r : reg->depreciation(AssetKey::live(no), year))
      out[static_cast<size_t>(std::stoi(r.PERIOD.substr(4, 2)) - 1)] = r.AMOUNT.toString(2);
    return out;
  }

  std::optional<Money> accDep(const std::string& no, const std::string& year) {
    auto r = store().first(db::Read{"FAACCDEP", {db::eq("ASSET_CODE", no), db::eq("YEAR", year)}});
    if (!r) return std::nullopt;
    return r->money("ACC_DEP");
  }

  std::int64_t rows(const std::string& table, std::vector<db::Condition> where = {}) {
    return store().count(table, where);
  }

  // Every row of the tables an asset save touches, as text: what "as before" compares.
  std::vector<std::string> everything() {
    std::vector<std::string> out;
    for (const db::TableName t :
         db::TableNames{"ASSET", "DEPR", "FAACCDEP", "CAP_ALLW", "COSTCTR", "TRANSFER", "MAINTAIN",
                        "REVTRANS", "AUDITDET", "AUDITDTL", "CODE", "GRPCODE"}) {
      store().each(db::Read{t}, [&](const db::Record& r) {
        std::string line = std::string(t) + ":";
        for (const auto& v : r.values()) line += v.display() + "|";
        out.push_back(std::move(line));
        return true;
      });
    }
    return out;
  }

  // An ordinary user CLERK, audited, with the given view-only flag.
  void asClerk(const std::string& viewData = "N") {
    app::UserContext u;
    u.id = "CLERK";
    u.viewData = viewData;
    // Auditing is on for the clerk, so its saves add AUDITDET rows.
    u.audit = "T";
    session->setUser(u);
  }

  void right(const std::string& menu, const std::string& write, const std::string& del = "Y") {
    // The counter is shared by all tests in the process, so each rights row added gets a new item
    // number.
    static int item = 0;
    asset8::testing::addRightRow(store(), "CLERK", menu, true, write, del, ++item);
  }

  std::vector<std::string> auditOperations() {
    std::vector<std::string> out;
    store().each(db::Read{"AUDITDET", {}, {"TRNNO"}}, [&](const db::Record& r) {
      // Each entry is OPERATION then EMPCODE; in these tests EMPCODE holds the asset number, as in
      // "Insert New Asset Record FA0001".
      out.push_back(r.str("OPERATION") + " " + r.str("EMPCODE"));
      return true;
    });
    return out;
  }

  app::CompanyConnection connection;
  std::unique_ptr<app::Session> session;
  ScriptedPrompter prompter;
  std::unique_ptr<AssetRegister> reg;
};

}  // namespace asset8::reg::testing
