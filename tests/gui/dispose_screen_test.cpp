// The disposal screen driven through its widgets: a whole asset and some units disposed of
// box by box, Edit, F12 and Undisposed of a stored disposal, the refusals it shows, the
// record's lock, rights and view-only, and the control centre's button.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "gui/app/form_main.h"
#include "gui/common/message_prompter.h"
#include "gui/register/asset_pick_model.h"
#include "gui/security/form_login2.h"
#include "gui/transactions/form_dispose_assets.h"
#include "transactions/disposal.h"
#include "transactions/disposal_fixture.h"

namespace asset8::gui {
namespace {

using reg::AssetKey;
using transactions::Disposal;
using transactions::testing::M;

// The refusal a second screen gets when another screen already holds the asset's record for a
// disposal; the two-screen test compares it with the prompter's last message.
constexpr std::string_view kInUse = "Record is being edited by another user.";

// The fixture builds on DisposalTest's session, prompter and store helpers. Its helpers find
// widgets by field name through box() and drive them with QTest key and mouse events, so the
// screen's own focus and Enter handling runs as it would for a user.
class DisposeScreenTest : public transactions::testing::DisposalTest {
 protected:
  // The screen, shown and active, so that the cursor moves as for a user.
  std::unique_ptr<TFmDisposeAssets> open() {
    // The window must be active, because focused() reads the screen's focusWidget and key events
    // follow focus. EXPECT is used rather than ASSERT because gtest's ASSERT cannot return from a
    // function that returns a value.
    auto s = std::make_unique<TFmDisposeAssets>(*session, prompter);
    s->show();
    QApplication::setActiveWindow(s.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(s.get()));
    return s;
  }

  static QLineEdit* line(TFmDisposeAssets& s, const char* field) {
    return qobject_cast<QLineEdit*>(s.box(field));
  }
  static QComboBox* combo(TFmDisposeAssets& s, const char* field) {
    return qobject_cast<QComboBox*>(s.box(field));
  }
  // Tries the line edit first, since qobject_cast gives null for a widget of another type, then
  // falls back to the combo box's current text.
  static QString text(TFmDisposeAssets& s, const char* field) {
    if (QLineEdit* l = line(s, field)) return l->text();
    return combo(s, field)->currentText();
  }
  // A hidden or disabled button fails the test with its name instead of the click being ignored.
  // An ASSERT failure inside a helper ends only the helper, not the calling test.
  static void click(TFmDisposeAssets& s, const char* name) {
    QPushButton* b = s.button(name);
    ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Types into a box and presses Enter, as a user does.
  static void type(TFmDisposeAssets& s, const char* field, const QString& t) {
    QWidget* w = s.box(field);
    ASSERT_TRUE(w && w->isEnabled()) << field;
    // The box is focused as if reached by Tab, and only when the focus is elsewhere.
    if (!w->hasFocus()) w->setFocus(Qt::TabFocusReason);
    if (QLineEdit* l = line(s, field)) l->selectAll();
    if (QComboBox* c = combo(s, field)) c->lineEdit()->selectAll();
    QTest::keyClicks(w, t);
    QTest::keyClick(w, Qt::Key_Return);
  }
  // Enter in a box as it stands.
  static void enter(TFmDisposeAssets& s, const char* field) {
    QWidget* w = s.box(field);
    ASSERT_TRUE(w->isEnabled()) << field;
    if (!w->hasFocus()) w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, Qt::Key_Return);
  }
  // findData matches the code held as item data, not the shown text. setCurrentIndex does not emit
  // activated, which Qt raises only for user choices, so the signal is emitted here to run the
  // screen's handler.
  static void choose(TFmDisposeAssets& s, const char* field, const QString& code) {
    QComboBox* c = combo(s, field);
    ASSERT_TRUE(c && c->isEnabled()) << field;
    const int i = c->findData(code);
    ASSERT_GE(i, 0) << code.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // Also true when the focus is on a child, such as the line edit inside an editable combo box.
  static bool focused(TFmDisposeAssets& s, const char* field) {
    QWidget* f = s.focusWidget();
    return f && (f == s.box(field) || s.box(field)->isAncestorOf(f));
  }
  // Each row becomes "column0 column1", for example "201112 30.00", the same shape rowsOf builds,
  // so the shown grid can be compared with the service's charges.
  static std::vector<std::string> grid(QTableWidget* g) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(g->rowCount()));
    for (int r = 0; r < g->rowCount(); ++r)
      out.push_back(ss(g->item(r, 0)->text() + " " + g->item(r, 1)->text()));
    return out;
  }
  static std::vector<std::string> rowsOf(const std::vector<engine::DeprRow>& rows) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    // Amounts are given two decimals to match the grid's text.
    for (const auto& r : rows) out.push_back(r.PERIOD + " " + r.AMOUNT.toString(2));
    return out;
  }

