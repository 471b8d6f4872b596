// The dialogs around an asset: allowance, cost-centre split, adjustments, revaluation
// transactions, the allowance defaults and Import Data, driven through their widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "gui/app/form_main.h"
#include "gui/register/asset_navigator.h"
#include "gui/register/form25.h"
#include "gui/register/form_acc_adjustment.h"
#include "gui/register/form_cap_allowance.h"
#include "gui/register/form_capital_setup.h"
#include "gui/register/form_cost_allocate.h"
#include "gui/register/form_import_data.h"
#include "gui/register/form_rev_trans.h"
#include "gui/security/form_login2.h"
#include "register/register_fixture.h"
#include "register/texts.h"
#include "runs/texts.h"
#include "setup/category_defaults.h"
#include "support/temp_dir.h"
#include "transactions/cost_allocation.h"

namespace asset8::gui {
namespace {

using reg::AssetKey;
using reg::testing::M;

// Clicks the named push button. The ASSERTs end only this helper, not the calling test, so a
// missing or disabled button is reported by name and the click is skipped.
void click(QWidget* parent, const char* name) {
  auto* b = parent->findChild<QPushButton*>(name);
  ASSERT_TRUE(b) << name;
  ASSERT_TRUE(b->isEnabled()) << name;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Types into a box and leaves it.
void key(QLineEdit* box, const QString& text) {
  // setText alone does not emit editingFinished, so the signal is raised by hand to run the
  // dialog's check of the box as if the user had left it.
  box->setText(text);
  emit box->editingFinished();
}

// Register fixture parameterized by storage backend. Its two helpers find a dialog's line edits by
// object name.
class AssetDialogsTest : public reg::testing::RegisterTest {
 protected:
  // A missing box records a non-fatal failure and yields an empty string, so the test goes on.
  QString text(QWidget* dialog, const char* name) {
    auto* e = dialog->findChild<QLineEdit*>(name);
    EXPECT_TRUE(e) << name;
    return e ? e->text() : QString();
  }
  // Gives nullptr when no line edit has the name. Callers hand the result straight to key(), so
  // the name must exist.
  QLineEdit* box(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }
};

// 10 000 capped at 8 000, 10 % initial, less initial amount, over 4 years: the first
// year claims 800 initial and 1 800 annual.

// The look-ups of the dialogs that step through assets: by number in the list's order, by
// name sorted, each telling the row of the list; the row shown is found in both.
TEST(AssetNavigatorTest, LooksUpByNumberAndByNameAndShowsTheRowInBoth) {
  AssetNavigator nav("Asset Name", nullptr);
  // Each pair is the number-box text and the name-box text. The list order A3, A1, A2 fixes the
  // rows 0, 1, 2.
  nav.setAssets(
      {{"A3  Crane", "Crane  A3"}, {"A1  Drill", "Drill  A1"}, {"A2  Anvil", "Anvil  A2"}});
  auto* byName = nav.findChild<QComboBox*>("LookupAssetName");
  ASSERT_TRUE(byName);
  ASSERT_EQ(byName->count(), 3);
  // The name box is sorted (Anvil, Crane, Drill), while the number box keeps the list order.
  EXPECT_EQ(byName->itemText(0), "Anvil  A2");
  EXPECT_EQ(byName->itemText(2), "Drill  A1");
  EXPECT_EQ(nav.numberBox()->itemText(0), "A3  Crane");

  std::vector<int> chosen;
  QObject::connect(&nav, &AssetNavigator::chosen, [&](int row) { chosen.push_back(row); });
  // Index 1 of the sorted name box is Crane, which is row 0 of the list, so the signal carries the
  // list row, not the combo index.
  emit byName->activated(1);           // Crane: the first row of the list
  emit nav.numberBox()->activated(2);  // A2
  EXPECT_EQ(chosen, (std::vector<int>{0, 2}));

  // showRow must select the matching entry in both boxes: row 1 (Drill) sits at index 2 of the
  // name box but at index 1 of the number box.
  for (const auto& [row, name] :
       std::vector<std::pair<int, QString>>{{1, "Drill  A1"}, {2, "Anvil  A2"}, {0, "Crane  A3"}}) {
    nav.showRow(row);
    EXPECT_EQ(byName->currentText(), name) << row;
    EXPECT_EQ(nav.numberBox()->currentIndex(), row);
  }

  // Filled again, the look-ups hold the new list only.
  nav.setAssets({{"B1  Zed", "Zed  B1"}});
  nav.showRow(0);
  EXPECT_EQ(byName->count(), 1);
  EXPECT_EQ(byName->currentText(), "Zed  B1");
  // Row 3 does not exist in a one-row list, and the name box is expected to show no selection (-1)
  // rather than keep Zed.
  nav.showRow(3);
  EXPECT_EQ(byName->currentIndex(), -1);
}
TEST_P(AssetDialogsTest, AllowanceIsKeyedThroughTheRegisterAndTheYearsRowStored) {
  add("CA1", {{"ASSET_NAME", "Lathe"},
              {"STD_METHOD", "SLY"},
              {"DEP_FACTOR", "5"},
              {"STD_ISPRORATE_FULL", "P"},
              {"PURCHASE_COST", M(10000)},
              {"START_DEPR", "201001"}});
  TFmCapAllowance screen(*session, AssetKey::live("CA1"), prompter);
  EXPECT_EQ(screen.assetList()->rowCount(), 1);
  // Before Edit the dialog is read-only: Save is off and the boxes cannot be typed into.
  EXPECT_FALSE(screen.findChild<QPushButton*>("BtnSave")->isEnabled());
  EXPECT_TRUE(box(&screen, "CA_MAX_AMT")->isReadOnly());

  // Edit disables itself and the asset list, so no other asset can be picked mid-edit.
  click(&screen, "BtnEdit");
  EXPECT_FALSE(screen.findChild<QPushButton*>("BtnEdit")->isEnabled());
  EXPECT_FALSE(screen.assetList()->isEnabled());
  // 12 000 is above the purchase cost of 10 000, so the dialog warns with kMaxAmount and puts back
  // 10000.00.
  key(box(&screen, "CA_MAX_AMT"), "12000");
  EXPECT_EQ(prompter.last(), reg::texts::kMaxAmount);
  EXPECT_EQ(text(&screen, "CA_MAX_AMT"), "10000.00");
  key(box(&screen, "CA_MAX_AMT"), "8000");
  auto* method = screen.findChild<QComboBox*>("CA_METHOD");
  method->setCurrentIndex(method->findData("L"));
  key(box(&screen, "CA_INITIAL_PERCENT"), "10");
  key(box(&screen, "CA_FACTOR"), "4");
  auto* code = screen.findChild<QComboBox*>("CA_LIFERATE");
  code->setCurrentIndex(code->findData("L"));
  click(&screen, "BtnSave");

  ASSERT_TRUE(screen.view() && screen.view()->row);
  // 800 is 10 % of the 8 000 cap. The annual 1 800 is the 7 200 left after the initial allowance,
  // spread over the factor 4.
  EXPECT_EQ(text(&screen, "InitialAllowance"), "800.00");
  EXPECT_EQ(text(&screen, "AnnualAllowance"), "1800.00");
  EXPECT_EQ(text(&screen, "AllowanceYear"), "1");
  // After the save with method L, the initial-allowance editor is shown and the
  // accumulated-allowance editor stays hidden.
  EXPECT_TRUE(screen.editor("InitialAllowance")->isVisibleTo(&screen));
  EXPECT_FALSE(screen.editor("CA_ACC_ALLOWANCE")->isVisibleTo(&screen));
  EXPECT_TRUE(screen.findChild<QPushButton*>("BtnEdit")->isEnabled());
  EXPECT_EQ(asset("CA1").money("CA_MAX_AMT"), M(8000));
  EXPECT_EQ(asset("CA1").money("CA_FACTOR"), M(4));
  // One CAP_ALLW row for 2010, the first year, which comes from START_DEPR 201001.
  EXPECT_EQ(rows("CAP_ALLW", {db::eq("ASSET_NO", "CA1"), db::eq("PERIOD", "2010")}), 1);

  // Edit and Cancel leaves the asset as it was; the edit lock goes with the edit.
  click(&screen, "BtnEdit");
  key(box(&screen, "CA_FACTOR"), "9");
  click(&screen, "BtnCancel");
  EXPECT_EQ(asset("CA1").money("CA_FACTOR"), M(4));
  EXPECT_EQ(text(&screen, "CA_FACTOR"), "4.00");
  EXPECT_NO_THROW(reg->startEdit(AssetKey::live("CA1")));
}

TEST_P(AssetDialogsTest, CostCentreSplitIsSavedAtHundredPercentAndAllocated) {
  code("COS", "CC1");
  code("COS", "CC2");
  period("201009");
  add("SPLIT", {{"STD_METHOD", "SLY"},
                {"DEP_FACTOR", "5"},
                {"STD_ISPRORATE_FULL", "P"},
                {"PURCHASE_COST", M(6000)},
                {"COST_CTR", "CC1"},
                {"START_DEPR", "201001"}});
  TFormCostAllocate screen(*session, AssetKey::live("SPLIT"), prompter);
  // The dialog opens on the working period set above.
  EXPECT_EQ(screen.periodBox()->text(), "201009");
  QTableWidget* grid = screen.grid();
  ASSERT_EQ(grid->rowCount(), 2);  // CC1 and the line for a new cost centre
  EXPECT_EQ(grid->item(0, 0)->text(), "CC1");
  EXPECT_EQ(grid->item(0, 2)->text(), "100.00");
  // Allocate and Preview stay off until a split totalling 100 % has been saved.
  EXPECT_FALSE(screen.findChild<QPushButton*>("BtnAllocate")->isEnabled());
  EXPECT_FALSE(screen.findChild<QPushButton*>("BtnPreview")->isEnabled());

  // CC1 alone at 60 sums to 60, so Save refuses with kMustBe100 and Allocate stays off.
  grid->item(0, 2)->setText("60");
  click(&screen, "BtnSave");
  EXPECT_EQ(prompter.last(), transactions::kMustBe100);
  EXPECT_FALSE(screen.findChild<QPushButton*>("BtnAllocate")->isEnabled());

  // 40 goes on the new-line row before its cost centre is chosen. Picking CC2 turns that row into
  // CC2 and appends a fresh empty line, giving three rows.
  grid->item(1, 2)->setText("40");
  QComboBox* pick = screen.newCostCentre();
  ASSERT_TRUE(pick);
  pick->setCurrentIndex(pick->findData("CC2"));
  emit pick->activated(pick->currentIndex());
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(1, 0)->text(), "CC2");
  // Save counts as accepted when the prompter records no new message, since 60 + 40 = 100.
  const size_t said = prompter.said.size();
  click(&screen, "BtnSave");
  EXPECT_EQ(prompter.said.size(), said) << prompter.last();
  click(&screen, "BtnAllocate");

  // Lists the stored split of one period as "centre:percent " in COST_CENTER order, with percents
  // rounded to whole numbers.
  auto split = [&](const char* p) {
    std::string out;
    store().each(
        db::Read{"COSTCTR", {db::eq("ASSET_CODE", "SPLIT"), db::eq("PERIOD", p)}, {"COST_CENTER"}},
        [&](const db::Record& r) {
          out += r.str("COST_CENTER") + ":" + Money::fromDouble(r.dbl("PERCENT")).toString(0) + " ";
          return true;
        });
    return out;
  };
  // Allocation writes from the dialog's period onward: 201008 keeps CC1 at 100, while 201009 and
  // the later 201012 carry 60/40.
  EXPECT_EQ(split("201008"), "CC1:100 ");
  EXPECT_EQ(split("201009"), "CC1:60 CC2:40 ");
  EXPECT_EQ(split("201012"), "CC1:60 CC2:40 ");

  // F4 deletes the current row after the question; the last row always stays.
  grid->setCurrentCell(1, TFormCostAllocate::Percent);
  // One Yes for the delete question.
  prompter.answers = {true};
  QTest::keyClick(grid, Qt::Key_F4);
  EXPECT_EQ(prompter.last(), transactions::kDeleteCostCentreQuestion);
  // Deleting CC2 leaves CC1 and the new-line row.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), "CC1");
  // With only CC1 left, F4 and Yes still leave two rows.
  grid->setCurrentCell(0, TFormCostAllocate::Percent);
  prompter.answers = {true};
  QTest::keyClick(grid, Qt::Key_F4);
  EXPECT_EQ(grid->rowCount(), 2);

  // The spin buttons load the split of the next period.
  QTest::mouseClick(screen.findChild<QWidget*>("SpinDown"), Qt::LeftButton);
  // SpinDown goes back one period, to 201008, whose split is still CC1 at 100.
  EXPECT_EQ(screen.periodBox()->text(), "201008");
  EXPECT_EQ(grid->item(0, 2)->text(), "100.00");
}

TEST_P(AssetDialogsTest, OpeningAdjustmentIsStoredWhenTheAmountIsLeft) {
  add("SHORT", {{"STD_METHOD", "SLM"},
                {"DEP_FACTOR", "12"},
                {"STD_ISPRORATE_FULL", "P"},
                {"PURCHASE_COST", M(1200)},
                {"START_DEPR", "201001"}});
  TFmAccAdjustment dialog(*session, AssetKey::live("SHORT"), prompter);
  // Nothing has been computed or keyed for this asset yet, so both boxes show 0.00.
  EXPECT_EQ(dialog.computedBox()->text(), "0.00");
  EXPECT_EQ(dialog.amountBox()->text(), "0.00");

  // A non-numeric amount is refused with the prompter's message, and the dialog is not accepted.
  key(dialog.amountBox(), "abc");
  EXPECT_EQ(prompter.last(), "'abc' is not a valid floating point value.");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  // A valid amount accepts the dialog as soon as the box is left, with no button. It is stored as
  // AMT_ADJUST on the DEPR row of 201001.
  key(dialog.amountBox(), "300");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.adjustedBox()->text(), "300.00");
  const auto row =
      store().first(db::Read{"DEPR", {db::eq("ASSET_CODE", "SHORT"), db::eq("PERIOD", "201001")}});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->money("AMT_ADJUST"), M(300));
  // What is left to depreciate lost the adjustment.
  EXPECT_EQ(charges("SHORT", "2010")[9], "0.00");

