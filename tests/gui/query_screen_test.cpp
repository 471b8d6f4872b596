/*
 * Drives the query generator screen against one company holding two assets, FA1 in category MACH
 * and FA2 in FURN. The tests build a query by picking a field, save it to the saved query book,
 * preview the matching assets, put it in force on close, check code validation and adding or
 * deleting lines from the keyboard, and check preset mode, which edits one user's query in the
 * preset book. The scripted prompter's said list records every message the screen shows, and its
 * answers list supplies the replies to its questions.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/catalogue.h"
#include "app/installation.h"
#include "app/session.h"
#include "gui/query/form_query.h"
#include "query/queries.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

class QueryScreenTest : public ::testing::Test {
 protected:
  // Opens the company for the 2010 year on period 201005. Both assets get an empty dispose date
  // and a purchase date of 1 Jan 2010, and the session is shown before each test.
  QueryScreenTest() : catalogue(app::Installation::open(home.path())) {
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    session->setUser({"MASTER", app::UserKind::Master});
    session->setPeriod("201005");
    for (const auto& [no, category] : {std::pair{"FA1", "MACH"}, std::pair{"FA2", "FURN"}}) {
      db::Record r = session->store().newRecord("ASSET");
      r.set("ASSET_NO", no);
      r.set("DISPOSE_DATE", Date());
      r.set("CATEGORY", category);
      r.set("PURCHASE_DATE", Date::fromYmd(2010, 1, 1));
      session->store().insert(r);
    }
    session->show();
  }
  // The grid takes ownership of the new item and deletes any item it replaces.
  void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setItem(row, column, new QTableWidgetItem(text));
  }
  void click(TFormQuery& screen, const char* name) {
    QTest::mouseClick(screen.findChild<QPushButton*>(name), Qt::LeftButton);
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  // The session is optional because it can only be emplaced once the constructor body has created
  // the company.
  std::optional<app::Session> session;
};

// The line grid stays disabled until New is pressed.
TEST_F(QueryScreenTest, ANewQueryIsPickedSavedPreviewedAndPutInForce) {
  TFormQuery screen(*session, prompter);
  EXPECT_EQ(screen.windowTitle(), "Query Generator - [ 8.1.43 ]");
  EXPECT_FALSE(screen.lineGrid()->isEnabled());
  click(screen, "BtnNew");
  screen.codeBox()->setEditText("mach");
  screen.descriptionBox()->setText("Machines");
  // The picker's cell of entry 9 (CATEGORY) fills the line's number and heading.
  QTableWidget* picker = screen.fieldGrid();
  // The picker lays its entries out in column pairs: a number in columns 0, 2 or 4 and the heading
  // in the next column. The search stops at the first row holding 9, and pickField is given the
  // heading cell.
  int row = -1, column = -1;
  for (int r = 0; r < picker->rowCount() && row < 0; ++r)
    for (int c = 0; c < 6; c += 2)
      if (picker->item(r, c) && picker->item(r, c)->text() == "9") row = r, column = c;
  ASSERT_GE(row, 0);
  screen.pickField(row, column + 1);
  QTableWidget* lines = screen.lineGrid();
  ASSERT_EQ(lines->rowCount(), 1);
  // Column 2 of a line shows the field name, column 1 its number and column 4 the value compared.
  EXPECT_EQ(lines->item(0, 2)->text(), "CATEGORY");
  setCell(lines, 0, 4, "MACH");
  click(screen, "BtnSave");
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  query::QueryBookStore book(session->store(), query::QueryBook::Saved);
  ASSERT_EQ(book.lines("MACH").size(), 1u);
  EXPECT_EQ(book.header("MACH")->description, "Machines");

  click(screen, "BtnPreview");
  // Only FA1 is in MACH, so the preview has one row and a count of 1.
  ASSERT_EQ(screen.previewGrid()->rowCount(), 1);
  EXPECT_EQ(screen.previewGrid()->item(0, 0)->text(), "FA1");
  EXPECT_EQ(screen.previewCount()->text(), "No of Assets : 1");

  // A value that does not fit is told and not stored.
  setCell(lines, 0, 1, "7");
  setCell(lines, 0, 4, "01/13/2010");
  click(screen, "BtnSave");
  EXPECT_EQ(prompter.last(), "\"PURCHASE DATE\" (7) needs a date DD/MM/YYYY, not \"01/13/2010\"");
  EXPECT_EQ(book.lines("MACH")[0].fieldNo, 9);
  setCell(lines, 0, 1, "9");
  setCell(lines, 0, 4, "MACH");

  // Closing with a query on screen asks what to do with it. Putting it in force sets the third
  // status text and selects the one matching asset.
  prompter.answers = {true};  // "Use Query"
  click(screen, "BtnClose");
  EXPECT_EQ(prompter.said.back(), kWhatToDoWithQuery);
  EXPECT_EQ(session->statusTexts()[2], "Query : MACH");
  EXPECT_EQ(session->selectedCount(), 1);
}

TEST_F(QueryScreenTest, CodesAreCheckedAndLinesDeletedOnF4) {
  query::QueryBookStore book(session->store(), query::QueryBook::Saved);
  // Stores FURN with one line that compares field 9 for equality with FURN.
  book.save({"FURN", "Furniture"}, {{0, "", 9, "", "=", "FURN", "", "", "", ""}});
  TFormQuery screen(*session, prompter);
  screen.chooseCode("NOPE");
  EXPECT_EQ(prompter.last(), "Invalid Query Code");
  // An empty code gets its own message, distinct from an unknown code.
  screen.chooseCode("");
  EXPECT_EQ(prompter.last(), "empty code not accept");
  click(screen, "BtnNew");
  // ALL is refused as reserved, and an existing code is refused as a duplicate; both are checked
  // on Save, not on New.
  screen.codeBox()->setEditText("ALL");
  click(screen, "BtnSave");
  EXPECT_EQ(prompter.last(), "reserved code!");
  screen.codeBox()->setEditText("FURN");
  click(screen, "BtnSave");
  EXPECT_EQ(prompter.last(), "Duplicated Query!");

  screen.chooseCode("FURN");
  EXPECT_EQ(screen.descriptionBox()->text(), "Furniture");
  ASSERT_EQ(screen.lineGrid()->rowCount(), 1);
  // Return on column 6 of the only line appends a second line. F4, answered yes, asks first and
  // then deletes the current line.
  screen.lineGrid()->setCurrentCell(0, 6);
  QTest::keyClick(screen.lineGrid(), Qt::Key_Return);
  EXPECT_EQ(screen.lineGrid()->rowCount(), 2);
  prompter.answers = {true};
  QTest::keyClick(screen.lineGrid(), Qt::Key_F4);
  EXPECT_EQ(prompter.last(), kDeleteLineQuestion);
  EXPECT_EQ(screen.lineGrid()->rowCount(), 1);

  // Delete removes FURN's header from the book. Nothing is left on screen, so Close asks nothing.
  click(screen, "BtnDelete");
  EXPECT_FALSE(book.header("FURN"));
  prompter.said.clear();
  click(screen, "BtnClose");
  EXPECT_TRUE(prompter.said.empty());  // nothing shown: nothing to put in force
}

TEST_F(QueryScreenTest, PresetModeEditsTheUsersQuery) {
  // The user id is given in lower case; the code box shows it upper-cased, locked, and described
  // as QUERY.
  TFormQuery screen(*session, std::string("clerk"), prompter);
  EXPECT_FALSE(screen.codeBox()->isEnabled());
  EXPECT_EQ(screen.codeBox()->currentText(), "CLERK");
  EXPECT_EQ(screen.descriptionBox()->text(), "QUERY");
  EXPECT_TRUE(screen.newButton()->isHidden());
  EXPECT_TRUE(screen.deleteButton()->isHidden());
  screen.appendLine();
  setCell(screen.lineGrid(), 0, 1, "9");
  setCell(screen.lineGrid(), 0, 3, "=");
  setCell(screen.lineGrid(), 0, 4, "FURN");
  click(screen, "BtnSave");
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  query::QueryBookStore preset(session->store(), query::QueryBook::Preset);
  EXPECT_EQ(preset.header("CLERK")->description, "QUERY");
  // The preset book stores a clause text built from the line's field, operator and value, and the
  // saved book gets nothing.
  EXPECT_EQ(preset.clause("CLERK").text, "((ASSET.\"CATEGORY\"='FURN') )!");
  EXPECT_TRUE(query::QueryBookStore(session->store(), query::QueryBook::Saved).headers().empty());
}

}  // namespace
}  // namespace asset8::gui