  // Looks the disposal up by the DISPOSAL table's primary key: asset number, dispose date and
  // dispose period. An empty result means no disposal is stored, which the Undisposed step relies
  // on.
  std::optional<db::Record> disposalRow(const AssetKey& key) {
    return store().seek(
        "DISPOSAL", "PRIMARY",
        {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
  }
};

// The expected results agree with the figures: proceeds of 4000 less nettbv 4600 gives PROFIT_LOSS
// −600, and 4000 less WDV 4320 gives BAL_CHARGE_ALLOW −320.
TEST_P(DisposeScreenTest, AWholeAssetIsDisposedOfBoxByBox) {
  addAsset("ONE", 1);
  code("SUP", "BUYER");
  auto s = open();
  ASSERT_TRUE(s->showAsset(AssetKey::live("ONE")));
  // The window title carries the session's current period.
  EXPECT_EQ(s->windowTitle(), "Dispose Assets : 201106");
  // The figures are the service's: brought forward 900 and January to May.
  const transactions::DisposalFigures f = s->disposal().figures();
  EXPECT_EQ(s->figure("TOTALDEP")->text(), qs(f.TOTALDEP.toString(2)));
  EXPECT_EQ(s->figure("TOTALDEP")->text(), "1400.00");
  EXPECT_EQ(s->figure("nettbv")->text(), "4600.00");
  EXPECT_EQ(s->figure("WDV")->text(), "4320.00");
  // Before New, the depreciation grid lists the twelve periods of the working year.
  EXPECT_EQ(grid(s->deprGrid()).size(), 12u);  // the working year
  EXPECT_FALSE(s->button("BtnSave")->isEnabled());

  click(*s, "BtnNew");
  // With a one-unit asset no partial-disposal question is asked and QUANTITY stays disabled.
  EXPECT_FALSE(prompter.saidText(transactions::kPartialQuestion));  // one unit
  EXPECT_FALSE(s->box("QUANTITY")->isEnabled());
  EXPECT_FALSE(s->box("STD_DISPOSAL_AMT")->isEnabled());  // the period comes first
  EXPECT_FALSE(s->pickView()->isEnabled());
  EXPECT_TRUE(focused(*s, "DISPOSE_DATE"));
  // Typing the date fills DISPOSE_PERIOD with 201106 and moves the cursor to it; Enter there must
  // pass without any message.
  type(*s, "DISPOSE_DATE", "15/06/2011");
  EXPECT_EQ(text(*s, "DISPOSE_PERIOD"), "201106");
  EXPECT_TRUE(focused(*s, "DISPOSE_PERIOD"));
  enter(*s, "DISPOSE_PERIOD");
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  EXPECT_TRUE(focused(*s, "STD_DISPOSAL_AMT"));
  // Prorate: the disposed part's charges stop at the disposal period.
  ASSERT_TRUE(s->disposedGrid()->isVisible());
  EXPECT_FALSE(s->deprGrid()->isVisible());
  EXPECT_EQ(grid(s->disposedGrid()), rowsOf(s->disposal().charges()));
  // What the box held is selected: typing replaces it.
  QTest::keyClicks(s->focusWidget(), "4000");
  QTest::keyClick(s->focusWidget(), Qt::Key_Return);
  EXPECT_EQ(text(*s, "PROFIT_LOSS"), "-600.00");
  EXPECT_EQ(text(*s, "SALES_PROCEED"), "4000.00");
  EXPECT_EQ(text(*s, "BAL_CHARGE_ALLOW"), "-320.00");
  choose(*s, "PURCHASER", "BUYER");
  EXPECT_EQ(s->findChild<QLabel*>("PurchaserName")->text(), "BUYER description");
  line(*s, "REMARKS")->setFocus();
  QTest::keyClicks(line(*s, "REMARKS"), "Sold to staff");
  // REMARKS gets no Enter, so only Save can carry its text into the record, as checked further
  // down.
  click(*s, "BtnSave");  // what is still in a box goes in first
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();

  // The disposed record's key carries the date and period in place of the live key, which is why
  // the live lookup of ONE finds nothing afterwards.
  const AssetKey key{"ONE", Date::fromYmd(2011, 6, 15), "201106"};
  const db::Record gone = row(key);
  EXPECT_EQ(gone.str("ASSET_FLAG"), "D");
  // No type was chosen in this test, and "P" is what gets stored.
  EXPECT_EQ(gone.str("DISPOSE_TYPE"), "P");
  const auto d = disposalRow(key);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->money("PROFIT_LOSS"), M(-600));
  EXPECT_EQ(d->str("PURCHASER"), "BUYER");
  EXPECT_EQ(d->str("REMARKS"), "Sold to staff");
  EXPECT_FALSE(reg->find(AssetKey::live("ONE")));
  // The screen stays on the disposed record.
  EXPECT_EQ(s->disposal().state(), Disposal::State::Browsing);
  EXPECT_EQ(text(*s, "PROFIT_LOSS"), "-600.00");
  EXPECT_TRUE(s->button("BtnEdit")->isEnabled());
  EXPECT_TRUE(s->button("BtnUndisposed")->isEnabled());
  EXPECT_FALSE(s->button("BtnNew")->isEnabled());
  const QModelIndex current = s->pickView()->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(s->pickModel()->entry(current.row()).key, key);
  EXPECT_EQ(s->pickModel()->entry(current.row()).status, "DISPOSED");
}

// Ten units: answering Yes to the partial question opens QUANTITY. Eleven is refused with
// kInvalidUnit and the cursor stays, while three is accepted and moves on to the date.
TEST_P(DisposeScreenTest, SomeUnitsAreDisposedOfAndTheRestStaysLive) {
  addAsset("FA1", 10);
  auto s = open();
  ASSERT_TRUE(s->showAsset(AssetKey::live("FA1")));
  prompter.answers = {true};
  click(*s, "BtnNew");
  EXPECT_EQ(prompter.last(), transactions::kPartialQuestion);
  EXPECT_TRUE(focused(*s, "QUANTITY"));
  prompter.said.clear();
  type(*s, "QUANTITY", "11");
  EXPECT_EQ(prompter.last(), transactions::kInvalidUnit);
  EXPECT_TRUE(focused(*s, "QUANTITY"));
  type(*s, "QUANTITY", "3");
  EXPECT_TRUE(focused(*s, "DISPOSE_DATE"));
  type(*s, "DISPOSE_DATE", "15/06/2011");
  enter(*s, "DISPOSE_PERIOD");
  // Once the period is entered the quantity is fixed.
  EXPECT_FALSE(s->box("QUANTITY")->isEnabled());
  choose(*s, "DISPOSE_TYPE", "F");
  // The disposed part's charges: 30 % of every month, the whole disposal year kept.
  const auto shown = grid(s->disposedGrid());
  EXPECT_EQ(shown, rowsOf(s->disposal().charges()));
  // "201112 30.00" is a month after the disposal period, so the disposed part's charges run
  // through the whole disposal year.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "201112 30.00"), shown.end());
  type(*s, "STD_DISPOSAL_AMT", "2000");
  const QString profitLoss = text(*s, "PROFIT_LOSS");
  click(*s, "BtnSave");
  // The single message is the kInvalidUnit from the refused 11, kept since the clear above, so
  // Save itself says nothing.
  ASSERT_EQ(prompter.said.size(), 1u) << prompter.last();

  const AssetKey key{"FA1", Date::fromYmd(2011, 6, 15), "201106"};
  // The split record holds the 3 disposed units with 1800 of cost, while the live asset keeps 7
  // units and flag "A".
  EXPECT_EQ(row(key).dbl("QUANTITY"), 3);
  EXPECT_EQ(row(key).money("PURCHASE_COST"), M(1800));
  EXPECT_EQ(asset("FA1").dbl("QUANTITY"), 7);
  EXPECT_EQ(asset("FA1").str("ASSET_FLAG"), "A");
  const auto d = disposalRow(key);
  ASSERT_TRUE(d);
  // The gain or loss shown before Save is what was stored, formatted to two decimals.
  EXPECT_EQ(qs(d->money("PROFIT_LOSS").toString(2)), profitLoss);
  EXPECT_EQ(d->money("STD_DISPOSAL_AMT"), M(2000));
  // Both records are listed.
  EXPECT_EQ(s->pickModel()->rowCount(), 2);
}

// dispose() stores a disposal with proceeds of 4000 before the screen opens.
TEST_P(DisposeScreenTest, EditF12AndUndisposedOfAStoredDisposal) {
  addAsset("ONE", 1);
  transactions::testing::Keyed k;
  k.amount = M(4000);
  const AssetKey key = dispose("ONE", k);
  auto s = open();
  ASSERT_TRUE(s->showAsset(key));
  EXPECT_EQ(text(*s, "STD_DISPOSAL_AMT"), "4000.00");

  // Under Edit only the amounts can change: date and period stay locked, and Undisposed is
  // disabled until the edit ends.
  click(*s, "BtnEdit");
  EXPECT_TRUE(focused(*s, "STD_DISPOSAL_AMT"));
  EXPECT_FALSE(s->box("DISPOSE_DATE")->isEnabled());
  EXPECT_FALSE(s->box("DISPOSE_PERIOD")->isEnabled());
  EXPECT_FALSE(s->button("BtnUndisposed")->isEnabled());
  type(*s, "STD_DISPOSAL_AMT", "5000");
  // 5000 less the nettbv of 4600 gives 400.
  EXPECT_EQ(text(*s, "PROFIT_LOSS"), "400.00");
  click(*s, "BtnSave");
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  EXPECT_EQ(disposalRow(key)->money("STD_DISPOSAL_AMT"), M(5000));
  EXPECT_EQ(disposalRow(key)->money("PROFIT_LOSS"), M(400));

  // F12 works the gain or loss out again from the disposal.
  db::Record d = *disposalRow(key);
  // The stored gain or loss is blanked directly in the store, so the 400 afterwards can only come
  // from F12's recalculation, written back and shown.
  d.set("PROFIT_LOSS", Money());
  store().update(d);
  QTest::keyClick(s.get(), Qt::Key_F12);
  EXPECT_EQ(disposalRow(key)->money("PROFIT_LOSS"), M(400));
  EXPECT_EQ(text(*s, "PROFIT_LOSS"), "400.00");

  // Undisposed, in the disposal's own period only.
  period("201107");
  click(*s, "BtnUndisposed");
  EXPECT_EQ(prompter.last(), transactions::kUndisposePeriod);
  EXPECT_TRUE(disposalRow(key));
  period("201106");
  // In 201106 a Yes deletes the disposal, puts flag "A" back on the asset, returns the screen to
  // the live key and clears the entry boxes.
  prompter.answers = {true};
  click(*s, "BtnUndisposed");
  EXPECT_EQ(prompter.last(), transactions::kUndisposeQuestion);
  EXPECT_FALSE(disposalRow(key));
  EXPECT_EQ(asset("ONE").str("ASSET_FLAG"), "A");
  ASSERT_TRUE(s->disposal().asset());
  EXPECT_EQ(AssetKey::of(*s->disposal().asset()), AssetKey::live("ONE"));
  EXPECT_TRUE(s->button("BtnNew")->isEnabled());
  EXPECT_EQ(text(*s, "STD_DISPOSAL_AMT"), "");
}

TEST_P(DisposeScreenTest, ARefusedSaveKeepsTheEntryOpenAndClosingWaitsForIt) {
  // The asset's depreciation starts in 201103, and the disposal is dated February 2011.
  addAsset("LATE", 1, 6000, "201103");
  const auto before = picture("LATE");
  auto s = open();
  ASSERT_TRUE(s->showAsset(AssetKey::live("LATE")));
  click(*s, "BtnNew");
  type(*s, "DISPOSE_DATE", "10/02/2011");
  enter(*s, "DISPOSE_PERIOD");
  // This date is refused only at Save, with kBeforeStart, and the entry stays open with Save still
  // enabled.
  click(*s, "BtnSave");
  EXPECT_EQ(prompter.last(), transactions::kBeforeStart);
  EXPECT_EQ(s->disposal().state(), Disposal::State::Entering);
  EXPECT_TRUE(s->button("BtnSave")->isEnabled());

  // A period of another year keeps the cursor in the box.
  type(*s, "DISPOSE_DATE", "10/02/2012");
  enter(*s, "DISPOSE_PERIOD");
  EXPECT_EQ(prompter.last(), transactions::kPeriodNotInYear);
  EXPECT_TRUE(focused(*s, "DISPOSE_PERIOD"));

  // Closing during an entry is refused with kIncomplete, and the window stays shown.
  s->close();
  EXPECT_EQ(prompter.last(), transactions::kIncomplete);
  EXPECT_TRUE(s->isVisible());
  // Esc asks, then drops the entry; the screen closes from browsing.
  prompter.answers = {true};
  // Yes to the cancel question returns to browsing. The picture comparison proves nothing from the
  // dropped entry was stored, and after that close succeeds.
  QTest::keyClick(s.get(), Qt::Key_Escape);
  EXPECT_EQ(prompter.last(), transactions::kCancelQuestion);
  EXPECT_EQ(s->disposal().state(), Disposal::State::Browsing);
  EXPECT_EQ(differences(picture("LATE"), before), "");
  EXPECT_TRUE(s->button("BtnNew")->isEnabled());
  s->close();
  EXPECT_FALSE(s->isVisible());
}

TEST_P(DisposeScreenTest, ASecondScreenIsRefusedTheAssetBeingDisposedOf) {
  addAsset("ONE", 1);
  auto first = open();
  auto second = open();
  ASSERT_TRUE(first->showAsset(AssetKey::live("ONE")));
  ASSERT_TRUE(second->showAsset(AssetKey::live("ONE")));
  // The first screen's New takes the asset's lock. The second is refused with kInUse, stays
  // browsing and keeps its pick list usable.
  click(*first, "BtnNew");
  click(*second, "BtnNew");
  EXPECT_EQ(prompter.last(), kInUse);
  EXPECT_EQ(second->disposal().state(), Disposal::State::Browsing);
  EXPECT_TRUE(second->pickView()->isEnabled());
  // The lock goes with the entry.
  click(*first, "BtnCancel");
  click(*second, "BtnNew");
  EXPECT_EQ(second->disposal().state(), Disposal::State::Entering);
}

TEST_P(DisposeScreenTest, WithoutTheRightTheScreenOnlyShows) {
  addAsset("ONE", 1);
  // For this user every editing button is hidden, yet the figures still show.
  ordinaryUser("VIEWER", "T");
  {
    // The block ends this screen before the user is changed.
    auto s = open();
    for (const char* hidden : {"BtnNew", "BtnEdit", "BtnUndisposed", "BtnSave", "BtnCancel"})
      EXPECT_FALSE(s->button(hidden)->isVisible()) << hidden;
    EXPECT_EQ(s->figure("nettbv")->text(), "4600.00");
  }
  ordinaryUser();
  // With this rights row for CLERK, New is shown but disabled, and the entry boxes are disabled.
  deny("CLERK", "TTDisposeAssets", "N", "Y");
  auto s = open();
  EXPECT_TRUE(s->button("BtnNew")->isVisible());
  EXPECT_FALSE(s->button("BtnNew")->isEnabled());
  for (const char* field : {"DISPOSE_DATE", "DISPOSE_PERIOD", "STD_DISPOSAL_AMT", "REMARKS"})
    EXPECT_FALSE(s->box(field)->isEnabled()) << field;
}

TEST_P(DisposeScreenTest, TheControlCentreOpensTheScreen) {
  addAsset("ONE", 1);
  TFormLogin2 login(*session, {}, prompter);
  // The control centre is built on a login form, both sharing the session and prompter.
  TFmFAMain centre(*session, login, prompter, true);
  centre.showSession();
  QPushButton* button = centre.button("TTDisposeAssets");
  ASSERT_TRUE(button && button->isEnabled());
  QString opened;
  // The screen opens as a modal window, so mouseClick does not return until it closes. The
  // zero-delay timer runs inside that nested event loop, records the modal widget's object name
  // and title, and closes it.
  QTimer::singleShot(0, [&] {
    QWidget* screen = QApplication::activeModalWidget();
    ASSERT_TRUE(screen);
    opened = screen->objectName() + " " + screen->windowTitle();
    screen->close();
  });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(opened, "TFmDisposeAssets Dispose Assets : 201106");
}

// The suite is instantiated for the Folder backend only; backendName names each instance.
INSTANTIATE_TEST_SUITE_P(Folder, DisposeScreenTest,
                         ::testing::Values(::asset8::testing::Backend::Folder),
                         ::asset8::testing::backendName);

}  // namespace
}  // namespace asset8::gui
