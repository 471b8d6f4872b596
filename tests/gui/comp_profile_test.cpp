/*
 * Tests the company-profile screen against a fresh company with a 2010 financial year, opened by
 * the master user at period 201005. The fixture builds the installation, then the company, then
 * the session, and offers helpers that put currency codes and exchange rates straight into the
 * store before a screen is made. Each test drives TFm_CompProfile through its combos and buttons.
 * It then reads the outcome back from the FASYS and EX_RATE tables or from the prompter's
 * messages.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/setup/form_comp_profile.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

class CompProfileTest : public ::testing::Test {
 protected:
  // catalogue is initialised from home's path. This works because members initialise in
  // declaration order and home is declared first.
  CompProfileTest() : catalogue(app::Installation::open(home.path())) {
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    // session is optional so it can be opened only after the company has been created.
    session.emplace(catalogue.openCompany("ACME"));
    app::UserContext master;
    master.id = "MASTER";
    master.kind = app::UserKind::Master;
    session->setUser(master);
    session->setPeriod("201005");
  }
  void addCode(const char* code, const char* desc) {
    db::Record r = session->store().newRecord("CODE");
    r.set("CODE", code);
    r.set("CATEGORY", "CUR");
    r.set("DESC", desc);
    session->store().insert(r);
  }
  void addRate(const char* currency, const char* period, const char* rate) {
    db::Record r = session->store().newRecord("EX_RATE");
    r.set("CURRENCY_CODE", currency);
    // The year is the first four characters of the period: 201001 gives 2010.
    r.set("YEAR", std::string(period, 4));
    r.set("PERIOD", period);
    r.set("AMOUNT", *Money::parse(rate));
    session->store().insert(r);
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
};

TEST_F(CompProfileTest, LabelsFollowTheChoicesAndSaveWritesTheWorkingYear) {
  TFm_CompProfile screen(*session, prompter);
  EXPECT_EQ(screen.windowTitle(), "Company Parameter For Year : 2010");
  EXPECT_EQ(screen.factorLabel()->text(), "Mth.");  // the default SLM
  auto* method = static_cast<QComboBox*>(screen.editor("DEFAULT_DEPR"));
  method->setCurrentIndex(method->findData("SLY"));
  EXPECT_EQ(screen.factorLabel()->text(), "Year");
  auto* caFactor = static_cast<QComboBox*>(screen.editor("CA_FACTOR"));
  caFactor->setCurrentIndex(caFactor->findData("R"));
  EXPECT_EQ(screen.allowanceLabel()->text(), "Percents");
  auto* caMethod = static_cast<QComboBox*>(screen.editor("CA_METHOD"));
  caMethod->setCurrentIndex(caMethod->findData("F"));
  // Choosing method F disables the initial-percent box.
  EXPECT_FALSE(screen.editor("CA_INITIAL_PERCENT")->isEnabled());

  static_cast<QLineEdit*>(screen.editor("COMPANY"))->setText("Acme Holdings");
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  // Save is expected to raise no message at all.
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  const auto row = session->store().first(db::Read("FASYS", {db::eq("YEAR", "2010")}));
  EXPECT_EQ(row->str("COMPANY"), "Acme Holdings");
  EXPECT_EQ(row->str("DEFAULT_DEPR"), "SLY");
  EXPECT_EQ(row->str("CA_FACTOR"), "R");
}

TEST_F(CompProfileTest, ANewCompanySavesItsProfileUnchanged) {
  TFm_CompProfile screen(*session, prompter);
  auto* std = static_cast<QComboBox*>(screen.editor("STD_CURRENCY"));
  EXPECT_EQ(std->currentData().toString(), "SGD");
  EXPECT_EQ(std->currentText(), "Singapore Dollar  (SGD)");  // a code of the list
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  EXPECT_TRUE(prompter.said.empty()) << prompter.last();
}

TEST_F(CompProfileTest, ClosingNeedsAStandardCurrencyAndSetsItsRatesToOne) {
  addCode("USD", "US Dollar");
  addRate("USD", "201001", "1.3456");
  // This rate lies outside 2010, yet the loop below expects every USD rate to become 1.00 (100
  // cents).
  addRate("USD", "201107", "1.2000");
  TFm_CompProfile screen(*session, prompter);
  auto* std = static_cast<QComboBox*>(screen.editor("STD_CURRENCY"));
  // Choosing the entry with empty data leaves no standard currency, so Close must refuse.
  std->setCurrentIndex(std->findData(""));
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  // The screen is shown so that isVisible tells whether Close actually closed it.
  screen.show();
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Please select your STD Currency");
  EXPECT_TRUE(screen.isVisible());

  std->setCurrentIndex(std->findData("USD"));
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
  EXPECT_FALSE(screen.isVisible());
  for (const auto& r : session->store().read(db::Read("EX_RATE", {db::eq("CURRENCY_CODE", "USD")})))
    EXPECT_EQ(r.money("AMOUNT"), Money::fromCents(100)) << r.str("PERIOD");
}

TEST_F(CompProfileTest, ViewOnlyUsersGetNoSaveAndReadOnlyBoxes) {
  app::UserContext viewer;
  viewer.id = "VIEW";
  // No kind is set. viewData "T" alone is what the test relies on for the read-only screen.
  viewer.viewData = "T";
  session->setUser(viewer);
  TFm_CompProfile screen(*session, prompter);
  EXPECT_FALSE(screen.findChild<QPushButton*>("BtnSave")->isVisibleTo(&screen));
  EXPECT_TRUE(static_cast<QLineEdit*>(screen.editor("COMPANY"))->isReadOnly());
  EXPECT_FALSE(screen.editor("DEFAULT_DEPR")->isEnabled());
}

}  // namespace
}  // namespace asset8::gui
