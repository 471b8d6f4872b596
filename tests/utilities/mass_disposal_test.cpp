// Mass disposal: assets disposed of in bulk and re-created in another company, with the
// code conversion, the copy of the code tables and the life-span utility.
#include "utilities/mass_disposal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runs/runs_fixture.h"
#include "utilities/record_transfer.h"

namespace asset8::utilities {
namespace {

using runs::testing::M;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each test has ACME's three scheduled assets and a DEST company that starts 2010-01-01. Every run
// disposes on 2010-10-15 in period 201010.
class MassDisposalTest : public runs::testing::RunsTest {
 protected:
  void SetUp() override {
    RunsTest::SetUp();
    if (IsSkipped()) return;
    catalogue().createCompany("DEST", "Destination", {Date::fromYmd(2010, 1, 1), {}});
    {
      auto dest = catalogue().openCompany("DEST");
      // DEST's FASYS RESIDUAL is set to zero. With nothing held back, A1's 5400 over 54 months
      // gives the 100 a month checked later.
      auto fasys = dest.store->first(db::Read{"FASYS"});
      fasys->set("RESIDUAL", Money());
      dest.store->update(*fasys);
    }
    // 6 000 over five years from 201004: 100 a month.
    ASSERT_TRUE(add("A1", "SLY", 5, 6000, "201004").scheduled);
    // 1 200 over 24 months from 201001, expensed: 50 a month.
    ASSERT_TRUE(add("A2", "SLM", 24, 1200, "201001").scheduled);
    // Starts in the disposal period.
    ASSERT_TRUE(add("A3", "SLM", 12, 600, "201010").scheduled);
    setField("A1", "COST_CTR", "CC1");
    setField("A1", "CATEGORY", "MACH");
    setField("A1", "ASSET_NAME", "Lathe, \"big\"");
    db::Record a1 = asset("A1");
    // This purchase date reappears at the end of the DISPOSAL REMARKS.
    a1.set("PURCHASE_DATE", Date::fromYmd(2010, 4, 1));
    store().update(a1);
    setField("A2", "CATEGORY", "C1000");
  }

  void setField(const std::string& no, const std::string& field, const std::string& value) {
    db::Record a = asset(no);
    a.set(db::FieldName::runtime(field), value);
    store().update(a);
  }

  // toDatabase false stores the disposal but does not create the destination asset, as
  // RunAgainCompletesWhatAnEarlierRunLeft shows. CC1 is mapped to CC9 for every request.
  MassDisposeRequest request(std::vector<AssetLine> lines, bool toDatabase = true) {
    MassDisposeRequest r;
    r.lines = std::move(lines);
    r.date = Date::fromYmd(2010, 10, 15);
    r.period = "201010";
    r.ccConversion = CodeConversion(Pairs{{"CC1", "CC9"}});
    r.destinations = {{"DEST", toDatabase}};
    r.outDir = home();
    return r;
  }

  // One answer is queued for the confirmation prompt. Every log line massDispose emits is kept in
  // order for logged() and the front/back checks.
  MassDisposeResult dispose(const MassDisposeRequest& r, bool answer = true) {
    prompter.answers = {answer};
    return massDispose(*session, catalogue(), r, prompter, progress,
                       [this](const std::string& l) { log.push_back(l); });
  }

  // The helper opens DEST for each call, so every read sees what earlier steps committed.
  std::vector<db::Record> dest(const std::string& table, std::vector<db::Condition> where = {},
                               std::vector<std::string> order = {}) {
    auto c = catalogue().openCompany("DEST");
    return c.store->read(
        db::Read{db::TableName::runtime(table), std::move(where), std::move(order)});
  }