  // A charge set by hand in the depreciation grid survives the recalculation.
  TForm25 grid(*session, AssetKey::live("SHORT"), prompter);
  // SLM with factor 12 gives twelve monthly rows, January to December 2010.
  ASSERT_EQ(grid.grid()->rowCount(), 12);
  EXPECT_EQ(grid.grid()->item(1, TForm25::Month)->text(), "February 2010");
  // Ticking Adjusted marks the row as set by hand, so Recalculate keeps 250 for February instead
  // of recomputing it.
  grid.grid()->item(1, TForm25::Adjusted)->setCheckState(Qt::Checked);
  grid.grid()->item(1, TForm25::NewAmount)->setText("250");
  click(&grid, "BtnRecalculate");
  EXPECT_EQ(grid.result(), QDialog::Accepted);
  EXPECT_EQ(charges("SHORT", "2010")[1], "250.00");
}

TEST_P(AssetDialogsTest, RevaluationTransactionIsSpreadOverItsPeriods) {
  addSly("RV");  // 100.00 a period from 201004
  TFmRevTrans dialog(*session, AssetKey::live("RV"), prompter);
  EXPECT_EQ(dialog.grid()->rowCount(), 0);
  click(&dialog, "BtnNew");
  // New fills in the sub-number 0001 for the asset's first revaluation.
  EXPECT_EQ(text(&dialog, "ASSET_NO_SUB"), "0001");
  dialog.box("PERIOD")->setText("201007");
  dialog.box("REV_AMOUNT")->setText("1200");
  dialog.box("NUMMTH")->setText("12");
  dialog.box("end_period")->setText("201006");
  dialog.box("REMARKS")->setText("Upgrade");
  click(&dialog, "BtnSave");
  // 201006 is before 201007, so Save refuses and the grid stays empty.
  EXPECT_EQ(prompter.last(), "The end period 201006 is before the period 201007.");
  EXPECT_EQ(dialog.grid()->rowCount(), 0);

  // 201007 to 201106 is 12 periods, matching NUMMTH.
  dialog.box("end_period")->setText("201106");
  click(&dialog, "BtnSave");
  ASSERT_EQ(dialog.grid()->rowCount(), 1);
  // 1 200 over 12 periods is 100 a month.
  EXPECT_EQ(dialog.grid()->item(0, 6)->text(), "100.00");  // Monthly Amount
  // June (index 5) comes before the revaluation and keeps the plain 100. From July (index 6) the
  // 100 a month is added, giving 200 through December.
  EXPECT_EQ(charges("RV", "2010")[5], "100.00");
  EXPECT_EQ(charges("RV", "2010")[6], "200.00");
  EXPECT_EQ(charges("RV", "2010")[11], "200.00");

  prompter.answers = {true};
  // Deleting the transaction takes the extra 100 back out of July's charge.
  click(&dialog, "BtnDelete");
  EXPECT_EQ(dialog.grid()->rowCount(), 0);
  EXPECT_EQ(charges("RV", "2010")[6], "100.00");
}

