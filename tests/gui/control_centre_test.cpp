#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/session.h"
#include "gui/app/form_main.h"
#include "gui/security/form_login2.h"
#include "security/passwords.h"
#include "support/rights_row.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

// Types into the login dialog once it is shown and presses a button.
void answerLogin(TFormLogin2& login, QString id, QString password, QString period = {},
                 const char* button = "BtnLogin") {
  QTimer::singleShot(0, &login, [&login, id, password, period, button] {
    login.idBox()->setText(id);
    login.passwordBox()->setText(password);
    if (!period.isEmpty()) login.periodBox()->setText(period);
    QTest::mouseClick(login.findChild<QPushButton*>(button), Qt::LeftButton);
  });
}

// Takes the next step inside the dialog's loop as soon as `ready` holds, however long the
// dialog takes to get there. Should it not within seconds, the step runs all the same, so
// that its checks say what went wrong and its button still closes the dialog.
void once(QObject* context, std::function<bool()> ready, std::function<void()> step) {
  auto* poll = new QTimer(context);
  poll->setInterval(5);
  QObject::connect(
      poll, &QTimer::timeout, context,
      [poll, deadline = QDeadlineTimer(10000), ready = std::move(ready), step = std::move(step)] {
        if (!ready() && !deadline.hasExpired()) return;
        poll->stop();
        poll->deleteLater();
        step();
      });
  poll->start();
}

class ControlCentreTest : public ::testing::Test {
 protected:
  ControlCentreTest() : catalogue(app::Installation::open(home.path())) {
    security::setHashCost({1, 8 * 1024});
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    options.today = Date::fromYmd(2010, 5, 20);
    login.emplace(*session, options, prompter);
  }
  ~ControlCentreTest() override { security::setHashCost(security::interactiveCost()); }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
  security::LoginOptions options;
  std::optional<TFormLogin2> login;
};

TEST_F(ControlCentreTest, MasterLogsInSeesTheStatusChangesPeriodAndLeaves) {
  answerLogin(*login, "MASTER", "wrong");
  once(
      &*login, [this] { return prompter.last() == "Invalid Password!"; },
      [this] {
        EXPECT_EQ(prompter.last(), "Invalid Password!");
        login->passwordBox()->setText("9468");
        QTest::mouseClick(login->findChild<QPushButton*>("BtnLogin"), Qt::LeftButton);
      });
  ASSERT_TRUE(login->run(false));
  EXPECT_FALSE(login->cancelButton()->isVisible());
  session->enter(catalogue);
  EXPECT_EQ(catalogue.find("ACME")->openLogins, 1);

  TFmFAMain centre(*session, *login, prompter, true);
  centre.showSession();
  EXPECT_EQ(centre.panel(0)->text(), "User:MASTER");
  EXPECT_EQ(centre.panel(1)->text(), "Prd:201005");
  EXPECT_EQ(centre.panel(2)->text(), "Query : ALL");
  EXPECT_EQ(centre.panel(3)->text(), "Rec:0");
  EXPECT_EQ(centre.windowTitle(), "Acme Pte Ltd");
  EXPECT_TRUE(centre.button("TransparentButton1")->isChecked());
  EXPECT_TRUE(centre.button("TransparentButton3")->isChecked());
  EXPECT_FALSE(centre.button("TTCapitalAllowance")->isVisibleTo(&centre));
  EXPECT_TRUE(centre.button("TTUpdateAssets")->isVisibleTo(&centre));
  // A command whose screen this build does not have is there, but disabled.
  EXPECT_FALSE(centre.action("JournalLedgerExport1")->isEnabled());
  EXPECT_TRUE(centre.action("QueryExpert1")->isEnabled());
  EXPECT_TRUE(centre.action("AssetPeriod")->isEnabled());
  EXPECT_TRUE(centre.action("QuickEntry1")->isEnabled());

  // The recalculation asks first; Yes runs it over the (empty) register.
  ASSERT_TRUE(centre.action("PrepareCurrentPeriodReport")->isEnabled());
  prompter.answers = {false};
  centre.action("PrepareCurrentPeriodReport")->trigger();
  EXPECT_EQ(prompter.last(), "Recalculate record for current period ?");
  prompter.answers = {true};
  centre.action("PrepareCurrentPeriodReport")->trigger();
  EXPECT_EQ(centre.panel(1)->text(), "Prd:201005");  // the working period is given back

  // Change Period/Exit: Cancel keeps the user and takes the period in the box; what
  // follows a login (a preset query's run) follows it again.
  int afterLogin = 0;
  centre.setAfterLogin([&afterLogin] { ++afterLogin; });
  QTimer::singleShot(0, &*login, [this] {
    EXPECT_TRUE(login->cancelButton()->isVisible());
    QTest::keyClick(login->periodBox(), Qt::Key_PageUp);
    EXPECT_EQ(login->periodBox()->text(), "201006");
    QTest::mouseClick(login->cancelButton(), Qt::LeftButton);
  });
  centre.BTNChgPeriodClick();
  EXPECT_EQ(centre.panel(1)->text(), "Prd:201006");
  EXPECT_EQ(afterLogin, 1);

  // The exchange-rate view shows its label; the standard view hides it.
  QTest::mouseClick(centre.button("btnExgRate"), Qt::LeftButton);
  EXPECT_TRUE(centre.rateLabel()->isVisibleTo(&centre));
  QTest::mouseClick(centre.button("btnStd"), Qt::LeftButton);
  EXPECT_FALSE(centre.rateLabel()->isVisibleTo(&centre));

  // Logout leaves the company.
  QTimer::singleShot(0, &*login, [this] {
    QTest::mouseClick(login->findChild<QPushButton*>("BtnLogout"), Qt::LeftButton);
  });
  centre.BTNChgPeriodClick();
  EXPECT_EQ(afterLogin, 1) << "not after a logout";
  session->leave();
  const auto row = catalogue.find("ACME");
  EXPECT_EQ(row->openLogins, 0);
  EXPECT_EQ(row->totalAssets, 0);
}

