#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/error.h"
#include "setup/common.h"
#include "support/company_fixture.h"
#include "support/rights_row.h"
#include "support/scripted_prompter.h"

namespace asset8::setup {

using asset8::testing::ScriptedPrompter;

using asset8::testing::refusal;

// A company "ACME" made from the shipped template in a fresh installation (first year
// 2010), with a session in period 201003 whose user is chosen per test; on either store
// (each suite of it says ASSET8_ON_BOTH_BACKENDS).
class SetupTest : public testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    connection = createCompany("ACME", "Acme Pte Ltd",
                               {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session = std::make_unique<app::Session>(*connection.store, "ACME");
    asMaster();
    session->setPeriod("201003");
  }
  void TearDown() override {
    session.reset();
    connection = {};
    CompanyFixture::TearDown();
  }

  db::Store& store() { return *connection.store; }

  void asMaster() { session->setUser({"MASTER", app::UserKind::Master}); }
  void asService() { session->setUser({"GLIMBERT", app::UserKind::Service}); }
  // An ordinary user CLERK with the given view-only flag and audit flag.
  void asClerk(const std::string& viewData = "N", const std::string& audit = "N") {
    app::UserContext u;
    u.id = "CLERK";
    u.viewData = viewData;
    u.audit = audit;
    session->setUser(u);
  }

  // A right of CLERK on a MENU key.
  void right(const std::string& menu, const std::string& write, const std::string& del) {
    static int item = 0;
    testing::addRightRow(store(), "CLERK", menu, true, write, del, ++item);
  }

  void code(const std::string& category, const std::string& c, const std::string& desc = "") {
    db::Record r = store().newRecord("CODE");
    r.set("CATEGORY", category);
    r.set("CODE", c);
    r.set("DESC", desc.empty() ? c + " description" : desc);
    store().insert(r);
  }

  void glCode(const std::string& gl, const std::string& type = "B") {
    db::Record r = store().newRecord("GLCODE");
    r.set("GLCODE", gl);
    r.set("DESC", gl + " account");
    r.set("GL_TYPE", type);
    store().insert(r);
  }

  // A live asset with one field set.
  void asset(const std::string& no, db::FieldName field, const std::string& value) {
    db::Record r = store().newRecord("ASSET");
    r.set("ASSET_NO", no);
    r.set("ASSET_FLAG", "A");
    r.set(field, value);
    store().insert(r);
  }

  // A movement of an asset.
  void movement(const std::string& assetNo) {
    db::Record r = store().newRecord("TRANSFER");
    r.set("ASSETS_CODE", assetNo);
    r.set("DATE_TRANSFER", Date::fromYmd(2010, 2, 1));
    store().insert(r);
  }

  std::int64_t rows(const std::string& table, std::vector<db::Condition> where = {}) {
    return store().count(table, where);
  }

  app::CompanyConnection connection;
  std::unique_ptr<app::Session> session;
  ScriptedPrompter prompter;
};

}  // namespace asset8::setup
