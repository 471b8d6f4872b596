// "Mass Dispose Asset": the list of the third tab disposed of into another company, the
// process log written as it goes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "app/session.h"
#include "gui/transactions/form_mass_dispose.h"
#include "register/asset_register.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::gui {
namespace {

// Each test gets a fresh temporary installation with two companies, ACME as the source and DEST as
// the target, both opening on 1 Jan 2010. Members are built in declaration order, so home exists
// before catalogue opens the installation inside it.
class MassDisposeScreenTest : public ::testing::Test {
 protected:
  MassDisposeScreenTest() : catalogue(app::Installation::open(home.path())) {
    catalogue.createCompany("ACME", "Acme Pte Ltd", {Date::fromYmd(2010, 1, 1), {}});
    catalogue.createCompany("DEST", "Destination", {Date::fromYmd(2010, 1, 1), {}});
  }
  static void click(QWidget& w, const char* name) {
    QTest::mouseClick(w.findChild<QPushButton*>(name), Qt::LeftButton);
  }

  testing::TempDir home;
  testing::ScriptedPrompter prompter;
  app::Catalogue catalogue;
};

// A1 is straight line over 60 at a cost of 6000 from 201001. The list names A1 and NONE, both
// bound for DEST, and NONE matches no asset.
TEST_F(MassDisposeScreenTest, DisposesTheListIntoTheCompanyOfTheFirstBox) {
  app::Session session(catalogue.openCompany("ACME"));
  session.setUser({"MASTER", app::UserKind::Master});
  session.setPeriod("201012");
  {
    // The register sits in its own scope, so it is gone before the screen opens the company data.
    reg::AssetRegister assets(session, prompter);
    reg::AssetEdit e = assets.startNew();
    assets.set(e, "ASSET_NO", "A1");
    assets.set(e, "STD_METHOD", "SLM");
    assets.set(e, "DEP_FACTOR", "60");
    assets.set(e, "STD_ISPRORATE_FULL", "P");
    assets.set(e, "PURCHASE_COST", Money::fromDouble(6000));
    assets.set(e, "START_DEPR", "201001");
    assets.save(e);
  }
  {
    // The scope closes the stream, so the list is flushed to disk before the screen reads it.
    std::ofstream list(home.path() / "ACME.csv");
    list << "Company_code,Asset_No\nDEST,A1\nDEST,NONE\n";
  }

  TformMassDispose screen(session, catalogue, prompter);
  EXPECT_EQ(screen.windowTitle(), "Mass Dispose Asset");
  ASSERT_EQ(screen.pages()->count(), 4);
  EXPECT_EQ(screen.pages()->tabText(0), "Step 1: BA && CC Conversion");
  // The list defaults to the company's own file in the installation folder.
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditAssetFile")->text().toStdString(),
            (home.path() / "ACME.csv").string());
  // The grid holds one row per data line; the heading line is not counted.
  EXPECT_EQ(screen.findChild<QTableWidget*>("GridCompany")->rowCount(), 2);
  EXPECT_FALSE(screen.findChild<QCheckBox*>("CheckExcel1")->isEnabled());

  screen.pages()->setCurrentIndex(TformMassDispose::kDisposeTab);
  screen.findChild<QDateEdit*>("DateDispose")->setDate(QDate(2010, 10, 15));
  screen.findChild<QLineEdit*>("EditDisposePeriod")->setText("201010");
  // The company is keyed in lower case, yet A1 is expected to land in DEST below.
  screen.findChild<QLineEdit*>("EditCompany1")->setText("dest");
  // The one scripted yes answers the confirmation. Its text, checked below, counts 1 of the 2
  // listed assets because NONE is skipped.
  prompter.answers = {true};
  click(screen, "BtnProcess");

  const QString log = screen.processInformation()->toPlainText();
  EXPECT_TRUE(log.contains("Disposing Asset No: A1")) << log.toStdString();
  EXPECT_TRUE(log.contains("Skip Asset No: NONE, unable to find asset!"));
  EXPECT_TRUE(log.endsWith("End Mass Dispose...")) << log.toStdString();
  ASSERT_FALSE(prompter.said.empty());
  EXPECT_TRUE(prompter.said.front().starts_with("Dispose of 1 of the 2 listed asset(s)"))
      << prompter.said.front();
  // The working period is given back.
  EXPECT_EQ(session.period(), "201012");
  // The source keeps A1 flagged D, DEST gains a record with the same number, and a file named for
  // DEST appears in the installation folder.
  EXPECT_EQ(session.store().count("ASSET", {db::eq("ASSET_FLAG", "D")}), 1);
  auto dest = catalogue.openCompany("DEST");
  EXPECT_EQ(dest.store->count("ASSET", {db::eq("ASSET_NO", "A1")}), 1);
  EXPECT_TRUE(std::filesystem::exists(home.path() / "ASSETITEM_DEST.csv"));
}

}  // namespace
}  // namespace asset8::gui