TEST_F(ControlCentreTest, RightsDecideWhichButtonsAndItemsAUserSees) {
  db::Store& store = session->store();
  db::Record user = store.newRecord("PASS");
  user.set("ID", "ANN");
  user.set("PASSWORD", "secret");
  user.set("VIEWDATA", "N");
  store.insert(user);
  testing::addRightRow(store, "ANN", "TTDisposeAssets", false, "", "", 1);
  testing::addRightRow(store, "ANN", "AssetPeriod", false, "", "", 2);
  testing::addRightRow(store, "ANN", "QueryBtn", true, "", "", 3);
  answerLogin(*login, "ANN", "secret", "201005");
  ASSERT_TRUE(login->run(false));
  TFmFAMain centre(*session, *login, prompter, true);
  centre.showSession();
  EXPECT_EQ(centre.panel(0)->text(), "User:ANN");
  EXPECT_FALSE(centre.button("TTDisposeAssets")->isVisibleTo(&centre));
  EXPECT_TRUE(centre.button("QueryBtn")->isVisibleTo(&centre));
  EXPECT_TRUE(centre.button("TAssetSetup")->isVisibleTo(&centre));  // no row: as designed
  EXPECT_FALSE(centre.action("AssetPeriod")->isEnabled());
}

// The rights check of every face walks from an item up to its button through the
// parents the domain gives; the menus on the screen must agree with them.
TEST_F(ControlCentreTest, EachItemSitsInTheMenuItsRightsHangFrom) {
  TFmFAMain centre(*session, *login, prompter, true);
  int checked = 0;
  for (const auto& c : app::controlCentreControls()) {
    if (c.kind != app::Control::Kind::MenuItem) continue;
    SCOPED_TRACE(c.name);
    QAction* a = centre.action(c.name);
    if (!a) continue;
    // The nearest enclosing control with a name: a sub-menu's item or the button.
    QWidget* w = nullptr;
    for (QObject* o : a->associatedObjects())
      if (auto* m = qobject_cast<QMenu*>(o); m && m->menuAction() != a) w = m;
    std::string found;
    for (; w && found.empty(); w = w->parentWidget()) {
      if (auto* m = qobject_cast<QMenu*>(w))
        found = m->menuAction()->objectName().toStdString();
      else if (qobject_cast<QPushButton*>(w))
        found = w->objectName().toStdString();
    }
    EXPECT_EQ(found, c.parent);
    ++checked;
  }
  EXPECT_GT(checked, 90);
}

TEST_F(ControlCentreTest, LoginRefusalsKeepTheDialogOpen) {
  answerLogin(*login, "NOBODY", "x");
  once(
      &*login, [this] { return prompter.last() == "Unauthorized user"; },
      [this] {
        EXPECT_EQ(prompter.last(), "Unauthorized user");
        login->periodBox()->setText("209905");
        QTest::mouseClick(login->findChild<QPushButton*>("BtnLogin"), Qt::LeftButton);
      });
  once(
      &*login, [this] { return prompter.last() == "Database Year Not Defined !"; },
      [this] {
        EXPECT_EQ(prompter.last(), "Database Year Not Defined !");
        QTest::mouseClick(login->findChild<QPushButton*>("BtnLogout"), Qt::LeftButton);
      });
  EXPECT_FALSE(login->run(false));
}

}  // namespace
}  // namespace asset8::gui
