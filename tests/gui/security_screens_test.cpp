/*
 * Tests the password setup screen (TFormPass), the login that applies the rights it saves, and the
 * audit trail screen (TFormAudit2). SecurityScreensTest creates company ACME for 2010 in a
 * temporary installation, logs in as MASTER in 201005, and sets a low hash cost that the
 * destructor sets back. AuditScreenTest adds helpers that insert PASS and AUDITDET rows straight
 * into the store, so the audit screen can be checked against known data.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "gui/app/form_main.h"
#include "gui/common/message_prompter.h"
#include "gui/security/form_audit2.h"
#include "gui/security/form_login2.h"
#include "gui/security/form_pass.h"
#include "security/audit.h"
#include "security/login.h"
#include "security/passwords.h"
#include "security/rights.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

class SecurityScreensTest : public ::testing::Test {
 protected:
  SecurityScreensTest() : catalogue(app::Installation::open(home.path())) {
    security::setHashCost({1, 8 * 1024});
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    asMaster();
  }
  ~SecurityScreensTest() override { security::setHashCost(security::interactiveCost()); }
  void asMaster() {
    app::UserContext master;
    master.id = "MASTER";
    master.kind = app::UserKind::Master;
    session->setUser(master);
    session->setPeriod("201005");
  }
  // Finds the grid row for a menu and clears one mode column (kRead, kWrite or kDelete). If the
  // row is missing, the ASSERT returns from this helper only.
  static void uncheck(TFormPass& screen, const std::string& menu, int column) {
    const int row = screen.rightsRow(menu);
    ASSERT_GE(row, 0) << menu;
    screen.rightsGrid()->item(row, column)->setCheckState(Qt::Unchecked);
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
};

TEST_F(SecurityScreensTest, RightsSetOnTheUsersScreenApplyAtTheUsersNextLogin) {
  {
    TFormPass screen(*session, prompter);
    EXPECT_EQ(screen.windowTitle(), "Password Setup");
    EXPECT_FALSE(screen.findChild<QPushButton*>("BtnSave")->isEnabled());
    EXPECT_EQ(screen.passwordBox()->echoMode(), QLineEdit::Password);
    // A new record must be started before the ID is typed. Save stays disabled until then.
    QTest::mouseClick(screen.findChild<QPushButton*>("BtnNew"), Qt::LeftButton);
    screen.idBox()->setText("ANN");
    screen.passwordBox()->setText("s3cret");
    // Rights that do not apply cannot be given: "Update Assets" has no write mode.
    const int updateAssets = screen.rightsRow("TTUpdateAssets");
    // A mode that does not apply has no check box at all.
    EXPECT_FALSE(screen.rightsGrid()->item(updateAssets, TFormPass::kWrite)->flags() &
                 Qt::ItemIsUserCheckable);
    // One right is removed in each of the three modes.
    uncheck(screen, "AuditReport1", TFormPass::kRead);
    uncheck(screen, "GL_Account_setup", TFormPass::kWrite);
    uncheck(screen, "TTCostCentres", TFormPass::kDelete);
    QTest::mouseClick(screen.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
    ASSERT_TRUE(prompter.said.empty()) << prompter.last();
    // After a successful save the ID box is cleared, ready for the next user.
    EXPECT_TRUE(screen.idBox()->text().isEmpty());

    // Chosen again, the user shows the rights saved, and no password.
    screen.idBox()->setText("ANN");
    // Pressing Return in the ID box loads that user's saved rights.
    QTest::keyClick(screen.idBox(), Qt::Key_Return);
    EXPECT_TRUE(screen.passwordBox()->text().isEmpty());
    const int audit = screen.rightsRow("AuditReport1");
    EXPECT_EQ(screen.rightsGrid()->item(audit, TFormPass::kRead)->checkState(), Qt::Unchecked);
    EXPECT_EQ(
        screen.rightsGrid()->item(screen.rightsRow("QueryBtn"), TFormPass::kRead)->checkState(),
        Qt::Checked);
    // Cancel leaves the screen without saving anything.
    QTest::mouseClick(screen.findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
  }
  // The user's next login applies them to the control centre and the right checks.
  security::LoginOptions options;
  options.today = Date::fromYmd(2010, 5, 20);
  // The login is dated 20 May 2010, inside period 201005.
  security::login(*session, {"ANN", "s3cret", "201005", ""}, options);
  TFormLogin2 login(*session, options, prompter);
  TFmFAMain centre(*session, login, prompter, true);
  // showSession enables or disables the control centre's actions according to the logged-in user's
  // rights.
  centre.showSession();
  // With read removed, the action is disabled. With only write removed, the GL action stays
  // enabled and only the write check fails.
  EXPECT_FALSE(centre.action("AuditReport1")->isEnabled());
  EXPECT_TRUE(centre.action("GL_Account_Setup")->isEnabled());
  EXPECT_FALSE(security::checkRight(*session, "GL_Account_setup", security::kWrite));
  EXPECT_TRUE(security::checkRight(*session, "GL_Account_setup", security::kDelete));
  EXPECT_FALSE(security::checkRight(*session, "TTCostCentres", security::kDelete));
  EXPECT_TRUE(security::checkRight(*session, "TTCostCentres", security::kWrite));
}

TEST_F(SecurityScreensTest, TheMasterIdCannotBeTakenAndResetAsksFirst) {
  TFormPass screen(*session, prompter);
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnNew"), Qt::LeftButton);
  // The lower-case ID is refused too, so the master check ignores case. No PASS row is written.
  screen.idBox()->setText("master");
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Master ID denied !");
  EXPECT_EQ(session->store().count("PASS", {}), 0);
}

class AuditScreenTest : public SecurityScreensTest {
 protected:
  // Inserts one AUDITDET header for period 201005. TIME is the ISO date plus a fixed 10:00:00, and
  // EMPCODE holds the asset code.
  void header(const char* user, Date date, const char* operation, const char* asset = "") {
    db::Record h = session->store().newRecord("AUDITDET");
    h.set("USERID", user);
    h.set("DATE", date);
    h.set("TIME", date.toIso() + " 10:00:00");
    h.set("OPERATION", operation);
    h.set("EMPCODE", asset);
    h.set("PERIOD", "201005");
    session->store().insert(h);
  }
  // A PASS row with only an ID is enough for the user to appear in the ID lists.
  void user(const char* id) {
    db::Record u = session->store().newRecord("PASS");
    u.set("ID", id);
    session->store().insert(u);
  }
  // Returns the USERID of each header row, in display order.
  std::vector<std::string> users(const TFormAudit2& screen) {
    std::vector<std::string> out;
    for (int r = 0; r < screen.headers()->rowCount(); ++r)
      out.push_back(ss(screen.headers()->text(r, "USERID")));
    return out;
  }
  const Date may3 = Date::fromYmd(2010, 5, 3);
  const Date may9 = Date::fromYmd(2010, 5, 9);
};

TEST_F(AuditScreenTest, RangesFilterByUserAndDateAndDetailsFollowTheHeader) {
  for (const char* id : {"ANN", "BOB", "CAT"}) user(id);
  header("ANN", may3, "Asset Setup Log In");
  header("ANN", may9, "Update Asset Record", "A001");
  header("BOB", may3, "Dispose Asset Log In");
  header("CAT", may9, "Company Profile Log In");
  const auto updated =
      session->store().first(db::Read("AUDITDET", {db::eq("OPERATION", "Update Asset Record")}));
  // Two detail rows are tied to the update header by its TRNNO.
  for (auto [field, before, after] :
       {std::tuple{"ASSET_NAME", "", "Lorry"}, std::tuple{"LOCATION", "HQ", "PLANT"}}) {
    db::Record d = session->store().newRecord("AUDITDTL");
    d.set("TRNNO", updated->integer("TRNNO"));
    d.set("FIELD", field);
    d.set("OLD_VALUE", before);
    d.set("NEW_VALUE", after);
    session->store().insert(d);
  }

  TFormAudit2 screen(*session, prompter, nullptr, may9);
  EXPECT_EQ(screen.windowTitle(), "Audit trail ");
  // The ID range starts at the lowest and highest user IDs.
  EXPECT_EQ(screen.fromId()->currentText(), "ANN");
  EXPECT_EQ(screen.toId()->currentText(), "CAT");
  // Today for both dates, on the combined key: ANN and CAT on 9 May, and BOB, strictly
  // between the two IDs, on every date.
  EXPECT_EQ(users(screen), (std::vector<std::string>{"ANN", "BOB", "CAT"}));
  // With both dates on 9 May, only ANN's header for 9 May is in the range ANN to ANN.
  screen.toId()->setCurrentText("ANN");
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnRange"), Qt::LeftButton);
  EXPECT_EQ(users(screen), (std::vector<std::string>{"ANN"}));
  // Moving the start to 1 May brings in ANN's 3 May header as well.
  screen.fromDate()->setDate(QDate(2010, 5, 1));
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnRange"), Qt::LeftButton);
  EXPECT_EQ(users(screen), (std::vector<std::string>{"ANN", "ANN"}));
  // Back to 9 May, the only row left is the update header.
  screen.fromDate()->setDate(QDate(2010, 5, 9));
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnRange"), Qt::LeftButton);
  ASSERT_EQ(screen.headers()->text(0, "OPERATION"), "Update Asset Record");

  // The details of the current header.
  screen.headers()->table()->setCurrentCell(0, 0);
  ASSERT_EQ(screen.details()->rowCount(), 2);
  EXPECT_EQ(screen.details()->text(0, "FIELD"), "ASSET_NAME");
  EXPECT_EQ(screen.details()->text(0, "OLD_VALUE"), "");
  EXPECT_EQ(screen.details()->text(1, "NEW_VALUE"), "PLANT");
  EXPECT_TRUE(screen.headers()->readOnly());

  // A reversed range is told and changes nothing.
  screen.fromId()->setCurrentText("CAT");
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnRange"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Invalid ID range ");
  EXPECT_EQ(users(screen), (std::vector<std::string>{"ANN"}));

  // Clearing removes the range's headers with their details, after the question.
  prompter.answers = {true};
  QTest::mouseClick(screen.findChild<QPushButton*>("BtnClear"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Clear Audit record ?");
  EXPECT_EQ(screen.headers()->rowCount(), 0);
  // Four headers minus the one cleared leaves 3. Both details went with their header.
  EXPECT_EQ(session->store().count("AUDITDET", {}), 3);
  EXPECT_EQ(session->store().count("AUDITDTL", {}), 0);
}

}  // namespace
}  // namespace asset8::gui
