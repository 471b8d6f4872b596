#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "gui/setup/form_code.h"
#include "support/rights_row.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

// The maintenance grid, driven through the code list it carries.
class TableGridTest : public ::testing::Test {
 protected:
  TableGridTest() : catalogue(app::Installation::open(home.path())) {
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    asUser("MASTER", app::UserKind::Master, "N");
    session->setPeriod("201005");
    for (auto [code, desc] : {std::pair{"ADM", "Administration"}, std::pair{"FIN", "Finance"},
                              std::pair{"NONE", "No department"}})
      addCode("DEP", code, desc);
  }
  void asUser(const char* id, app::UserKind kind, const char* viewData) {
    app::UserContext u;
    u.id = id;
    u.kind = kind;
    u.viewData = viewData;
    session->setUser(u);
  }
  void addCode(const char* category, const char* code, const char* desc) {
    db::Record r = session->store().newRecord("CODE");
    r.set("CATEGORY", category);
    r.set("CODE", code);
    r.set("DESC", desc);
    session->store().insert(r);
  }
  std::optional<std::string> description(const char* code) {
    return setup::codeDescription(session->store(), "DEP", code);
  }
  static int rowOf(TableGrid* grid, const QString& code) {
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->text(r, "CODE") == code) return r;
    return -1;
  }
  static void key(TableGrid* grid, Qt::Key k) { QTest::keyClick(grid->table(), k); }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
};

TEST_F(TableGridTest, InsertEditAndDeleteByKeyboard) {
  TFormCode screen(*session, "DEP", prompter);
  TableGrid* grid = screen.grid();
  EXPECT_EQ(screen.windowTitle(), "Department  Code Maintenance");
  EXPECT_EQ(screen.objectName(), "TFormCode");
  ASSERT_EQ(grid->rowCount(), 3);

  // Insert appends a row whose code can be typed; Enter posts it.
  key(grid, Qt::Key_Insert);
  EXPECT_TRUE(grid->inserting());
  const int added = grid->rowCount() - 1;
  EXPECT_TRUE(grid->table()->item(added, 0)->flags() & Qt::ItemIsEditable);
  grid->setValue(added, "CODE", "OPS");
  grid->setValue(added, "DESC", "Operations");
  key(grid, Qt::Key_Return);
  EXPECT_FALSE(grid->editing());
  EXPECT_EQ(description("OPS"), "Operations");
  // The code of a stored row is not editable; its description is.
  const int ops = rowOf(grid, "OPS");
  ASSERT_GE(ops, 0);
  EXPECT_FALSE(grid->table()->item(ops, 0)->flags() & Qt::ItemIsEditable);

  // Leaving an edited row posts it.
  grid->table()->setCurrentCell(ops, 1);
  grid->setValue(ops, "DESC", "Operations Dept");
  EXPECT_TRUE(grid->editing());
  grid->table()->setCurrentCell(rowOf(grid, "ADM"), 1);
  EXPECT_EQ(description("OPS"), "Operations Dept");

  // Esc cancels an edit: the stored text comes back.
  const int fin = rowOf(grid, "FIN");
  grid->table()->setCurrentCell(fin, 1);
  grid->setValue(fin, "DESC", "Typed and dropped");
  key(grid, Qt::Key_Escape);
  EXPECT_FALSE(grid->editing());
  EXPECT_EQ(grid->text(rowOf(grid, "FIN"), "DESC"), "Finance");
  EXPECT_EQ(description("FIN"), "Finance");

  // F4 asks first: No keeps the row, Yes deletes it.
  grid->table()->setCurrentCell(rowOf(grid, "FIN"), 0);
  prompter.answers = {false};
  key(grid, Qt::Key_F4);
  EXPECT_EQ(prompter.last(), "Are you sure to delete this code ?");
  EXPECT_TRUE(description("FIN"));
  prompter.answers = {true};
  key(grid, Qt::Key_F4);
  EXPECT_FALSE(description("FIN"));
  EXPECT_EQ(rowOf(grid, "FIN"), -1);
}

TEST_F(TableGridTest, RefusalsAreToldAndTheRowStaysInEdit) {
  TFormCode screen(*session, "DEP", prompter);
  TableGrid* grid = screen.grid();
  // A duplicate code: the service's text, and the new row waits to be corrected.
  ASSERT_TRUE(grid->startInsert());
  const int added = grid->rowCount() - 1;
  grid->setValue(added, "CODE", "ADM");
  EXPECT_FALSE(grid->post());
  EXPECT_EQ(prompter.last(), "Duplicate code ADM");
  EXPECT_TRUE(grid->inserting());
  grid->setValue(added, "CODE", "HR");
  EXPECT_TRUE(grid->post());
  EXPECT_TRUE(description("HR"));

  // The reserved code is never deleted; a refused delete right stops a delete too.
  grid->table()->setCurrentCell(rowOf(grid, "NONE"), 0);
  prompter.answers = {true};
  EXPECT_FALSE(grid->removeCurrent());
  EXPECT_EQ(prompter.last(), "NONE is the reserved code, you cannot delete it.");

  db::Record clerk = session->store().newRecord("PASS");
  clerk.set("ID", "ANN");
  session->store().insert(clerk);
  testing::addRightRow(session->store(), "ANN", "OtherCodesSetup1", true, "Y", "N", 1);
  asUser("ANN", app::UserKind::Ordinary, "N");
  TFormCode again(*session, "DEP", prompter);
  again.grid()->table()->setCurrentCell(rowOf(again.grid(), "ADM"), 0);
  prompter.answers = {true};
  EXPECT_FALSE(again.grid()->removeCurrent());
  EXPECT_EQ(prompter.last(), "Code Delete Access Denied!");
  EXPECT_TRUE(description("ADM"));
}

