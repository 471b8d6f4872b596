/*
 * Checks the rights catalogue a new company gets (its PASSDEF rows) against the control centre's
 * controls and the right checks made by the setup, transaction and period code. The fixture
 * creates company ACME for the year 2010 in a temporary installation, logs in as MASTER in 201005,
 * and loads each PASSDEF row into `catalogued`. A low password-hashing cost is set for the fixture
 * and set back to the interactive cost in the destructor.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/session.h"
#include "core/text.h"
#include "periods/calendar.h"
#include "security/passwords.h"
#include "security/rights.h"
#include "security/users.h"
#include "setup/category_defaults.h"
#include "setup/codes.h"
#include "setup/exchange_rates.h"
#include "setup/ledger_codes.h"
#include "setup/parameters.h"
#include "support/temp_dir.h"
#include "transactions/cost_allocation.h"
#include "transactions/disposal.h"

namespace asset8::gui {
namespace {

// The functions a new company offers rights on (PASSDEF), against the control centre's
// items and the rights the screens check.
class RightsCatalogueTest : public ::testing::Test {
 protected:
  RightsCatalogueTest() : catalogue(app::Installation::open(home.path())) {
    // A cheap hash keeps user creation in the second test fast.
    security::setHashCost({1, 8 * 1024});
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    app::UserContext master;
    master.id = "MASTER";
    master.kind = app::UserKind::Master;
    session->setUser(master);
    session->setPeriod("201005");
    session->store().each(db::Read("PASSDEF"), [this](const db::Record& r) {
      // Keys are upper-cased, so lookups ignore case. For example, GL_Account_setup and
      // GL_Account_Setup find the same row.
      catalogued[text::upper(r.str("MENU"))] = {r.logical("WRITENO"), r.logical("DELETENO")};
      return true;
    });
  }
  ~RightsCatalogueTest() override { security::setHashCost(security::interactiveCost()); }

  testing::TempDir home;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
  // MENU (upper case) -> write and delete not applicable.
  std::map<std::string, std::pair<bool, bool>> catalogued;
};

TEST_F(RightsCatalogueTest, EveryItemAUserSeesCanBeGivenOrWithheld) {
  const app::ControlCentreLayout& layout = app::controlCentreLayout();
  // Controls that rights never decide: the currency views, the two exclusions always
  // offered, the way out, and what is hidden or kept whoever logs in. The code-list
  // menu that pops up again hangs from "Other Codes Setup", whose row decides it.
  std::set<std::string> exempt = {"BTNChgPeriod", "TransparentButton1", "TransparentButton2"};
  // Every currency view is exempt.
  for (const auto& [name, view] : layout.views) exempt.insert(name);
  // Every entry of a pop-up menu is exempt, because the row of the control that opens the menu
  // decides it.
  for (const auto& popup : layout.popups)
    for (const auto& e : popup.entries) exempt.insert(e.control);
  for (const app::Control& c : app::controlCentreControls()) {
    // Hidden controls, controls whose state is kept, service-user-only controls and exempt names
    // are not checked.
    if (!c.visible || c.keepState || c.serviceUserOnly || exempt.count(c.name)) continue;
    EXPECT_TRUE(catalogued.count(text::upper(c.name))) << c.name << " has no catalogue row";
    // When a control names a write right, that right must have a row, and its write mode must not
    // be marked not applicable.
    if (!c.writeRight.empty()) {
      auto it = catalogued.find(text::upper(c.writeRight));
      // A missing row stops the test, because the dereference that follows would be invalid.
      ASSERT_NE(it, catalogued.end()) << c.writeRight;
      EXPECT_FALSE(it->second.first) << c.name << ": its write right is marked not applicable";
    }
  }
}

TEST_F(RightsCatalogueTest, AUserGivenEveryRightPassesEveryCheckTheScreensMake) {
  struct Check {
    std::string_view menu;
    char mode;
  };
  // Each entry pairs a menu with the mode that the screens check for it. A menu can appear once
  // for write and once for delete.
  const std::vector<Check> checks = {
      {setup::kCodeWriteRight.menu, security::kWrite},
      {setup::kCodeDeleteRight.menu, security::kDelete},
      {setup::kGroupDeleteRight.menu, security::kDelete},
      {setup::kGlWriteRight.menu, security::kWrite},
      {setup::kGlDeleteRight.menu, security::kDelete},
      {setup::kMappingWriteRight.menu, security::kWrite},
      {setup::kMappingDeleteRight.menu, security::kDelete},
      {setup::kCategorySetupWriteRight.menu, security::kWrite},
      {setup::kCategorySetupDeleteRight.menu, security::kDelete},
      {setup::kCapitalSetupWriteRight.menu, security::kWrite},
      {setup::kCapitalSetupDeleteRight.menu, security::kDelete},
      {setup::kCurrencyWriteRight.menu, security::kWrite},
      {setup::kCurrencyDeleteRight.menu, security::kDelete},
      {setup::kParameterWriteRight.menu, security::kWrite},
      {transactions::kRightMenu, security::kWrite},
      {transactions::kRightMenu, security::kDelete},
      {transactions::kDisposalRightMenu, security::kWrite},
      {transactions::kDisposalRightMenu, security::kDelete},
      {periods::kRightMenu, security::kWrite},
      {periods::kRightMenu, security::kDelete},
  };
  // "&New" selects every right, as the users screen does.
  security::UserMaintenance users(*session);
  // Creating the user with the default selection gives every right.
  users.create(Date::fromYmd(2010, 5, 1));
  users.fields().id = "ANN";
  users.save();
  // The screen is saved and closed before any rights are checked.
  users.close();
  for (const Check& c : checks) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.mode);
    EXPECT_TRUE(catalogued.count(text::upper(std::string(c.menu)))) << "no catalogue row";
    // The right is checked against the store for ANN, not against the current session's user.
    EXPECT_TRUE(security::checkRight(session->store(), "ANN", c.menu, c.mode));
  }
}

}  // namespace
}  // namespace asset8::gui
