/*
 * Tests the report screens against a Folder-backed register holding one company: the asset print
 * dialog (TFmDeprFa), the category screen (TFmEnterCategory), the report preview and the layout
 * editor. Each test builds a screen on the fixture's session and prompter, drives its widgets
 * directly, and reads back the request the screen would pass to report production. A click that
 * opens a modal preview does not return until that preview's own loop ends, so the tests arm
 * `closePreview` before the click. SetUp must finish first, and a skipped backend leaves the
 * company without data.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/reports/form_depr_fa.h"
#include "gui/reports/form_enter_category.h"
#include "gui/reports/form_layout_editor.h"
#include "gui/reports/form_preview.h"
#include "register/register_fixture.h"
#include "reports/catalog.h"

namespace asset8::gui {
namespace {

// Takes the next step inside a modal window's loop as soon as `ready` holds; should it
// not within seconds, the step runs all the same so that its checks say what went wrong.
void once(QObject* context, std::function<bool()> ready, std::function<void()> step) {
  // Parenting the timer to the context means it is destroyed with the dialog if the step never
  // runs.
  auto* poll = new QTimer(context);
  poll->setInterval(5);
  QObject::connect(
      poll, &QTimer::timeout, context,
      [poll, deadline = QDeadlineTimer(20000), ready = std::move(ready), step = std::move(step)] {
        // The timer keeps firing every 5 ms until the condition holds or the deadline passes.
        if (!ready() && !deadline.hasExpired()) return;
        // Stopping first keeps a later timeout from running the step a second time. deleteLater is
        // used because the timer is still emitting the signal that called this lambda.
        poll->stop();
        poll->deleteLater();
        step();
      });
  poll->start();
}

// Waits for the preview a dialog opens, notes its page count and document, and closes it.
struct PreviewSeen {
  // A value of -1 means no preview was seen, so EXPECT_GT(pages, 0) fails plainly when the step
  // ran only because the deadline passed.
  int pages = -1;
  std::string title;
};
// `seen` is captured by reference, so it must outlive the modal loop. The tests keep it on the
// stack around the click.
void closePreview(QWidget* dialog, PreviewSeen& seen) {
  // The preview is looked up on every call because it exists only after the dialog opens it.
  auto preview = [dialog] { return dialog->findChild<TFmReportPreview*>(); };
  once(
      dialog,
      [preview] { return preview() && preview()->isVisible() && preview()->pageCount() > 0; },
      [preview, &seen] {
        // After a timeout the preview may be absent. In that case `seen` keeps its defaults.
        if (TFmReportPreview* p = preview()) {
          seen.pages = p->pageCount();
          seen.title = p->document().title;
          // Accepting the preview ends its modal loop, which lets the pending mouse click return.
          p->accept();
        }
      });
}

// A company in period 201106 with assets in two categories, and a third category
// without assets.
class ReportScreensTest : public reg::testing::RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    // When the backend is skipped, no data is written.
    if (IsSkipped()) return;
    period("201106");
    // VEHI gets no assets. It is the category without assets that the fixture describes.
    code("CAT", "COMP");
    code("CAT", "FURN");
    code("CAT", "VEHI");
    for (const auto& [no, category] :
         {std::pair{"A-001", "COMP"}, std::pair{"B-002", "FURN"}, std::pair{"C-003", "COMP"}})
      add(no, {{"ASSET_NAME", std::string(no) + " name"},
               {"CATEGORY", category},
               {"PURCHASE_DATE", Date::fromYmd(2011, 2, 1)},
               {"STD_METHOD", "SLY"},
               {"DEP_FACTOR", "5"},
               {"STD_ISPRORATE_FULL", "P"},
               {"PURCHASE_COST", Money::fromDouble(6000)},
               {"START_DEPR", "201102"}});
  }

  // Some screens show their edit controls only to this user kind. The switch lasts for the rest of
  // the test.
  void asServiceUser() {
    session->setUser({std::string(app::kServiceUser), app::UserKind::Service});
  }

  // Reads the 2011 FASYS row, marks it as a thirteen-period year, writes it back, and refreshes
  // the session's FASYS data, so dialogs built after this call are made after the change.
  void setThirteenPeriods() {
    auto fasys = store().first(db::Read{"FASYS", {db::eq("YEAR", "2011")}}).value();
    fasys.set("IS_13_PERIOD", "T");
    store().update(fasys);
    session->refreshFasys();
  }
};

TEST_P(ReportScreensTest, PrintDialogPresetsTheAssetRangeAndThePeriodsOfAdditions) {
  // `periods` says whether the period range is shown. `to` is the expected last period of 2011,
  // which is 201112 normally and 201113 with thirteen periods.
  struct Case {
    std::string code;
    bool thirteen;
    QString caption;
    bool periods;
    QString to;
  };
  for (const Case& c : {Case{"NDEPR", false, "Print Dialog For : Depreciation by Asset", false, ""},
                        Case{"NEADD", false, "Print Dialog For : Assets Added", true, "201112"},
                        Case{"NEADD", true, "Print Dialog For : Assets Added", true, "201113"}}) {
    SCOPED_TRACE(c.code + (c.thirteen ? " 13" : ""));
    // The thirteen-period setting is never undone, so that case has to come last.
    if (c.thirteen) setThirteenPeriods();
    TFmDeprFa dialog(*session, c.code, prompter);
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    // All three assets are listed. The range runs from the lowest number to the highest.
    EXPECT_EQ(dialog.fromAsset()->count(), 3);
    EXPECT_EQ(dialog.fromAsset()->currentData().toString(), "A-001");
    EXPECT_EQ(dialog.toAsset()->currentData().toString(), "C-003");
    // The entry text is the asset number, two spaces, then the asset name.
    EXPECT_EQ(dialog.fromAsset()->currentText(), "A-001  A-001 name");
    EXPECT_EQ(dialog.fromPeriod()->isVisibleTo(&dialog), c.periods);
    EXPECT_EQ(dialog.toPeriod()->isVisibleTo(&dialog), c.periods);
    EXPECT_TRUE(dialog.okButton()->isDefault());
    const reports::ReportRequest r = dialog.request();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.fromAsset, "A-001");
    EXPECT_EQ(r.toAsset, "C-003");
    // NEADD starts its range at 201101, the first period of the year. NDEPR leaves both periods
    // empty.
    EXPECT_EQ(r.fromPeriod, c.periods ? "201101" : "");
    EXPECT_EQ(r.toPeriod, c.to.toStdString());
  }
}

TEST_P(ReportScreensTest, EditReportIsOfferedToTheServiceUserAlone) {
  // asServiceUser is never undone, so the false pass has to run first.
  for (const bool service : {false, true}) {
    if (service) asServiceUser();
    TFmDeprFa deprFa(*session, "NDEPR", prompter);
    TFmEnterCategory category(*session, "FINREP", prompter);
    EXPECT_EQ(deprFa.editButton()->isVisibleTo(&deprFa), service);
    EXPECT_EQ(category.editButton()->isVisibleTo(&category), service);
  }
}

TEST_P(ReportScreensTest, CategoryScreenOffersTheFinancialReportOptionsForItAlone) {
  TFmEnterCategory finrep(*session, "FINREP", prompter);
  TFmEnterCategory cat(*session, "CAT", prompter);
  EXPECT_EQ(finrep.windowTitle(), "Enter Categories Screen");
  // The FINREP screen has three more grid rows than the CAT screen (14 against 11).
  EXPECT_EQ(finrep.grid()->rowCount(), 14);
  EXPECT_EQ(cat.grid()->rowCount(), 11);
  EXPECT_TRUE(finrep.options()->isVisibleTo(&finrep));
  EXPECT_FALSE(cat.options()->isVisibleTo(&cat));
  EXPECT_TRUE(finrep.report1()->isChecked());
  EXPECT_TRUE(finrep.report2()->isChecked());

  // The drop-down lists the category codes; the description follows the choice.
  QComboBox* box = finrep.categoryBox(0);
  ASSERT_EQ(box->count(), 4);  // the blank entry and three codes
  // Choosing FURN fills the description cell of row 0 from the CODE row the fixture created.
  box->setCurrentIndex(box->findData("FURN"));
  EXPECT_EQ(finrep.grid()->item(0, 1)->text(), "FURN description");
  // Row 1 is left blank. The request at the check below lists only the chosen codes, in row order,
  // and skips the blank row.
  finrep.categoryBox(2)->setCurrentIndex(finrep.categoryBox(2)->findData("COMP"));
  finrep.report1()->setChecked(false);
  const reports::ReportRequest r = finrep.request();
  EXPECT_EQ(r.categories, (std::vector<std::string>{"FURN", "COMP"}));
  EXPECT_FALSE(r.part1);
  EXPECT_TRUE(r.part2);
  // Because specific codes were chosen, the request does not ask for all categories.
  EXPECT_FALSE(r.allCategories);
}

TEST_P(ReportScreensTest, AnEmptyCategoryListIsRefused) {
  for (const char* code : {"FINREP", "CAT"}) {
    // The message list is cleared so that last() reports only this screen's message.
    prompter.said.clear();
    TFmEnterCategory screen(*session, code, prompter);
    screen.processClick();
    EXPECT_EQ(prompter.last(), "No Category Selected !") << code;
    // A refused request opens no preview.
    EXPECT_EQ(screen.findChild<TFmReportPreview*>(), nullptr);
  }
}

TEST_P(ReportScreensTest, OkAndProcessOpenThePreviewOnTheReportsPages) {
  for (const char* code : {"NDEPR", "NEADD"}) {
    SCOPED_TRACE(code);
    TFmDeprFa dialog(*session, code, prompter);
    PreviewSeen seen;
    // The preview handler must be armed before the click, because the click blocks inside the
    // preview's modal loop.
    closePreview(&dialog, seen);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_GT(seen.pages, 0);
    EXPECT_FALSE(seen.title.empty());
  }
  for (const char* code : {"FINREP", "CAT"}) {
    SCOPED_TRACE(code);
    TFmEnterCategory screen(*session, code, prompter);
    // At least one category is chosen, since an empty list is refused.
    screen.categoryBox(0)->setCurrentIndex(screen.categoryBox(0)->findData("COMP"));
    PreviewSeen seen;
    closePreview(&screen, seen);
    QTest::mouseClick(screen.processButton(), Qt::LeftButton);
    EXPECT_GT(seen.pages, 0);
    EXPECT_FALSE(seen.title.empty());
  }
  // None of the four runs showed any message.
  EXPECT_TRUE(prompter.said.empty()) << prompter.last();
}

TEST_P(ReportScreensTest, PreviewSavesTheDocumentInTheFormatOfTheFileName) {
  TFmDeprFa dialog(*session, "NDEPR", prompter);
  SilentProgress silent;
  // The document is produced directly from the dialog's request, without opening any window.
  auto doc = reports::produceReport(*session, dialog.request(), silent);
  ASSERT_TRUE(doc);
  TFmReportPreview preview(*doc, prompter);
  // The output format is chosen from the file extension. Each of these five must write a file that
  // is not empty.
  for (const char* name : {"out.pdf", "out.csv", "out.xlsx", "out.html", "out.txt"}) {
    const auto file = home() / name;
    EXPECT_TRUE(preview.saveAs(QString::fromStdString(file.string()))) << name;
    EXPECT_GT(std::filesystem::file_size(file), 0u) << name;
  }
  // A .doc name is refused, and the check after it expects a message about it.
  EXPECT_FALSE(preview.saveAs(QString::fromStdString((home() / "out.doc").string())));
  EXPECT_FALSE(prompter.last().empty());
}

TEST_P(ReportScreensTest, LayoutEditorPreviewsEachChangeAndSavesOrRestoresTheLayout) {
  // The layout editor is run as the service user.
  asServiceUser();
  TFmDeprFa dialog(*session, "NDEPR", prompter);
  TFmLayoutEditor editor(*session, dialog.request(), prompter);
  const reports::Layout builtIn = reports::builtInLayout("NDEPR");
  SilentProgress silent;
  EXPECT_EQ(editor.windowTitle().toStdString(), builtIn.name);
  ASSERT_FALSE(editor.document().tables.empty());

  // A caption and a title changed, a column moved down: the document follows.
  QTableWidget* grid = editor.columnGrid();
  ASSERT_GT(grid->rowCount(), 1);
  // The first two built-in fields are noted so the swap can be checked below.
  const std::string first = builtIn.tables[0].columns[0].field;
  const std::string second = builtIn.tables[0].columns[1].field;
  // Column 2 of the grid holds the caption, as the checks on `caption` below show.
  grid->item(0, 2)->setText("NUMBER");
  editor.titleBox()->setText("MY DEPRECIATION");
  // The current row selects which column moves. moveColumn(1) moves it down one place, taking the
  // new caption to index 1.
  grid->setCurrentCell(0, 2);
  editor.moveColumn(1);
  // refresh rebuilds the preview document from the edited layout, so the title and the caption
  // show up in it.
  editor.refresh();
  EXPECT_EQ(editor.layout().tables[0].columns[0].field, second);
  EXPECT_EQ(editor.layout().tables[0].columns[1].field, first);
  EXPECT_EQ(editor.layout().tables[0].columns[1].caption, "NUMBER");
  EXPECT_EQ(editor.document().title, "MY DEPRECIATION");
  EXPECT_EQ(editor.document().tables[0].columns[1].caption, "NUMBER");

  // The layout is saved under the built-in layout's name, which is the key used for the lookup
  // below.
  editor.save();
  auto stored = reports::storedLayout(store(), builtIn.name);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "MY DEPRECIATION");
  EXPECT_EQ(stored->tables[0].columns[1].caption, "NUMBER");
  // The next report prints with the stored layout.
  auto doc = reports::produceReport(*session, dialog.request(), silent);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->title, "MY DEPRECIATION");

  // Restoring keeps a stored row but sets its tables and title back to the built-in values, and it
  // resets the title box too.
  editor.restoreBuiltIn();
  stored = reports::storedLayout(store(), builtIn.name);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->tables, builtIn.tables);
  EXPECT_EQ(stored->title, builtIn.title);
  EXPECT_EQ(editor.titleBox()->text().toStdString(), builtIn.title);
}

// The tests run only on the Folder backend. backendName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Folder, ReportScreensTest,
                         ::testing::Values(::asset8::testing::Backend::Folder),
                         ::asset8::testing::backendName);

}  // namespace
}  // namespace asset8::gui
