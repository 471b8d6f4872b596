#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "security/passwords.h"
#include "support/company_fixture.h"
#include "support/rights_row.h"
#include "support/scripted_prompter.h"

namespace asset8::security {

using asset8::testing::refusal;
using asset8::testing::ScriptedPrompter;

// A company "ACME" made from the shipped template in a fresh installation, with its
// first financial year 2010 (calendar year), and cheap password hashes; on either store
// (each suite of it says ASSET8_ON_BOTH_BACKENDS).
class CompanyTest : public testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    setHashCost({1, 8 * 1024});
    connection = createCompany("ACME", "Acme Pte Ltd",
                               {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
  }
  void TearDown() override {
    connection = {};
    setHashCost(interactiveCost());
    CompanyFixture::TearDown();
  }

  db::Store& store() { return *connection.store; }

  // A PASS row with a password stored as given (plain, as older versions kept it, or a
  // hash) and the given flags.
  void addUser(const std::string& id, const std::string& password, const std::string& audit = "T",
               const std::string& lock = "") {
    db::Record r = store().newRecord("PASS");
    r.set("ID", id);
    r.set("PASSWORD", password);
    r.set("PASS_NAME", id + " name");
    r.set("QUERY", "N");
    r.set("VIEWDATA", "N");
    r.set("HIDEWAGE", "N");
    r.set("AUDIT", audit);
    r.set("LOCK", lock);
    r.set("RENEW_PERIOD", 3);
    store().insert(r);
  }

  db::Record user(const std::string& id) {
    auto r = store().seek("PASS", "PRIMARY", {db::Value(id)});
    EXPECT_TRUE(r.has_value()) << id;
    return r ? *r : store().newRecord("PASS");
  }

  void addRight(const std::string& id, const std::string& menu, bool access,
                const std::string& write, const std::string& del, int item = 1) {
    testing::addRightRow(store(), id, menu, access, write, del, item);
  }

  app::CompanyConnection connection;
};

}  // namespace asset8::security
