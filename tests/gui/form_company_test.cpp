/*
 * Drives the company list form over a catalogue in a temporary installation. It covers creating a
 * company with New and Save, the refusals for duplicate or blank codes and for leaving an unsaved
 * row, deletion behind a master-password dialog and two confirmations, and opening a company with
 * Ok. The fixture hands the form lambdas for its period-setup and master-password dialogs, so each
 * test decides their outcome. The ScriptedPrompter records every message and supplies queued
 * Yes/No answers.
 */
#include "gui/app/form_company.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

class FormCompanyTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: home, then catalogue, then form. So the temporary
  // directory exists before Installation::open, and the catalogue exists before the form that is
  // given it.
  FormCompanyTest() : catalogue(app::Installation::open(home.path())), form(catalogue, prompter) {
    // periodChoice is read only when the dialog is called on Save, so a test can reset it to mean
    // the dialog closed without a choice.
    form.setPeriodSetupDialog([this]() -> std::optional<app::FinancialYearChoice> {
      if (!periodChoice) return std::nullopt;
      return *periodChoice;
    });
    form.show();
  }
  QPushButton* button(const char* name) { return form.findChild<QPushButton*>(name); }
  // New appends the row; its code and name are set on the last row's items directly.
  void typeNewRow(const QString& code, const QString& name) {
    QTest::mouseClick(button("BtnNew"), Qt::LeftButton);
    const int row = form.grid()->rowCount() - 1;
    form.grid()->item(row, 0)->setText(code);
    form.grid()->item(row, 1)->setText(name);
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  TFormCompany form;
  std::optional<app::FinancialYearChoice> periodChoice =
      app::FinancialYearChoice{Date::fromYmd(2010, 7, 1), Date::fromYmd(2011, 6, 30)};
};

TEST_F(FormCompanyTest, NewAndSaveCreateTheCompany) {
  EXPECT_FALSE(button("BtnSave")->isEnabled());
  // The lower-case code comes back upper-cased. While inserting, only Save is enabled; New and
  // Delete are not.
  typeNewRow("acme", "Acme Pte Ltd");
  EXPECT_EQ(form.grid()->item(form.grid()->rowCount() - 1, 0)->text(), "ACME");
  EXPECT_TRUE(button("BtnSave")->isEnabled());
  EXPECT_FALSE(button("BtnNew")->isEnabled());
  EXPECT_FALSE(button("BtnDelete")->isEnabled());
  QTest::mouseClick(button("BtnSave"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Create Company completed ! ");
  EXPECT_EQ(form.state(), TFormCompany::State::Browsing);
  ASSERT_EQ(form.grid()->rowCount(), 1);
  EXPECT_EQ(form.selectedCode(), "ACME");
  EXPECT_EQ(catalogue.find("ACME")->name, "Acme Pte Ltd");
  // Only the label's opening text is checked, not the version it names.
  EXPECT_TRUE(form.findChild<QLabel*>("LabelServer")->text().startsWith("Local Server [ Version "));

  // The same code again: refused, and the new row goes away.
  typeNewRow("ACME", "Again");
  QTest::mouseClick(button("BtnSave"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Company already exist");
  EXPECT_EQ(form.grid()->rowCount(), 1);
  EXPECT_EQ(form.state(), TFormCompany::State::Browsing);
}

TEST_F(FormCompanyTest, BlankCodeEscapeAndAbandonedPeriodSetup) {
  typeNewRow("", "Nobody");
  QTest::mouseClick(button("BtnSave"), Qt::LeftButton);
  // A blank code keeps the form inserting, and Escape on the grid drops the row.
  EXPECT_EQ(prompter.last(), "Invalid Blank Code !");
  EXPECT_EQ(form.state(), TFormCompany::State::Inserting);
  QTest::keyClick(form.grid(), Qt::Key_Escape);
  EXPECT_EQ(form.state(), TFormCompany::State::Browsing);
  EXPECT_EQ(form.grid()->rowCount(), 0);

  periodChoice.reset();  // the period dialog closed without Default or Ok
  typeNewRow("LATER", "Later Co");
  // Without a period choice Save creates nothing and the row stays in insert.
  QTest::mouseClick(button("BtnSave"), Qt::LeftButton);
  EXPECT_FALSE(catalogue.find("LATER"));
  EXPECT_EQ(form.state(), TFormCompany::State::Inserting);
}

TEST_F(FormCompanyTest, LeavingAnUnsavedRowIsRefused) {
  catalogue.createCompany("AAA", "First", {});
  form.refresh();
  typeNewRow("BBB", "Second");
  form.grid()->setCurrentCell(0, 0);
  // processEvents lets the form handle the row change. The move is refused with a message and the
  // current row stays on the unsaved row 1.
  QApplication::processEvents();
  EXPECT_EQ(prompter.last(), "Please click save button to create company !");
  EXPECT_EQ(form.grid()->currentRow(), 1);
}

TEST_F(FormCompanyTest, DeleteAsksForTheMasterPasswordThenTwice) {
  catalogue.createCompany("DEL", "To Go", {});
  form.refresh();
  // A dialog answering false stops deletion with a refusal. A true answer plus two Yes answers
  // deletes the company and empties the grid.
  form.setMasterPasswordDialog([](db::Store&) { return false; });
  QTest::mouseClick(button("BtnDelete"), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), "Sorry You don't have the right to delete !");
  EXPECT_TRUE(catalogue.find("DEL"));

  form.setMasterPasswordDialog([](db::Store&) { return true; });
  prompter.answers = {true, true};
  QTest::mouseClick(button("BtnDelete"), Qt::LeftButton);
  EXPECT_FALSE(catalogue.find("DEL"));
  EXPECT_EQ(form.grid()->rowCount(), 0);
}

TEST_F(FormCompanyTest, OkOpensTheCompanyAndComesBackAfterAFailedConnection) {
  catalogue.createCompany("A1", "A One", {});
  catalogue.createCompany("B2", "B Two", {});
  form.refresh();
  std::string opened;
  // The handler runs while the form is hidden, and the form is shown again once it returns.
  form.setOpenHandler([&](app::CompanyConnection& c) {
    opened = c.code;
    EXPECT_FALSE(form.isVisible());
  });
  // PageDown goes to the last company, B2; PageUp back to A1, which Ok then opens.
  QTest::keyClick(form.grid(), Qt::Key_PageDown);
  EXPECT_EQ(form.selectedCode(), "B2");
  QTest::keyClick(form.grid(), Qt::Key_PageUp);
  QTest::mouseClick(button("BtnOk"), Qt::LeftButton);
  EXPECT_EQ(opened, "A1");
  EXPECT_TRUE(form.isVisible());

  // With A1's folder gone the handler is never called, a message containing "not found" is shown
  // and the form stays visible.
  std::filesystem::remove_all(home / "COMPANY/A1");
  opened.clear();
  QTest::mouseClick(button("BtnOk"), Qt::LeftButton);
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(prompter.last().find("not found"), std::string::npos);
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace asset8::gui