TEST_P(AssetDialogsTest, CapitalDefaultsRefuseAPercentAgainstTheMethod) {
  code("CAT", "COMP");
  TFmCapitalSetup screen(*session, prompter);
  screen.addRow();
  auto choose = [&](TFmCapitalSetup::Column c, const char* value) {
    QComboBox* box = screen.combo(0, c);
    box->setCurrentIndex(box->findData(value));
  };
  choose(TFmCapitalSetup::Category, "COMP");
  // Method F with an initial percent of 5 is refused before anything is written to CAPDEF.
  choose(TFmCapitalSetup::InitialMethod, "F");
  screen.grid()->item(0, TFmCapitalSetup::InitialPercent)->setText("5");
  EXPECT_FALSE(screen.postPending());
  EXPECT_EQ(prompter.last(), setup::kFullWithInitialPercent);
  EXPECT_EQ(rows("CAPDEF"), 0);
  // With the percent cleared and a factor given, the pending row posts.
  screen.grid()->item(0, TFmCapitalSetup::InitialPercent)->setText("0");
  screen.grid()->item(0, TFmCapitalSetup::Factor)->setText("4");
  EXPECT_TRUE(screen.postPending());
  const auto row = store().first(db::Read{"CAPDEF"});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->str("CATEGORY_CODE"), "COMP");
  EXPECT_EQ(row->money("CA_ALLW_FACTOR"), M(4));

  screen.grid()->setCurrentCell(0, TFmCapitalSetup::Factor);
  prompter.answers = {true};
  // F4 on the screen, answered Yes, removes the default from both the table and the grid.
  QTest::keyClick(&screen, Qt::Key_F4);
  EXPECT_EQ(prompter.last(), setup::kDeleteDefaultsQuestion);
  EXPECT_EQ(rows("CAPDEF"), 0);
  EXPECT_EQ(screen.grid()->rowCount(), 0);
}

