/*
 * Tests the setup screens: currency rates, group defaults, the GL account table and field
 * captions. The fixture creates company ACME for 2010 in a temporary installation and works as
 * MASTER in 201005. addCode inserts CODE rows whose description is the code followed by "
 * description". Dialogs opened modally by a screen are driven through onNextModal, which must be
 * armed before the call that opens them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/common/message_prompter.h"
#include "gui/setup/form_code.h"
#include "gui/setup/form_curr_setup.h"
#include "gui/setup/form_fa_mod_field.h"
#include "gui/setup/form_gltable.h"
#include "gui/setup/form_group_code.h"
#include "setup/captions.h"
#include "setup/exchange_rates.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

// Runs `step` on the modal dialog that opens next.
template <typename Dialog>
void onNextModal(std::function<void(Dialog&)> step) {
  // A zero-delay shot runs only once the event loop turns, which happens inside the new dialog's
  // modal loop, so activeModalWidget is that dialog.
  QTimer::singleShot(0, [step] {
    auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    step(*d);
  });
}

class SetupScreensTest : public ::testing::Test {
 protected:
  SetupScreensTest() : catalogue(app::Installation::open(home.path())) {
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    asUser("MASTER", app::UserKind::Master);
    session->setPeriod("201005");
  }
  void asUser(const char* id, app::UserKind kind) {
    app::UserContext u;
    u.id = id;
    u.kind = kind;
    session->setUser(u);
  }
  void addCode(const char* category, const char* code) {
    db::Record r = session->store().newRecord("CODE");
    r.set("CATEGORY", category);
    r.set("CODE", code);
    r.set("DESC", std::string(code) + " description");
    session->store().insert(r);
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
};

TEST_F(SetupScreensTest, CurrencyRatesShowTheWorkingYearAndRefuseARateOfZeroOrBelow) {
  TFmCurrSetup screen(*session, prompter);
  TableGrid* grid = screen.grid();
  EXPECT_EQ(screen.windowTitle(), "Currency Setup");
  EXPECT_EQ(screen.currency(), "SGD");
  // One row is shown for each period of 2010, from 201001 to 201012.
  ASSERT_EQ(grid->rowCount(), 12);
  EXPECT_EQ(grid->text(0, "PERIOD"), "201001");
  EXPECT_EQ(grid->text(11, "PERIOD"), "201012");

  // Zero and negative rates are both refused. cancel drops the edit before the next try.
  for (const char* bad : {"0", "-1.5"}) {
    grid->table()->setCurrentCell(2, 1);
    grid->setValue(2, "AMOUNT", bad);
    EXPECT_FALSE(grid->post());
    EXPECT_EQ(prompter.last(), "Exchange rate must be greater than 0 !");
    grid->cancel();
  }
  // Row 2 is period 201003. The check below expects 1.3456 to be stored as
  // Money::fromUnits(13456).
  grid->setValue(2, "AMOUNT", "1.3456");
  EXPECT_TRUE(grid->post());
  EXPECT_EQ(setup::ExchangeRates(*session).rates("SGD", "2010")[2].amount, Money::fromUnits(13456));

  // A currency that is not a code yet: the currency list opens with it, and once it is
  // saved there the screen shows its twelve periods.
  onNextModal<TFormCode>([](TFormCode& list) {
    EXPECT_EQ(list.windowTitle(), "Currency  Code Maintenance");
    TableGrid* g = list.grid();
    EXPECT_EQ(g->text(g->rowCount() - 1, "CODE"), "USD");
    g->setValue(g->rowCount() - 1, "DESC", "US Dollar");
    QTest::mouseClick(list.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
  });
  // The scripted yes answers the save question asked after the list closes.
  prompter.answers = {true};  // "Save record ?"
  screen.chooseCurrency("USD");
  EXPECT_EQ(screen.currency(), "USD");
  EXPECT_EQ(screen.currencyBox()->currentData().toString(), "USD");
  EXPECT_EQ(grid->rowCount(), 12);
  // Adding the currency also creates its twelve EX_RATE rows.
  EXPECT_EQ(session->store().count("EX_RATE", {db::eq("CURRENCY_CODE", "USD")}), 12);
}

TEST_F(SetupScreensTest, GroupDefaultsLookUpTheirCodesAndRefuseUnknownOnes) {
  addCode("LOC", "HQ");
  TFmGroupCode screen(*session, prompter);
  TableGrid* grid = screen.grid();
  // startInsert appends the new row at the end, so its index is rowCount() - 1.
  ASSERT_TRUE(grid->startInsert());
  const int row = grid->rowCount() - 1;
  grid->setValue(row, "GROUP_CODE", "VEH");
  // A location with no CODE row is refused when the row is posted.
  grid->setValue(row, "LOCATION", "NOWHERE");
  EXPECT_FALSE(grid->post());
  EXPECT_EQ(prompter.last(), "Invalid Code !");

  // The look-up of the location column opens the location list with what was typed,
  // and the code chosen there comes back into the cell.
  grid->table()->setCurrentCell(row, grid->column("LOCATION"));
  grid->setValue(row, "LOCATION", "HQ");
  onNextModal<TFormCode>([](TFormCode& list) {
    EXPECT_EQ(list.grid()->currentRecord()->str("CODE"), "HQ");
    QTest::mouseClick(list.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
  });
  // Alt+Down opens the location list positioned on HQ. Closing the list puts the chosen code back
  // into the cell.
  QTest::keyClick(grid->table(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(grid->text(row, "LOCATION"), "HQ");
  EXPECT_TRUE(grid->post());
  const auto stored = session->store().first(db::Read("GRPCODE", {db::eq("GROUP_CODE", "VEH")}));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->str("LOCATION"), "HQ");
}

TEST_F(SetupScreensTest, TheGlTableStartsWithTheTypedAccountAndCloseSavesIt) {
  // The account passed in becomes a new row that is already being inserted.
  TFormGLTABLE screen(*session, prompter, "4000-100");
  TableGrid* grid = screen.grid();
  ASSERT_TRUE(grid->inserting());
  grid->setValue(grid->rowCount() - 1, "DESC", "Motor vehicles");
  // The type is stored as B and shown as Balance, as the checks below show.
  grid->setValue(grid->rowCount() - 1, "GL_TYPE", "B");
  EXPECT_EQ(grid->text(grid->rowCount() - 1, "GL_TYPE"), "Balance");
  screen.show();
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
  // Closing with a pending insert posts it without asking anything.
  EXPECT_TRUE(prompter.said.empty()) << prompter.last();  // no question: it posts
  EXPECT_EQ(screen.result(), "4000-100");
  const auto row = session->store().first(db::Read("GLCODE", {db::eq("GLCODE", "4000-100")}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->str("GL_TYPE"), "B");
}

TEST_F(SetupScreensTest, CaptionsReachTheRegisterScreensAndKeepToTheirLength) {
  TFmFAModField screen(*session, prompter);
  // This button is offered only to the service user, and the fixture logs in as MASTER.
  EXPECT_EQ(screen.findChild<QPushButton*>("BtnNewField"), nullptr);  // the service user's
  TableGrid* grid = screen.grid();
  int assetNo = -1;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->text(r, "COMPONENT_NAME") == "ASSET_NO") assetNo = r;
  ASSERT_GE(assetNo, 0);
  // The WIDTH cell cannot be edited.
  EXPECT_FALSE(grid->table()->item(assetNo, grid->column("WIDTH"))->flags() & Qt::ItemIsEditable);

  grid->table()->setCurrentCell(assetNo, grid->column("CUR_FIELDNAME"));
  // This caption is 34 characters, over the 25-character limit.
  grid->setValue(assetNo, "CUR_FIELDNAME", "An asset code caption far too long");
  EXPECT_FALSE(grid->post());
  EXPECT_EQ(prompter.last(), "Max. length of field is 25 characters !");
  grid->setValue(assetNo, "CUR_FIELDNAME", "Tag No.");
  EXPECT_TRUE(grid->post());
  // The caption is saved for screen 1QENTRY under the component ASSET_NO.
  EXPECT_EQ(setup::screenCaptions(session->store(), "1QENTRY")["ASSET_NO"], "Tag No.");

  // Another screen's captions, and the close question of a pending change.
  screen.chooseScreen("6AMOVE");
  ASSERT_GT(grid->rowCount(), 0);
  grid->table()->setCurrentCell(0, grid->column("CUR_FIELDNAME"));
  grid->setValue(0, "CUR_FIELDNAME", "Moved");
  // The scripted yes answers the save question that reject asks about the pending change.
  prompter.answers = {true};
  screen.show();
  screen.reject();
  EXPECT_EQ(prompter.last(), "Save this changes? ");
  // The component name is read back from the grid, so the check does not depend on which component
  // comes first.
  const std::string component = ss(grid->text(0, "COMPONENT_NAME"));
  EXPECT_EQ(setup::screenCaptions(session->store(), "6AMOVE")[component], "Moved");

  // Switched to a service user, a new screen offers the new-field button.
  asUser("GLIMBERT", app::UserKind::Service);
  TFmFAModField service(*session, prompter);
  EXPECT_NE(service.findChild<QPushButton*>("BtnNewField"), nullptr);
}

}  // namespace
}  // namespace asset8::gui