  // The file is read in binary so that the "\r\n" line ends survive for the header and row checks.
  static std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool logged(const std::string& line) const {
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  const Date d = Date::fromYmd(2010, 10, 15);
  std::vector<std::string> log;
  runs::testing::RecordingProgress progress;
};

// Five lines name DEST. The repeat of A1, the unknown NOPE and A3, which starts in the disposal
// period, are skipped. The ELSE line belongs to no destination of the request, so the prompt
// counts 2 of 5.
TEST_P(MassDisposalTest, DisposesAndRecreatesAtNetBookValue) {
  const auto r = dispose(request({{"DEST", "A1"},
                                  {"DEST", "A2"},
                                  {"DEST", "A1"},
                                  {"DEST", "NOPE"},
                                  {"DEST", "A3"},
                                  {"ELSE", "A3"}}));
  EXPECT_TRUE(r.failures.empty()) << r.failures.front();
  EXPECT_EQ(r.disposed, 2);
  EXPECT_EQ(r.created, 2);
  EXPECT_EQ(r.skipped, 3);
  EXPECT_NE(prompter.said.front().find("Dispose of 2 of the 5 listed asset(s)"), std::string::npos)
      << prompter.said.front();

  // The skips, each with its text, and nothing changed by them.
  for (const char* line :
       {"Start Mass Dispose...", "Mass Dispose for company: DEST",
        "Create DB Connection for company  DEST", "Disposing Asset No: A1",
        "Create Asset No : A1 in Company: DEST", "Skip Asset No: A1, Asset has been disposed!",
        "Skip Asset No: NOPE, unable to find asset!",
        "Skip Asset No: A3, start Depr Period greater than dispose period!", "End Mass Dispose..."})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_EQ(asset("A3").str("ASSET_FLAG"), "A");
  EXPECT_TRUE(dest("ASSET", {db::eq("ASSET_NO", "A3")}).empty());

  // The source: the record under its disposal key, the loss of its net book value.
  auto a1 = store().first(db::Read{"ASSET", {db::eq("ASSET_NO", "A1")}});
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->date("DISPOSE_DATE"), d);
  EXPECT_EQ(a1->str("DISPOSE_PERIOD"), "201010");
  EXPECT_EQ(a1->str("DISPOSE_TYPE"), "P");
  EXPECT_EQ(a1->str("ASSET_FLAG"), "D");
  EXPECT_EQ(a1->money("TOTAL_COST"), M(6000));
  auto disposal = store().first(db::Read{"DISPOSAL", {db::eq("ASSET_CODE", "A1")}});
  ASSERT_TRUE(disposal);
  // With no proceeds, the whole net book value is lost: 6000 less six months (April to September)
  // at 100 gives -5400.
  EXPECT_EQ(disposal->money("PROFIT_LOSS"), M(-5400));
  EXPECT_EQ(disposal->str("REMARKS"),
            "DEST#A1#CC9#MACH#" + asset8::Date::fromYmd(2010, 4, 1).toText());
  // The disposed charges: none from the disposal period on; the live rows stay.
  const reg::AssetKey dk{"A1", d, "201010"};
  std::vector<std::string> disposed;
  for (const auto& row : assets->depreciation(dk, "2010"))
    disposed.push_back(row.AMOUNT.toString(2));
  // Under the disposal key, January to March are zero because depreciation starts in 201004. April
  // to September carry 100 each, and October onward is zero from the disposal period.
  EXPECT_EQ(disposed,
            (std::vector<std::string>{"0.00", "0.00", "0.00", "100.00", "100.00", "100.00",
                                      "100.00", "100.00", "100.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(rows("DEPR", {db::eq("ASSET_CODE", "A1"), db::eq("DISPOSE_DATE", Date::zero())}), 12);

  // The destination: cost = net book value, by months over the life left.
  const auto n1 = dest("ASSET", {db::eq("ASSET_NO", "A1")});
  ASSERT_EQ(n1.size(), 1u);
  EXPECT_EQ(n1[0].str("ASSET_FLAG"), "A");
  EXPECT_TRUE(n1[0].date("DISPOSE_DATE").isZero());
  // The new asset is bought on the disposal date for its net book value. A1's SLY schedule becomes
  // SLM over 60-6 = 54 months from 201010, ending 201503.
  EXPECT_EQ(n1[0].date("PURCHASE_DATE"), d);
  EXPECT_EQ(n1[0].money("PURCHASE_COST"), M(5400));
  EXPECT_EQ(n1[0].money("TOTAL_COST"), M(5400));
  EXPECT_EQ(n1[0].str("START_DEPR"), "201010");
  EXPECT_EQ(n1[0].str("STD_METHOD"), "SLM");
  EXPECT_EQ(n1[0].dbl("DEP_FACTOR"), 54);
  EXPECT_EQ(n1[0].str("RETIRE_DATE"), "201503");
  EXPECT_EQ(n1[0].str("COST_CTR"), "CC1");
  // DESC7 carries the net book value and the depreciation charged up to the disposal.
  EXPECT_EQ(n1[0].str("DESC7"), "5400.00,600.00");
  std::vector<std::string> charges;
  for (const auto& row :
       dest("DEPR", {db::eq("ASSET_CODE", "A1"), db::eq("YEAR", "2010")}, {"PERIOD"}))
    charges.push_back(row.str("PERIOD") + "=" + row.money("AMOUNT").toString(2));
  // In 2010 the destination charges only October to December, at 5400/54 = 100 each.
  EXPECT_EQ(charges.back(), "201012=100.00");
  EXPECT_EQ(std::count_if(charges.begin(), charges.end(),
                          [](const std::string& c) { return c.ends_with("=100.00"); }),
            3);
  EXPECT_EQ(dest("COSTCTR", {db::eq("ASSET_CODE", "A1")}).size(), 12u);
  const auto moves = dest("TRANSFER", {db::eq("ASSETS_CODE", "A1")});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].str("CATEGORY_CODE"), "MACH");

  // Cost less depreciation to the disposal is what the destination carries.
  const auto n2 = dest("ASSET", {db::eq("ASSET_NO", "A2")});
  ASSERT_EQ(n2.size(), 1u);
  // A2 was charged 50 a month from January to September, 450 in all, leaving 750. Its life left is
  // 24-9 = 15 months.
  EXPECT_EQ(n1[0].money("TOTAL_COST") + n2[0].money("TOTAL_COST"), M(6000 - 600) + M(1200 - 450));
  EXPECT_EQ(n2[0].dbl("DEP_FACTOR"), 15);

  // The export files: every value quoted, the expensed asset on its own.
  ASSERT_EQ(r.files.size(), 2u);
  const std::string items = fileText(home() / "ASSETITEM_DEST.csv");
  EXPECT_TRUE(items.starts_with(
      "Company_Code,Business_area,COST_CENTER,Asset_Class,Asset_Desc_Additional,Asset_No,"
      "Asset_Desc,purchase_Date,Po_number,SUPPLIER_name,PLAN_USEFUL_LIFE_YEAR,Total_Cost,"
      "PLAN_USEFUL_LIFE_PERIOD,start_depr,YTD_DEPR,yearly_Depr,nettbook\r\n"))
      << items;
  // Embedded quotes are doubled inside the quoted field.
  EXPECT_NE(items.find("\"DEST\",\"\",\"CC1\",\"MACH\",\"\",\"A1\",\"Lathe, \"\"big\"\"\","),
            std::string::npos)
      << items;
  // The row carries the source figures: cost 6000, life left 54, the original start 201004, 600
  // this year and a net book value of 5400.
  EXPECT_NE(items.find(",\"6000.00\",\"54\",\"201004\",\"600.00\",\"600.00\",\"5400.00\"\r\n"),
            std::string::npos)
      << items;
  const std::string expended = fileText(home() / "EXPENDEDITEM_DEST.csv");
  EXPECT_NE(expended.find("\"A2\""), std::string::npos);
  EXPECT_EQ(expended.find("nettbook"), std::string::npos);
  // Besides the files, the catalogue store keeps one ASSETITEM row and one EXPENDEDITEM row.
  EXPECT_EQ(catalogue().store().count("ASSETITEM", {}), 1);
  EXPECT_EQ(catalogue().store().count("EXPENDEDITEM", {}), 1);
}

// The disposal stored, its new asset not yet made (a run stopped between the two): the
// list run again makes it, and the export rows of the first run come back.
TEST_P(MassDisposalTest, RunAgainCompletesWhatAnEarlierRunLeft) {
  const auto first = dispose(request({{"DEST", "A1"}, {"DEST", "A2"}}, false));
  EXPECT_EQ(first.disposed, 2);
  EXPECT_TRUE(dest("ASSET").empty());

  const auto again = dispose(request({{"DEST", "A1"}, {"DEST", "A2"}}));
  EXPECT_TRUE(again.failures.empty());
  EXPECT_EQ(again.disposed, 0);
  // Both assets are already disposed, so nothing is disposed again. The missing destination assets
  // are made, and both count as completed.
  EXPECT_EQ(again.completed, 2);
  EXPECT_EQ(dest("ASSET", {db::eq("ASSET_NO", "A1")}).at(0).money("TOTAL_COST"), M(5400));
  EXPECT_EQ(again.files.size(), 2u);

  // A third run finds everything done.
  const auto third = dispose(request({{"DEST", "A1"}, {"DEST", "A2"}}));
  // With the disposals and destination assets all in place, the third run completes nothing and
  // adds no rows.
  EXPECT_EQ(third.completed, 0);
  EXPECT_EQ(dest("ASSET").size(), 2u);
  EXPECT_EQ(rows("DISPOSAL"), 2);
}

TEST_P(MassDisposalTest, AnswerNoOrABadRequestWritesNothing) {
  // A No answer returns declined and leaves A1 live.
  EXPECT_TRUE(dispose(request({{"DEST", "A1"}}), false).declined);
  EXPECT_EQ(asset("A1").str("ASSET_FLAG"), "A");

  auto toSelf = request({{"ACME", "A1"}});
  toSelf.destinations = {{"ACME", true}};
  EXPECT_EQ(asset8::testing::refusal([&] { dispose(toSelf); }),
            std::string(kDestinationIsOpenCompany));
  auto badPeriod = request({{"DEST", "A1"}});
  badPeriod.period = "201013";
  EXPECT_EQ(asset8::testing::refusal([&] { dispose(badPeriod); }),
            "Invalid Dispose Date or Dispose Period");
  // Neither refused request wrote a disposal, and neither did the declined one.
  EXPECT_EQ(rows("DISPOSAL"), 0);
}

TEST_P(MassDisposalTest, ConvertsCodesTableByTable) {
  setField("A1", "DEPT", "OLD");
  setField("A2", "DEPT", "KEEP");
  for (const auto& [code, cat] : std::vector<std::pair<std::string, std::string>>{
           {"OLD", "DEP"}, {"NEW", "DEP"}, {"OLD2", "DEP"}, {"OLD", "COS"}}) {
    db::Record c = store().newRecord("CODE");
    c.set("CODE", code);
    c.set("CATEGORY", cat);
    store().insert(c);
  }
  // OLD is listed twice. A1 ends with NEW, so the first pair wins and IGNORED is never used.
  const CodeConversion conversion(Pairs{{"OLD", "NEW"}, {"OLD2", "NEW3"}, {"OLD", "IGNORED"}});
  convertCodes(*session, conversion, ConversionKind::BusinessArea,
               [this](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(asset("A1").str("DEPT"), "NEW");
  EXPECT_EQ(asset("A2").str("DEPT"), "KEEP");
  // OLD merged into the NEW that was there; the cost-centre code of the same name stays.
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "DEP")}), 2);
  EXPECT_EQ(rows("CODE", {db::eq("CODE", "NEW3"), db::eq("CATEGORY", "DEP")}), 1);
  EXPECT_EQ(rows("CODE", {db::eq("CODE", "OLD"), db::eq("CATEGORY", "COS")}), 1);
  EXPECT_EQ(log.front(), "Process BA Conversion: Starting..");
  EXPECT_TRUE(logged("Process Conversion for Table TRANSFER.ADT..."));
  EXPECT_EQ(log.back(), "Process Conversion: Ending..");
}

TEST_P(MassDisposalTest, CopiesCodeTablesWithUsersAndTheirRights) {
  auto put = [](db::Store& s, const std::string& table,
                std::vector<std::pair<std::string, std::string>> fields) {
    db::Record r = s.newRecord(db::TableName::runtime(table));
    for (const auto& [f, v] : fields) r.set(db::FieldName::runtime(f), v);
    s.insert(r);
  };
  put(store(), "GLCODE", {{"GLCODE", "1000"}, {"DESC", "Plant"}});
  put(store(), "PASS", {{"ID", "CLERK"}, {"PASSWORD", "hash"}, {"LOCK", "T"}});
  put(store(), "PASSTBL", {{"ID", "CLERK"}, {"CATEGORY", "X"}, {"MENU", "TTDisposeAssets"}});
  {
    auto c = catalogue().openCompany("DEST");
    put(*c.store, "GLCODE", {{"GLCODE", "9999"}});
  }
  // The destination is given as "dest" and still reaches DEST. Its own GLCODE 9999 is replaced,
  // leaving only 1000.
  copyCodeTables(*session, catalogue(), {"dest"},
                 [this](const std::string& l) { log.push_back(l); });
  const auto gl = dest("GLCODE");
  ASSERT_EQ(gl.size(), 1u);
  EXPECT_EQ(gl[0].str("DESC"), "Plant");
  const auto users = dest("PASS", {db::eq("ID", "CLERK")});
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].str("PASSWORD"), "hash");
  // The copied user keeps its password hash, but its lock is cleared to empty.
  EXPECT_EQ(users[0].str("LOCK"), "");
  EXPECT_EQ(dest("PASSTBL", {db::eq("ID", "CLERK")}).size(), 1u);
  EXPECT_EQ(log.front(), "Starting Copy table");
  EXPECT_TRUE(logged("Perform Copying table: RTPDETL.ADT"));
  EXPECT_EQ(log.back(), "Ending Copy table");
}

TEST_P(MassDisposalTest, LifeSpanFromTheStartPeriodOrThePurchaseDate) {
  // A distant retire date makes the recalculation visible. A1 gets 201004 plus 59 months, which is
  // 201503.
  setField("A1", "RETIRE_DATE", "209912");
  db::Record a2 = asset("A2");
  a2.set("STD_METHOD", "NC");
  a2.set("DEP_FACTOR", 13.0);
  a2.set("PURCHASE_DATE", Date::fromYmd(2010, 1, 31));
  store().update(a2);
  recalculateLifeSpan(*session, progress, [this](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(asset("A1").str("RETIRE_DATE"), "201503");
  // 31 January and thirteen months: February of the next year.
  EXPECT_EQ(asset("A2").str("RETIRE_DATE"), "201102");
  EXPECT_TRUE(logged("A1 = 201503"));
  EXPECT_EQ(log.back(), "End recalculate process..");
}

ASSET8_ON_BOTH_BACKENDS(MassDisposalTest);

}  // namespace
}  // namespace asset8::utilities