TEST_P(AssetDialogsTest, ImportListsTheRowThatStoppedIt) {
  asset8::testing::TempDir dir;
  const auto file = dir.path() / "assets.csv";
  // IM02's cost "12x" is not a number. IM01 and IM03 are valid.
  std::ofstream(file) << "ASSET_NO,ASSET_NAME,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,"
                         "PURCHASE_COST,START_DEPR\n"
                      << "IM01,Desk,SLY,5,P,6000,201004\n"
                      << "IM02,Chair,SLY,5,P,12x,201004\n"
                      << "IM03,Lamp,SLY,5,P,600,201004\n";
  TFmImportData dialog(*session, prompter);
  dialog.fileBox()->setText(QString::fromStdString(file.string()));
  emit dialog.fileBox()->editingFinished();
  EXPECT_FALSE(dialog.tableBox()->isEnabled());  // a CSV file has no tables
  // Import stops at the first bad row: IM01 is kept, and IM03 after it never reaches the register.
  click(&dialog, "BtnImport");
  ASSERT_TRUE(dialog.importResult());
  EXPECT_EQ(dialog.importResult()->imported, 1);
  EXPECT_EQ(dialog.summary()->text(), "Imported 1 records from row 1 of assets.csv.");
  QTableWidget* refused = dialog.refusedList();
  ASSERT_EQ(refused->rowCount(), 1);
  // The refused list gives the data row (2, with the header not counted), the asset number, the
  // failing field and a non-empty reason.
  EXPECT_EQ(refused->item(0, 0)->text(), "2");
  EXPECT_EQ(refused->item(0, 1)->text(), "IM02");
  EXPECT_EQ(refused->item(0, 2)->text(), "PURCHASE_COST");
  EXPECT_FALSE(refused->item(0, 3)->text().isEmpty());
  EXPECT_TRUE(reg->find(AssetKey::live("IM01")));
  EXPECT_FALSE(reg->find(AssetKey::live("IM03")));
}