TEST_F(TableGridTest, ViewOnlyUsersAndRefusedWriteRightsGetAReadOnlyGrid) {
  db::Record clerk = session->store().newRecord("PASS");
  clerk.set("ID", "ANN");
  session->store().insert(clerk);
  testing::addRightRow(session->store(), "ANN", "OtherCodesSetup1", true, "N", "Y", 1);
  asUser("ANN", app::UserKind::Ordinary, "N");
  {
    // The write right "OtherCodesSetup1" is refused.
    TFormCode screen(*session, "DEP", prompter);
    EXPECT_TRUE(screen.grid()->readOnly());
  }
  asUser("MASTER", app::UserKind::Master, "T");
  TFormCode screen(*session, "DEP", prompter);
  TableGrid* grid = screen.grid();
  ASSERT_TRUE(grid->readOnly());
  EXPECT_EQ(grid->table()->editTriggers(), QAbstractItemView::NoEditTriggers);
  const int rows = grid->rowCount();
  key(grid, Qt::Key_Insert);
  EXPECT_EQ(grid->rowCount(), rows);
  prompter.answers = {true};
  key(grid, Qt::Key_F4);
  EXPECT_TRUE(prompter.said.empty());
  EXPECT_EQ(session->store().count("CODE", {db::eq("CATEGORY", "DEP")}), 3);
}

TEST_F(TableGridTest, ClosingAsksToSaveAPendingRow) {
  {
    // No: the row is dropped and the screen closes.
    TFormCode screen(*session, "DEP", prompter);
    screen.grid()->startInsert();
    screen.grid()->setValue(screen.grid()->rowCount() - 1, "CODE", "TMP");
    prompter.answers = {false};
    screen.show();
    QTest::mouseClick(screen.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
    EXPECT_EQ(prompter.last(), "Save record ?");
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(description("TMP"));
  }
  // Yes with a refused row: told, and the screen stays open; corrected, it closes.
  TFormCode screen(*session, "DEP", prompter);
  TableGrid* grid = screen.grid();
  grid->startInsert();
  grid->setValue(grid->rowCount() - 1, "CODE", "FIN");
  screen.show();
  prompter.answers = {true};
  screen.reject();
  EXPECT_EQ(prompter.last(), "Duplicate code FIN");
  EXPECT_TRUE(screen.isVisible());
  grid->setValue(grid->rowCount() - 1, "CODE", "LEG");
  grid->setValue(grid->rowCount() - 1, "DESC", "Legal");
  prompter.answers = {true};
  screen.reject();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(description("LEG"), "Legal");
}

TEST_F(TableGridTest, SortedBySearchAndThePrefilledLookUp) {
  TFormCode screen(*session, "DEP", prompter);
  TableGrid* grid = screen.grid();
  // By description: "Administration", "Finance", "No department".
  grid->sortBy(grid->column("DESC"));
  EXPECT_EQ(grid->text(0, "CODE"), "ADM");
  EXPECT_EQ(grid->text(2, "CODE"), "NONE");
  QTest::keyClicks(grid->searchBox(), "fin");
  EXPECT_EQ(grid->searchBox()->text(), "FIN");
  EXPECT_EQ(grid->currentRecord()->str("CODE"), "FIN");

  // A code typed elsewhere and not in the list: the list opens on a new row with it,
  // and the code saved there comes back on "&Close".
  std::optional<std::string> chosen;
  QTimer::singleShot(0, [] {
    auto* list = qobject_cast<TFormCode*>(QApplication::activeModalWidget());
    ASSERT_NE(list, nullptr);
    TableGrid* g = list->grid();
    EXPECT_TRUE(g->inserting());
    EXPECT_EQ(g->text(g->rowCount() - 1, "CODE"), "IT");
    g->setValue(g->rowCount() - 1, "DESC", "Information Technology");
    QTest::mouseClick(list->findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
  });
  prompter.answers = {true};  // "Save record ?"
  chosen = openCodeList(*session, "DEP", prompter, "IT", nullptr);
  EXPECT_EQ(chosen, "IT");
  EXPECT_EQ(description("IT"), "Information Technology");

  // A list left without "&Close" chooses nothing.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(openCodeList(*session, "DEP", prompter, "ADM", nullptr), std::nullopt);
}

}  // namespace
}  // namespace asset8::gui
