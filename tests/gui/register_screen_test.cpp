/*
 * Drives the asset register screen with real clicks and key presses against a 2010 company that
 * has residual set to zero and two location codes. The helpers open a prepared screen on a chosen
 * tab, type or choose values as a user would, and key one standard asset, FA0001. The tests cover
 * the figures and schedule of a new asset, renaming, edits and refused saves, the F12 and F8
 * recalculations, movements, photos, record locks across two sessions, dialogs opened during an
 * edit, user rights, warnings shown before the screen opens, and the lookup boxes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "gui/common/message_prompter.h"
#include "gui/register/asset_pick_model.h"
#include "gui/register/form3.h"
#include "gui/register/form_update.h"
#include "register/texts.h"
#include "security/passwords.h"
#include "support/rights_row.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

using testing::ScriptedPrompter;

class RegisterScreenTest : public ::testing::Test {
 protected:
  RegisterScreenTest() : catalogue(app::Installation::open(home.path())) {
    // Makes password hashing cheap for the fixture; the destructor puts back the interactive cost
    // so it does not carry into later tests.
    security::setHashCost({1, 8 * 1024});
    catalogue.createCompany("ACME", "Acme Pte Ltd",
                            {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 12, 31)});
    session.emplace(catalogue.openCompany("ACME"));
    // The first FASYS record holds company settings. With residual at zero, the whole cost is
    // spread over the life.
    auto fasys = store().first(db::Read{"FASYS"});
    fasys->set("RESIDUAL", Money());
    store().update(*fasys);
    session->setUser({"MASTER", app::UserKind::Master});
    session->setPeriod("201012");
    session->show();
    // Adds location codes L1 and L2 for the location boxes; the movement test moves an asset from
    // L1 to L2.
    for (const char* loc : {"L1", "L2"}) {
      db::Record r = store().newRecord("CODE");
      r.set("CATEGORY", "LOC");
      r.set("CODE", loc);
      r.set("DESC", std::string("Store ") + loc);
      store().insert(r);
    }
  }
  ~RegisterScreenTest() override { security::setHashCost(security::interactiveCost()); }

  db::Store& store() { return session->store(); }

  // The screen is given the installation folder, which holds the photos. prepare picks the entry
  // tab and must run before show.
  std::unique_ptr<TFmUpdate> open(app::Session& s, ScriptedPrompter& p,
                                  reg::Tab entry = reg::Tab::QuickEntry) {
    auto screen = std::make_unique<TFmUpdate>(s, p, home.path());
    screen->prepare(entry);
    screen->show();
    return screen;
  }

  // A failed ASSERT only returns from this helper; the test then goes on to the checks that
  // follow.
  static void click(TFmUpdate& screen, const char* button) {
    QPushButton* b = screen.button(button);
    ASSERT_TRUE(b && b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Types into a field and presses Enter, as a user does.
  static void type(TFmUpdate& screen, const char* field, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(screen.editor(field));
    ASSERT_TRUE(line) << field;
    ASSERT_FALSE(line->isReadOnly()) << field;
    line->setFocus();
    // Selecting all first makes the typed text replace the field's current value rather than add
    // to it.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
  }
  // Looks the item up by its data, the code, not by the shown text. activated is emitted by hand
  // because setCurrentIndex alone raises only currentIndexChanged, and the screen may react to
  // activated.
  static void choose(QComboBox* box, const QString& code) {
    ASSERT_TRUE(box && box->isEnabled());
    const int i = box->findData(code);
    ASSERT_GE(i, 0) << code.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  }
  static void choose(TFmUpdate& screen, const char* field, const QString& code) {
    choose(qobject_cast<QComboBox*>(screen.editor(field)), code);
  }
  static QString text(TFmUpdate& screen, const char* field) {
    if (auto* line = qobject_cast<QLineEdit*>(screen.editor(field))) return line->text();
    return qobject_cast<QComboBox*>(screen.editor(field))->currentText();
  }

  // FA0001: 6 000 over five years from April 2010, 100.00 a month, keyed on the screen.
  void enterAsset(TFmUpdate& screen, const char* no = "FA0001") {
    click(screen, "BtnNew");
    EXPECT_EQ(screen.tabs()->currentIndex(), 0);
    EXPECT_TRUE(screen.recalculateBox()->isChecked());
    type(screen, "ASSET_NO", no);
    type(screen, "ASSET_NAME", "Forklift");
    choose(screen, "LOCATION", "L1");
    choose(screen, "STD_METHOD", "SLY");
    type(screen, "DEP_FACTOR", "5");
    choose(screen, "STD_ISPRORATE_FULL", "P");
    type(screen, "PURCHASE_COST", "6000");
    type(screen, "PURCHASE_DATE", "15/04/2010");
    choose(screen.findChild<QComboBox*>("START_DEPR_PICK"), "201004");
    click(screen, "BtnSave");
  }

  // Uses the quiet prompter, so the register's own messages never reach the prompter the tests
  // check.
  reg::AssetRegister reg() { return reg::AssetRegister(*session, quiet); }

  testing::TempDir home;
  ScriptedPrompter prompter;
  ScriptedPrompter quiet;
  app::Catalogue catalogue;
  std::optional<app::Session> session;
};

// In period 201012 the current charge is 100, the year to date runs April to December, 9 × 100 =
// 900, the net book value is 6000 − 900 = 5100, and 60 − 9 = 51 months remain, which is 4 years 3
// months.
TEST_F(RegisterScreenTest, ANewAssetIsSavedAndShownWithItsScheduleAndFigures) {
  auto screen = open(*session, prompter);
  enterAsset(*screen);
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  EXPECT_FALSE(screen->editing());
  ASSERT_TRUE(screen->shown());
  EXPECT_EQ(screen->shown()->str("ASSET_NO"), "FA0001");
  EXPECT_EQ(screen->shown()->str("START_DEPR"), "201004");
  EXPECT_EQ(screen->shown()->date("PURCHASE_DATE"), Date::fromYmd(2010, 4, 15));

  // Dates and amounts as the company shows them; the figures of the working period.
  EXPECT_EQ(text(*screen, "PURCHASE_DATE"), "15/04/2010");
  EXPECT_EQ(text(*screen, "PURCHASE_COST"), "6000.00");
  EXPECT_EQ(qobject_cast<QLineEdit*>(screen->editor("PURCHASE_COST"))->alignment() & Qt::AlignRight,
            Qt::AlignRight);
  EXPECT_EQ(text(*screen, "_CURRDEP"), "100.00");
  EXPECT_EQ(text(*screen, "_YTDDEP"), "900.00");
  EXPECT_EQ(text(*screen, "_NETTBV"), "5100.00");
  EXPECT_EQ(text(*screen, "REMAINING_LIFE"), "4 Years 3 Months");

  // The grid: the working year's charges, April to December.
  QTableWidget* grid = screen->deprGrid();
  ASSERT_TRUE(grid->isVisible());
  std::vector<std::string> shown;
  // Rows with a zero charge, January to March, are skipped, which leaves the nine months from
  // April.
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 2)->text() != "0.00")
      shown.push_back(ss(grid->item(r, 0)->text() + " " + grid->item(r, 1)->text() + " " +
                         grid->item(r, 2)->text()));
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown.front(), "04 2010/04 100.00");
  EXPECT_EQ(shown.back(), "12 2010/12 100.00");

  // The pick list holds the new asset with its status.
  ASSERT_EQ(screen->pickModel()->rowCount(), 1);
  EXPECT_EQ(screen->pickModel()->entry(0).status, "ACTIVE");

  // A dialog on the asset is offered once the control centre gives it.
  EXPECT_FALSE(screen->button("BtnCapAllowance")->isEnabled());
  std::string opened;
  screen->setAssetDialog(TFmUpdate::kCapitalAllowance,
                         [&](const reg::AssetKey& key) { opened = key.assetNo; });
  click(*screen, "BtnCapAllowance");
  EXPECT_EQ(opened, "FA0001");
}

// "Change" opens the number dialog on the shown asset; the screen follows the new number.
TEST_F(RegisterScreenTest, ChangeGivesTheAssetANewNumberAndTheScreenFollowsIt) {
  auto screen = open(*session, prompter);
  enterAsset(*screen, "FA0002");
  enterAsset(*screen);
  bool opened = false;
  screen->setRenameDialog([&](const reg::AssetKey& key) {
    opened = true;
    TForm3 dialog(*session, key, prompter, screen.get());
    EXPECT_EQ(dialog.windowTitle(), "Edit Asset No");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("EdCurrentNo")->text(), "FA0001");
    auto* newNo = dialog.findChild<QLineEdit*>("EdNewNo");
    auto* ok = dialog.findChild<QPushButton*>("BtnOk");
    // The same number does nothing; a number in use is refused; both leave it open.
    newNo->setText("FA0001 ");
    QTest::mouseClick(ok, Qt::LeftButton);
    newNo->setText("FA0002");
    // Clearing the list makes last() the reply to this click alone.
    prompter.said.clear();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(prompter.last(), reg::texts::kDuplicatedAssetCode);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    newNo->setText("FA0009");
    prompter.answers = {true};
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(prompter.last(), reg::texts::kRenameQuestion);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    return dialog.renamed();
  });
  ASSERT_EQ(screen->shown()->str("ASSET_NO"), "FA0001");
  click(*screen, "BtnChange");
  EXPECT_TRUE(opened);
  ASSERT_TRUE(screen->shown());
  EXPECT_EQ(screen->shown()->str("ASSET_NO"), "FA0009");
  ASSERT_EQ(screen->pickModel()->rowCount(), 2);
  EXPECT_EQ(screen->pickModel()->entry(1).key.assetNo, "FA0009");
  // The renamed asset keeps all twelve 2010 depreciation rows under its new number.
  EXPECT_EQ(reg().depreciation(reg::AssetKey::live("FA0009"), "2010").size(), 12u);

  // A disposed asset is refused by the register before the dialog opens.
  db::Record a = reg().getByNumber("FA0009");
  a.set("ASSET_FLAG", "D");
  store().update(a);
  ASSERT_TRUE(screen->showAsset(reg::AssetKey::live("FA0009")));
  opened = false;
  click(*screen, "BtnChange");
  EXPECT_FALSE(opened);
  EXPECT_EQ(prompter.last(), reg::texts::kDisposedRename);
}

TEST_F(RegisterScreenTest, AnEditIsSavedAndARefusedSaveStaysOnTheFieldAtFault) {
  auto screen = open(*session, prompter);
  enterAsset(*screen);
  click(*screen, "BtnEdit");
  ASSERT_TRUE(screen->editing());
  // A stored asset's number and place are not keyed here.
  EXPECT_TRUE(qobject_cast<QLineEdit*>(screen->editor("ASSET_NO"))->isReadOnly());
  EXPECT_FALSE(screen->editor("LOCATION")->isEnabled());
  EXPECT_FALSE(screen->button("BtnNew")->isEnabled());
  type(*screen, "ASSET_NAME", "Forklift truck");
  click(*screen, "BtnSave");
  EXPECT_FALSE(screen->editing());
  EXPECT_EQ(reg().getByNumber("FA0001").str("ASSET_NAME"), "Forklift truck");

  click(*screen, "BtnEdit");
  choose(*screen, "STD_METHOD", "SLM");
  // SLM with full proration F is refused. The screen stays in edit mode with focus on the
  // proration field, and the stored method is still SLY.
  choose(*screen, "STD_ISPRORATE_FULL", "F");
  prompter.said.clear();
  click(*screen, "BtnSave");
  EXPECT_EQ(prompter.last(), reg::texts::kSlmProrateOnly);
  EXPECT_TRUE(screen->editing());
  EXPECT_EQ(screen->focusWidget(), screen->editor("STD_ISPRORATE_FULL"));
  EXPECT_EQ(reg().getByNumber("FA0001").str("STD_METHOD"), "SLY");

  // Closing is refused while the change is pending; Esc with a change asks first.
  screen->close();
  EXPECT_EQ(prompter.last(), "Transaction still in progress !");
  EXPECT_TRUE(screen->isVisible());
  prompter.answers = {true};
  // Esc answered yes drops the pending change, and the method box shows SLY's description again.
  QTest::keyClick(screen.get(), Qt::Key_Escape);
  EXPECT_FALSE(screen->editing());
  EXPECT_EQ(text(*screen, "STD_METHOD"), "Straight Line By Year");
}

TEST_F(RegisterScreenTest, F12RecalculatesTheShownAssetAndF8IsTheServiceUsersOnly) {
  auto screen = open(*session, prompter);
  enterAsset(*screen);
  // A charge changed behind the register's back is put right by F12.
  store().execute("UPDATE DEPR SET AMOUNT = 0 WHERE PERIOD = '201006'");
  prompter.answers = {true, false};  // proceed; keep the first-period amount
  QTest::keyClick(screen.get(), Qt::Key_F12);
  EXPECT_EQ(prompter.said.front(), reg::texts::kRecalculateQuestion);
  EXPECT_EQ(reg().depreciation(reg::AssetKey::live("FA0001"), "2010")[5].AMOUNT,
            Money::fromDouble(100));
  EXPECT_EQ(text(*screen, "_YTDDEP"), "900.00");

  prompter.said.clear();
  QTest::keyClick(screen.get(), Qt::Key_F8);
  // F8 does nothing for MASTER. For the service user it rebuilds the charge after the same damage
  // and reports kDone.
  EXPECT_TRUE(prompter.said.empty());  // not offered to MASTER
  session->setUser({std::string(app::kServiceUser), app::UserKind::Service});
  store().execute("UPDATE DEPR SET AMOUNT = 0 WHERE PERIOD = '201006'");
  QTest::keyClick(screen.get(), Qt::Key_F8);
  EXPECT_EQ(prompter.last(), reg::texts::kDone);
  EXPECT_EQ(reg().depreciation(reg::AssetKey::live("FA0001"), "2010")[5].AMOUNT,
            Money::fromDouble(100));
}

TEST_F(RegisterScreenTest, AMovementMovesTheAsset) {
  auto screen = open(*session, prompter);
  enterAsset(*screen);
  // Tab 5 starts with one movement row, written when the asset was bought.
  screen->tabs()->setCurrentIndex(5);                // "Asset Movement"
  ASSERT_EQ(screen->movementGrid()->rowCount(), 1);  // where the asset was bought
  click(*screen, "BtnNew");
  EXPECT_FALSE(screen->button("BtnEdit")->isEnabled());
  // Switching tabs is refused while a movement row is being keyed; REMARK1 is filled in beforehand
  // with the transfer text.
  screen->tabs()->setCurrentIndex(0);  // refused while the row is being keyed
  EXPECT_EQ(screen->tabs()->currentIndex(), 5);
  EXPECT_EQ(text(*screen, "REMARK1"), QString::fromStdString(std::string(reg::texts::kTransferTo)));
  choose(*screen, "LOC_CODE", "L2");
  click(*screen, "BtnSave");
  ASSERT_TRUE(prompter.said.empty()) << prompter.last();
  EXPECT_EQ(screen->movementGrid()->rowCount(), 2);
  EXPECT_EQ(reg().getByNumber("FA0001").str("LOCATION"), "L2");
  // Both the register's LOCATION and the movement tab's location field show the new place.
  EXPECT_EQ(screen->findChild<QLineEdit*>("LOCATION_6AMOVE")->text(), "L2");
}

TEST_F(RegisterScreenTest, APhotoIsInsertedShownAndRemoved) {
  // Writes a real JPG for the chooser to return. The screen copies it to image/FA0001.JPG, named
  // after the asset number.
  const auto chosen = home.path() / "forklift.jpg";
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  ASSERT_TRUE(image.save(QString::fromStdString(chosen.string()), "JPG"));
  auto screen = open(*session, prompter);
  enterAsset(*screen);
  screen->tabs()->setCurrentIndex(1);  // "Asset Details"
  screen->setPhotoChooser([&] { return std::optional(chosen); });
  click(*screen, "BtnInsertPhoto");
  const auto stored = home.path() / "image" / "FA0001.JPG";
  EXPECT_TRUE(std::filesystem::exists(stored));
  EXPECT_FALSE(screen->photo()->pixmap().isNull());

  prompter.answers = {true};
  // A double-click answered yes deletes the stored file and clears the shown picture.
  QTest::mouseDClick(screen->photo(), Qt::LeftButton);
  EXPECT_EQ(prompter.last(), reg::texts::kRemovePhotoQuestion);
  EXPECT_FALSE(std::filesystem::exists(stored));
  EXPECT_TRUE(screen->photo()->pixmap().isNull());
}

TEST_F(RegisterScreenTest, ASecondWorkstationCannotEditTheAssetBeingEdited) {
  auto first = open(*session, prompter);
  enterAsset(*first);
  // A second catalogue and session on the same installation act as another workstation on ACME.
  app::Catalogue other(app::Installation::open(home.path()));
  app::Session second(other.openCompany("ACME"));
  second.setUser({"MASTER", app::UserKind::Master});
  second.setPeriod("201012");
  second.show();
  ScriptedPrompter secondPrompter;
  auto theirs = open(second, secondPrompter);

  click(*first, "BtnEdit");
  // The first screen's edit holds the record's lock, so the second is told kRecordInUse and stays
  // out of edit mode. Cancel on the first releases the lock.
  click(*theirs, "BtnEdit");
  EXPECT_EQ(secondPrompter.last(), reg::texts::kRecordInUse);
  EXPECT_FALSE(theirs->editing());
  // The lock goes with the edit.
  click(*first, "BtnCancel");
  click(*theirs, "BtnEdit");
  EXPECT_TRUE(theirs->editing());
}

// A dialog on the asset writes it under the record's lock: opened during an edit, the
// edit is saved first and taken up again afterwards.
TEST_F(RegisterScreenTest, ADialogOpenedDuringAnEditFindsTheRecordFree) {
  auto screen = open(*session, prompter);
  enterAsset(*screen);
  bool locked = false;
  // The handler starts its own edit and records whether it got the lock. The name typed before the
  // click is already stored, and the screen returns to edit mode afterwards.
  screen->setAssetDialog(TFmUpdate::kCostAllocate, [&](const reg::AssetKey& key) {
    reg::AssetEdit theirs = reg().startEdit(key);
    locked = theirs.lock != nullptr;
  });
  click(*screen, "BtnEdit");
  type(*screen, "ASSET_NAME", "Forklift truck");
  click(*screen, "BtnCostCentre");
  EXPECT_TRUE(locked) << prompter.last();
  EXPECT_EQ(reg().getByNumber("FA0001").str("ASSET_NAME"), "Forklift truck");
  EXPECT_TRUE(screen->editing());
}

TEST_F(RegisterScreenTest, RightsAndViewOnlyShapeTheScreen) {
  {
    auto screen = open(*session, prompter);
    enterAsset(*screen);
  }
  app::UserContext clerk;
  clerk.id = "CLERK";
  session->setUser(clerk);
  // Rights rows for two tabs. With these rows the first tab's cost field is writable and the sum
  // insured field, on the other tab, is read-only.
  testing::addRightRow(store(), "CLERK", "QuickEntry1", true, "Y", "Y", 1);
  testing::addRightRow(store(), "CLERK", "CurrencyConvert1", true, "N", "N", 2);
  auto screen = open(*session, prompter);
  click(*screen, "BtnEdit");
  // A tab the user may not write on shows its fields read-only.
  EXPECT_FALSE(qobject_cast<QLineEdit*>(screen->editor("PURCHASE_COST"))->isReadOnly());
  EXPECT_TRUE(qobject_cast<QLineEdit*>(screen->editor("STD_SUM_INSURED"))->isReadOnly());
  click(*screen, "BtnCancel");

  // viewData "T" hides every button that changes data, and the recalculate box, yet the asset is
  // still shown.
  clerk.viewData = "T";
  session->setUser(clerk);
  auto viewer = open(*session, prompter);
  for (const char* hidden : {"BtnNew", "BtnEdit", "BtnRemove", "BtnSave", "BtnCancel", "BtnChange"})
    EXPECT_FALSE(viewer->button(hidden)->isVisible()) << hidden;
  EXPECT_FALSE(viewer->recalculateBox()->isVisible());
  EXPECT_EQ(text(*viewer, "ASSET_NO"), "FA0001");
}

TEST_F(RegisterScreenTest, AWorkingYearBeforeTheFirstYearOfUseIsToldBeforeTheScreenOpens) {
  auto fasys = store().first(db::Read{"FASYS"});
  // START_USE 2011 lies after the working year 2010. refreshFasys makes the session reload the
  // setting before the screen opens.
  fasys->set("START_USE", "2011");
  store().update(*fasys);
  session->refreshFasys();
  for (const auto& [entry, warning] : std::vector<std::pair<reg::Tab, std::string_view>>{
           {reg::Tab::QuickEntry, app::kYearBeforeRegisteredQuickEntry},
           {reg::Tab::AssetMaintain, app::kYearBeforeRegistered}}) {
    prompter.said.clear();
    QString opened;
    // The zero-delay timer fires once the modal screen's event loop runs; it records the screen's
    // name and closes it so that openAssetRegister returns. The warning has already been said by
    // then, one text for each entry tab.
    QTimer::singleShot(0, [&] {
      QWidget* screen = QApplication::activeModalWidget();
      ASSERT_TRUE(screen);
      opened = screen->objectName();
      screen->close();
    });
    openAssetRegister(*session, prompter, nullptr, entry);
    ASSERT_FALSE(prompter.said.empty());
    EXPECT_EQ(prompter.said.front(), warning);
    EXPECT_EQ(opened, "TFmUpdate");
  }
}

TEST_F(RegisterScreenTest, TheSearchNarrowsThePickListAsTheUserTypes) {
  // The three assets are saved through the register, not keyed on the screen.
  auto r = reg();
  for (const auto& [no, name] : std::vector<std::pair<const char*, const char*>>{
           {"FA0001", "Forklift"}, {"FA0002", "Crane"}, {"VE0001", "Delivery van"}}) {
    reg::AssetEdit e = r.startNew();
    r.set(e, "ASSET_NO", no);
    r.set(e, "ASSET_NAME", name);
    r.set(e, "PURCHASE_DATE", Date::fromYmd(2010, 5, 1));
    r.save(e);
  }
  auto screen = open(*session, prompter);
  EXPECT_EQ(screen->pickModel()->rowCount(), 3);
  // Typing "ve" leaves only VE0001, so the lowercase text matched, and the remaining row becomes
  // the shown asset.
  QTest::keyClicks(screen->findChild<QLineEdit*>("LookupAssetNo"), "ve");
  ASSERT_EQ(screen->pickModel()->rowCount(), 1);
  EXPECT_EQ(screen->shown()->str("ASSET_NO"), "VE0001");
  // Typing in the name box gives one row, FA0002, and the first column is then headed Asset Desc.
  QTest::keyClicks(screen->findChild<QLineEdit*>("LookupAssetName"), "CRA");
  ASSERT_EQ(screen->pickModel()->rowCount(), 1);
  EXPECT_EQ(screen->pickModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Asset Desc");
  EXPECT_EQ(screen->shown()->str("ASSET_NO"), "FA0002");
}

}  // namespace
}  // namespace asset8::gui
