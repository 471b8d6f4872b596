// The global change screen: a field picked from the grid, its value from the code list,
// the query chosen, "Process" asking and changing the query's assets through the register.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/text.h"
#include "gui/register/form6.h"
#include "query/queries.h"
#include "register/bulk_edit.h"
#include "register/register_fixture.h"

namespace asset8::gui {
namespace {

class GlobalChangeScreenTest : public reg::testing::RegisterTest {};

// The cell of the field grid that holds a catalogue number.
std::pair<int, int> cellOf(QTableWidget* grid, int no) {
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c : {0, 2, 4})
      if (grid->item(r, c) && grid->item(r, c)->text() == QString::number(no)) return {r, c};
  return {-1, -1};
}

TEST_P(GlobalChangeScreenTest, ProcessChangesTheChosenQuerysAssets) {
  code("CAT", "A");
  code("CAT", "B");
  code("COS", "ADMIN");
  for (const char* no : {"FA1", "FA2", "FA3"}) {
    addSly(no);
    edit(no, {{"CATEGORY", no == std::string("FA3") ? "B" : "A"}});
  }
  query::QueryLine line;
  line.fieldNo = 9;  // CATEGORY in the query dictionary
  line.op = "=";
  line.value = "A";
  query::QueryBookStore(store(), query::QueryBook::Saved).save({"CATA", "Category A"}, {line});
  prompter.said.clear();

  TForm6 screen(*session, prompter);
  EXPECT_EQ(screen.windowTitle(), "Global Change");
  EXPECT_TRUE(screen.processButton()->isEnabled());
  EXPECT_EQ(screen.queryBox()->currentText(), "");
  screen.queryBox()->setCurrentIndex(screen.queryBox()->findText("CATA"));
  EXPECT_EQ(screen.queryDescription()->text(), "Category A");

  // A double click on the number of COST CENTRE chooses it; its value comes from the code
  // list of cost centres.
  const auto [row, column] = cellOf(screen.fieldGrid(), 2);
  ASSERT_GE(row, 0);
  emit screen.fieldGrid()->cellDoubleClicked(row, column);
  QTableWidget* change = screen.changeGrid();
  EXPECT_EQ(change->item(0, 0)->text(), "2");
  EXPECT_EQ(change->item(0, 1)->text(), "COST CENTRE");
  std::string pickedFrom;
  screen.setValuePicker([&](const reg::GlobalField& f) {
    pickedFrom = f.codeTable + ":" + f.codeList;
    return std::optional<std::string>("ADMIN");
  });
  emit change->cellClicked(0, 2);
  EXPECT_EQ(pickedFrom, "code:COS");
  EXPECT_EQ(change->item(0, 2)->text(), "ADMIN");

  prompter.answers = {true, true};
  QTest::mouseClick(screen.processButton(), Qt::LeftButton);
  ASSERT_EQ(prompter.said.size(), 4u);
  EXPECT_EQ(prompter.said[0],
            "Global Change: 2 assets of query CATA (Category A)\nCOST CENTRE (COST_CTR) := ADMIN");
  EXPECT_EQ(prompter.said[1], reg::kBackupQuestion);
  EXPECT_EQ(prompter.said[2], reg::kSureQuestion);
  EXPECT_EQ(prompter.said[3], "2 of 2 assets changed.");
  EXPECT_EQ(screen.progressLabel()->text(), "Record processing: 2 of 2");
  EXPECT_EQ(text::trim(asset("FA1").str("COST_CTR")), "ADMIN");
  EXPECT_EQ(text::trim(asset("FA2").str("COST_CTR")), "ADMIN");
  EXPECT_EQ(text::trim(asset("FA3").str("COST_CTR")), "");

  // Without a field, "Process" says so and asks nothing.
  TForm6 empty(*session, prompter);
  prompter.said.clear();
  QTest::mouseClick(empty.processButton(), Qt::LeftButton);
  EXPECT_EQ(prompter.said, std::vector<std::string>{std::string(reg::kSelectField)});
}

INSTANTIATE_TEST_SUITE_P(Folder, GlobalChangeScreenTest,
                         ::testing::Values(::asset8::testing::Backend::Folder),
                         ::asset8::testing::backendName);

}  // namespace
}  // namespace asset8::gui
