#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/error.h"
#include "periods/calendar.h"
#include "register/asset_register.h"
#include "security/passwords.h"
#include "support/company_fixture.h"
#include "support/scripted_prompter.h"

namespace asset8::runs::testing {

using asset8::testing::ScriptedPrompter;

// Keeps what a run showed; throws from the step numbered `failAt` (1-based) when set.
class RecordingProgress final : public Progress {
 public:
  std::vector<std::string> starts;
  std::vector<long> totals;
  std::vector<std::string> steps;
  int finished = 0;
  long failAt = 0;

  void start(long total, std::string_view text) override {
    totals.push_back(total);
    starts.emplace_back(text);
  }
  bool step(std::string_view text) override {
    steps.emplace_back(text);
    if (failAt && static_cast<long>(steps.size()) == failAt)
      throw std::runtime_error("the window was closed");
    return true;
  }
  void finish() override { ++finished; }
};

inline Money M(double v) {
  return Money::fromDouble(v);
}

using asset8::testing::refusal;

// A company "ACME" from the shipped template (calendar years, first year 2010, residual
// 0) on either store, a session of MASTER in period 201012 and the register on it.
class RunsTest : public asset8::testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    security::setHashCost({1, 8 * 1024});
    connection = createCompany("ACME", "Acme Pte Ltd",
                               {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    auto fasys = store().first(db::Read{"FASYS"});
    fasys->set("RESIDUAL", Money());
    store().update(*fasys);
    session = std::make_unique<app::Session>(*connection.store, "ACME");
    session->setUser({"MASTER", app::UserKind::Master});
    session->setPeriod("201012");
    assets = std::make_unique<reg::AssetRegister>(*session, prompter);
  }
  void TearDown() override {
    assets.reset();
    session.reset();
    connection = {};
    security::setHashCost(security::interactiveCost());
    CompanyFixture::TearDown();
  }

  db::Store& store() { return *connection.store; }

  // Parameters and calendar of 2011, as the year-end step leaves them.
  void open2011() {
    auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2010")}});
    fasys->set("YEAR", "2011");
    fasys->setRowId(0);
    store().insert(*fasys);
    periods::ensureCalendarForYear(store(), 2011);
  }

  // The database itself refuses to write a row of `table` whose `codeField` is `code`
  // (`event`: INSERT or UPDATE), with the message "refused_asset", as a constraint of a
  // customer's own would: after the save wrote the asset's rows before it.
  void refuseRows(const std::string& event, const std::string& table, const std::string& codeField,
                  const std::string& code) {
    if (serverMode()) {
      asset8::testing::ServerDatabase::run(
          serverInfo(),
          "CREATE FUNCTION acme.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ "
          "BEGIN IF NEW.\"" +
              codeField + "\" = '" + code +
              "' THEN RAISE EXCEPTION 'refused_asset'; END IF; RETURN NEW; END $$; "
              "CREATE TRIGGER refuse BEFORE " +
              event + " ON acme.\"" + table + "\" FOR EACH ROW EXECUTE FUNCTION acme.refuse()");
      return;
    }
    sqlite3* db = nullptr;
    const std::string file = (home() / "COMPANY" / "ACME" / "company.db").string();
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql = "CREATE TRIGGER refuse BEFORE " + event + " ON \"" + table +
                            "\" WHEN NEW.\"" + codeField + "\" = '" + code +
                            "' BEGIN SELECT RAISE(ABORT, 'refused_asset'); END";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
  }

  // An ordinary user CLERK with the given flags.
  void asClerk(const std::string& viewData, const std::string& audit) {
    app::UserContext u;
    u.id = "CLERK";
    u.viewData = viewData;
    u.audit = audit;
    session->setUser(u);
  }

  // A new asset keyed in and saved (the working year's schedule).
  reg::SaveResult add(const std::string& no, const std::string& method, double factor, double cost,
                      const std::string& start, const std::string& convention = "P") {
    reg::AssetEdit e = assets->startNew();
    assets->set(e, "ASSET_NO", no);
    assets->set(e, "STD_METHOD", method);
    assets->set(e, "DEP_FACTOR", std::to_string(factor));
    assets->set(e, "STD_ISPRORATE_FULL", convention);
    assets->set(e, "PURCHASE_COST", Money::fromDouble(cost));
    assets->set(e, "START_DEPR", start);
    return assets->save(e);
  }
  // The straight-line asset of the examples: 6 000 over 5 years, prorated, from 201004.
  reg::SaveResult addSly(const std::string& no, const std::string& start = "201004") {
    return add(no, "SLY", 5, 6000, start);
  }

  reg::AssetKey key(const std::string& no) { return reg::AssetKey::live(no); }

  db::Record asset(const std::string& no) {
    auto r = assets->find(key(no));
    EXPECT_TRUE(r.has_value()) << no;
    return r ? *r : store().newRecord("ASSET");
  }

  // AMOUNT of each DEPR row of a year, period 01 to 12 ("-" for a missing row).
  std::vector<std::string> charges(const std::string& no, const std::string& year) {
    std::vector<std::string> out(12, "-");
    for (const auto& r : assets->depreciation(key(no), year))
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

  // Rows of an asset's child table in one year (PERIOD starting with the year).
  std::int64_t rowsOfYear(const std::string& table, db::FieldName codeField, const std::string& no,
                          const std::string& year) {
    return rows(
        table, {db::eq(codeField, no), {"PERIOD", db::Condition::Op::StartsWith, db::Value(year)}});
  }

  std::int64_t auditHeaders(const std::string& operation) {
    return rows("AUDITDET", {db::eq("OPERATION", operation)});
  }

  app::CompanyConnection connection;
  std::unique_ptr<app::Session> session;
  ScriptedPrompter prompter;
  std::unique_ptr<reg::AssetRegister> assets;
};

}  // namespace asset8::runs::testing