// A user without the write rights gets the dialogs read-only, a view-only user without
// the buttons that change anything; the control centre offers the dialogs it opens.
TEST_P(AssetDialogsTest, RightsAndViewOnlyApplyOnTheDialogs) {
  code("COS", "CC1");
  addSly("FA1");
  edit("FA1", {{"COST_CTR", "CC1"}});
  // A clerk who may open the screens but write on none of them.
  asClerk("N");
  for (const char* menu : {"TTCostCentres", "DefaultCapitalSetup1", "AssetRevaluation1"})
    right(menu, "N");
  {
    TFormCostAllocate allocate(*session, AssetKey::live("FA1"), prompter);
    EXPECT_TRUE(allocate.findChild<QPushButton*>("BtnSave")->isVisibleTo(&allocate));
    EXPECT_FALSE(allocate.findChild<QPushButton*>("BtnSave")->isEnabled());
    EXPECT_FALSE(allocate.findChild<QPushButton*>("BtnAllocate")->isEnabled());
    // Without the write right the grid has no new-cost-centre line, so only CC1's row remains and
    // its percent is not editable.
    EXPECT_EQ(allocate.newCostCentre(), nullptr);  // no line for a new cost centre
    ASSERT_EQ(allocate.grid()->rowCount(), 1) << prompter.last();
    EXPECT_FALSE(allocate.grid()->item(0, TFormCostAllocate::Percent)->flags() &
                 Qt::ItemIsEditable);
    TFmCapitalSetup setup(*session, prompter);
    // addRow adds nothing without the right.
    setup.addRow();
    EXPECT_EQ(setup.grid()->rowCount(), 0);
    TFmRevTrans revaluation(*session, AssetKey::live("FA1"), prompter);
    EXPECT_FALSE(revaluation.findChild<QPushButton*>("BtnSave")->isEnabled());
    EXPECT_TRUE(revaluation.box("PERIOD")->isReadOnly());
  }

  asClerk("T");
  TFormCostAllocate allocate(*session, AssetKey::live("FA1"), prompter);
  // For the view-only user, Save and Allocate are hidden rather than just disabled.
  EXPECT_FALSE(allocate.findChild<QPushButton*>("BtnSave")->isVisibleTo(&allocate));
  EXPECT_FALSE(allocate.findChild<QPushButton*>("BtnAllocate")->isVisibleTo(&allocate));
  TFmCapAllowance allowance(*session, AssetKey::live("FA1"), prompter);
  EXPECT_FALSE(allowance.findChild<QPushButton*>("BtnEdit")->isEnabled());
  TFmAccAdjustment adjustment(*session, AssetKey::live("FA1"), prompter);
  EXPECT_TRUE(adjustment.amountBox()->isReadOnly());
  TForm25 manual(*session, AssetKey::live("FA1"), prompter);
  EXPECT_FALSE(manual.findChild<QPushButton*>("BtnRecalculate")->isEnabled());

  session->setUser({"MASTER", app::UserKind::Master});
  {
    TFormLogin2 login(*session, {}, prompter);
    // The master sees these entries enabled but not Import Data. That entry is enabled only once
    // the session user is the service user.
    TFmFAMain centre(*session, login, prompter, true);
    centre.showSession();
    EXPECT_TRUE(centre.button("TTCostCentres")->isEnabled());
    EXPECT_TRUE(centre.action("DefaultCapitalSetup1")->isEnabled());
    EXPECT_FALSE(centre.action("IMPORTDATA1")->isVisible());
    // Import Data is the service user's alone.
    session->setUser({std::string(app::kServiceUser), app::UserKind::Service});
    centre.showSession();
    EXPECT_TRUE(centre.action("IMPORTDATA1")->isEnabled());
  }
}

// Only the Folder backend is instantiated, and backendName names the instance.
INSTANTIATE_TEST_SUITE_P(Folder, AssetDialogsTest,
                         ::testing::Values(::asset8::testing::Backend::Folder),
                         ::asset8::testing::backendName);

}  // namespace
}  // namespace asset8::gui
