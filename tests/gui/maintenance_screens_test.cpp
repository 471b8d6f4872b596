// The data maintenance screen, the backup and restore window and the transfer window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>

#include "app/session.h"
#include "gui/app/form_company.h"
#include "gui/maintenance/form8.h"
#include "gui/maintenance/form_data_maintenance.h"
#include "gui/maintenance/form_zip2.h"
#include "security/passwords.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "utilities/company_archive.h"
#include "utilities/data_maintenance.h"
#include "utilities/record_transfer.h"

namespace asset8::gui {
namespace {

namespace fs = std::filesystem;
// Long enough to be accepted for both backup and restore, where "too short" is refused.
const QString kPassword = "a long archive password";

// Each test gets a fresh installation holding one company, ACME. codes() counts its CODE records,
// so a restore can be seen undoing an added code.
class MaintenanceScreensTest : public ::testing::Test {
 protected:
  MaintenanceScreensTest() : catalogue(app::Installation::open(home.path())) {
    catalogue.createCompany("ACME", "Acme Pte Ltd", {Date::fromYmd(2010, 1, 1), {}});
  }
  static void click(QWidget& w, const char* name) {
    QTest::mouseClick(w.findChild<QPushButton*>(name), Qt::LeftButton);
  }
  std::int64_t codes() {
    // The company is opened afresh on each call, so the count reads what is on disk at that
    // moment.
    auto c = catalogue.openCompany("ACME", false, true);
    return c.store->count("CODE", {});
  }
  void addCode(const std::string& code) {
    auto c = catalogue.openCompany("ACME");
    db::Record r = c.store->newRecord("CODE");
    r.set("CATEGORY", "CUR");
    r.set("CODE", code);
    r.set("DESC", code + " money");
    c.store->insert(r);
  }
  // Fills the window and presses START.
  static void start(TFormZip2& w, const fs::path& file, const QString& password) {
    w.findChild<QLineEdit*>("EditFile")->setText(QString::fromStdString(file.string()));
    w.findChild<QLineEdit*>("EditPassword")->setText(password);
    click(w, "BtnStart");
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
};

// Diagnostic in the company list opens the maintenance screen for the chosen company.
TEST_F(MaintenanceScreensTest, DiagnosticOpensMaintenanceForTheChosenCompany) {
  TFormCompany list(catalogue, prompter);
  // Diagnostic is disabled until a handler is set, and the handler receives the selected company's
  // code.
  auto* diagnostic = list.findChild<QPushButton*>("BtnDiagnostic");
  EXPECT_FALSE(diagnostic->isEnabled());
  std::vector<std::string> opened;
  list.setDiagnosticHandler([&](const std::string& code) { opened.push_back(code); });
  ASSERT_TRUE(diagnostic->isEnabled());
  QTest::mouseClick(diagnostic, Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{"ACME"});
}

TEST_F(MaintenanceScreensTest, OptimizeShowsEveryTableAndTheSuperModeNeedsTheMasterPassword) {
  TFormDataMaintenance screen(catalogue, "ACME", prompter);
  EXPECT_EQ(screen.windowTitle(), "FormDataMaintenance");
  // The Yes answers kEnsureAllUsersLogout. The labels then show the last of 62 tables and success.
  prompter.answers = {true};
  click(screen, "BtnOptimize");
  EXPECT_EQ(prompter.last(), utilities::kEnsureAllUsersLogout);
  EXPECT_EQ(screen.fileText(), "File 62/62");
  EXPECT_EQ(screen.tableText(), "Table Name: REVTRANS.ADT");
  EXPECT_EQ(screen.pathText(), "Process successful");

  auto* path = screen.findChild<QLineEdit*>("EditPath");
  // Ctrl+F12 reads a password from prompter.typed. This one leaves super mode off and the path
  // read-only, while security::kResetPassword turns super mode on, opens the path box and enables
  // reindexing.
  prompter.typed = {"GLIMBERT"};
  QTest::keyClick(&screen, Qt::Key_F12, Qt::ControlModifier);
  EXPECT_FALSE(screen.superMode());
  EXPECT_TRUE(path->isReadOnly());
  prompter.typed = {std::string(security::kResetPassword)};
  QTest::keyClick(&screen, Qt::Key_F12, Qt::ControlModifier);
  EXPECT_TRUE(screen.superMode());
  EXPECT_FALSE(path->isReadOnly());
  EXPECT_TRUE(screen.findChild<QCheckBox*>("CheckReindex")->isEnabled());
  EXPECT_EQ(path->text().toStdString(), (home.path() / "COMPANY" / "ACME").string());
}

// Backup through the screens, a change, and the restore that brings the company back and is
// followed by the rebuild question.
TEST_F(MaintenanceScreensTest, BackupAndRestoreThroughTheWindows) {
  const fs::path archive = home.path() / "ACME.ZIP";
  TFormDataMaintenance screen(catalogue, "ACME", prompter);
  std::vector<QString> titles;
  // Every archive window opened by Backup or Restore is passed here and driven in the callback,
  // with its file box already set to ACME.ZIP beside the installation.
  screen.setArchiveWindow([&](TFormZip2& w) {
    titles.push_back(w.windowTitle());
    EXPECT_EQ(w.findChild<QLineEdit*>("EditFile")->text().toStdString(), archive.string());
    EXPECT_EQ(w.status(), "Msg:");
    if (w.mode() == TFormZip2::Mode::Backup) {
      start(w, archive, "too short");
      EXPECT_EQ(prompter.last(), utilities::kShortArchivePassword);
      start(w, archive, kPassword);
      EXPECT_EQ(prompter.last(), utilities::kAddCompleted);
      EXPECT_TRUE(w.finished());
      EXPECT_EQ(w.percent(), 100);
    } else {
      prompter.answers = {true};
      start(w, archive, kPassword);
      EXPECT_TRUE(w.finished()) << prompter.last();
    }
  });
  // The count before backup, one more after adding XYZ, and back to the first count after restore
  // shows the archive's data returned.
  const auto before = codes();
  click(screen, "BtnBackup");
  ASSERT_TRUE(fs::exists(archive));
  addCode("XYZ");
  ASSERT_EQ(codes(), before + 1);

  prompter.said.clear();
  prompter.answers = {};
  click(screen, "BtnRestore");
  EXPECT_EQ(codes(), before);
  EXPECT_EQ(titles, (std::vector<QString>{"Payroll Backup Utilities [ACME]",
                                          "Payroll Restore Utilities [ACME]"}));
  // The restore question, then the rebuild's own question after the window.
  ASSERT_GE(prompter.said.size(), 2u);
  EXPECT_EQ(prompter.said.front(), utilities::kRestoreQuestion);
  EXPECT_EQ(prompter.last(), utilities::kEnsureAllUsersLogout);
}

TEST_F(MaintenanceScreensTest, QuestionsAnsweredNoLeaveEverythingAsItWas) {
  const fs::path archive = home.path() / "ACME.ZIP";
  {
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before the window starts.
    std::ofstream(archive) << "an older archive";
    TFormZip2 w(catalogue, "ACME", TFormZip2::Mode::Backup, prompter);
    // No to kArchiveExists leaves the old file unchanged and the window unfinished, with START
    // enabled for another try.
    prompter.answers = {false};
    start(w, archive, kPassword);
    EXPECT_EQ(prompter.last(), utilities::kArchiveExists);
    EXPECT_FALSE(w.finished());
    EXPECT_TRUE(w.findChild<QPushButton*>("BtnStart")->isEnabled());
  }
  std::ifstream in(archive);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older archive");

  // A file beside the archive goes only on a Yes to "Clear Removable Disk ?".
  testing::TempDir removable;
  const fs::path disk = removable.path();
  std::ofstream(disk / "other.txt") << "keep me";
  {
    TFormZip2 w(catalogue, "ACME", TFormZip2::Mode::Backup, prompter);
    // With the clear-disk box checked, No keeps other.txt and writes no archive, while Yes clears
    // the folder and then writes ACME.ZIP.
    w.findChild<QCheckBox*>("CheckClearDisk")->setChecked(true);
    prompter.answers = {false};
    start(w, disk / "ACME.ZIP", kPassword);
    EXPECT_TRUE(prompter.last().starts_with("Clear Removable Disk ?")) << prompter.last();
    EXPECT_TRUE(fs::exists(disk / "other.txt"));
    EXPECT_FALSE(fs::exists(disk / "ACME.ZIP"));
    prompter.answers = {true};
    start(w, disk / "ACME.ZIP", kPassword);
    EXPECT_FALSE(fs::exists(disk / "other.txt"));
    EXPECT_TRUE(fs::exists(disk / "ACME.ZIP"));
  }

  // An archive named after another code asks first; No ends the restore.
  fs::copy_file(disk / "ACME.ZIP", home.path() / "COPY.ZIP");
  // Restoring COPY.ZIP into ACME asks kFileNameDiffers, its only message, and No leaves the
  // restore unfinished.
  TFormZip2 w(catalogue, "ACME", TFormZip2::Mode::Restore, prompter);
  prompter.said.clear();
  prompter.answers = {false};
  start(w, home.path() / "COPY.ZIP", kPassword);
  EXPECT_EQ(prompter.said, std::vector<std::string>{std::string(utilities::kFileNameDiffers)});
  EXPECT_FALSE(w.finished());
}

TEST_F(MaintenanceScreensTest, BackupIsRefusedWhileSomebodyIsInside) {
  // With a user inside the company, Backup is refused with kSomeUserStillUsing before any archive
  // window opens.
  catalogue.enter("ACME");
  TFormDataMaintenance screen(catalogue, "ACME", prompter);
  bool opened = false;
  screen.setArchiveWindow([&](TFormZip2&) { opened = true; });
  click(screen, "BtnBackup");
  EXPECT_FALSE(opened);
  EXPECT_EQ(prompter.last(), utilities::kSomeUserStillUsing);
}

TEST_F(MaintenanceScreensTest, TransferCopiesIntoTheChosenCompany) {
  catalogue.createCompany("DEST", "Destination", {Date::fromYmd(2010, 1, 1), {}});
  // The source session is in period 201012 and holds one asset, A1.
  app::Session session(catalogue.openCompany("ACME"));
  session.setUser({"MASTER", app::UserKind::Master});
  session.setPeriod("201012");
  db::Record a = session.store().newRecord("ASSET");
  a.set("ASSET_NO", "A1");
  a.set("DISPOSE_DATE", Date::zero());
  a.set("START_DEPR", "201012");
  a.set("PURCHASE_COST", Money::fromDouble(100));
  session.store().insert(a);

  TForm8 screen(session, catalogue, prompter);
  EXPECT_EQ(screen.windowTitle(), "Transfer Record Utility");
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditCurrentPeriod")->text(), "201012");
  // Process without a destination is refused with kSelectDestination.
  click(screen, "BtnProcess");
  EXPECT_EQ(prompter.last(), utilities::kSelectDestination);
  auto* dest = screen.findChild<QComboBox*>("ComboDestination");
  // The destination is picked by the company code held as item data.
  dest->setCurrentIndex(dest->findData("DEST"));
  // Sub options belong to the second option only.
  screen.findChild<QRadioButton*>("RadioGroupOptions_0")->click();
  // The screen is never shown, so visibility is checked relative to it with isVisibleTo rather
  // than isVisible.
  EXPECT_FALSE(screen.findChild<QWidget*>("RadioGroupSub")->isVisibleTo(&screen));
  prompter.said.clear();
  click(screen, "BtnProcess");
  // A successful transfer says nothing, and DEST then holds exactly one A1.
  EXPECT_TRUE(prompter.said.empty()) << prompter.last();
  auto c = catalogue.openCompany("DEST");
  EXPECT_EQ(c.store->count("ASSET", {db::eq("ASSET_NO", "A1")}), 1);
}

}  // namespace
}  // namespace asset8::gui
