// End-to-end: the whole-register runs and the adjustments through the command line, and
// a recalculation killed in the middle of its work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "support/cli_process.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;
namespace fs = std::filesystem;

const std::vector<std::string> kMaster = {"-u", "MASTER", "-p", "9468"};
const std::vector<std::string> kService = {"-u", "GLIMBERT", "-p", "7342wqmz65"};

class RunCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2010-01-01"}).code,
              0);
  }

  testing::RunResult cli(std::vector<std::string> args, const fs::path& inst = {}) {
    args.insert(args.begin(), {"--home", (inst.empty() ? home / "inst" : inst).string()});
    return runCli(args, home.path());
  }
  // The command words, then company ACME in the period as the user, then the rest.
  testing::RunResult in(std::vector<std::string> words, const std::string& period,
                        std::vector<std::string> rest = {},
                        const std::vector<std::string>& user = kMaster, const fs::path& inst = {}) {
    words.insert(words.end(), {"-c", "ACME", "-P", period});
    words.insert(words.end(), user.begin(), user.end());
    words.insert(words.end(), rest.begin(), rest.end());
    return cli(words, inst);
  }
  std::string sql(const std::string& query, const fs::path& inst = {}) {
    auto r = cli({"--format", "csv", "sql", "-c", "ACME", "-p", "9468", query}, inst);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }

  // Per asset, every row a recalculation writes, as text.
  std::map<std::string, std::string> assetRows(const fs::path& inst) {
    const char* queries[] = {
        "SELECT ASSET_CODE, \"YEAR\", PERIOD, AMOUNT, AMT_CCA FROM DEPR ORDER BY ASSET_CODE, "
        "\"YEAR\", PERIOD",
        "SELECT ASSET_CODE, \"YEAR\", ACC_DEP, ACC_ADJ_DEP FROM FAACCDEP ORDER BY ASSET_CODE, "
        "\"YEAR\"",
        "SELECT ASSET_CODE, PERIOD, COST_CENTER, PERCENT FROM COSTCTR ORDER BY ASSET_CODE, "
        "PERIOD, COST_CENTER",
        "SELECT ASSET_NO, PERIOD, CA_INITIAL_AMT, CA_ACC_ALLOWANCE, CA_ANNUAL_ALW, CA_TAX_WDV, "
        "CA_TOTAL_CAPALLW FROM CAP_ALLW ORDER BY ASSET_NO, PERIOD",
        "SELECT ASSET_NO, RETIRE_DATE, FIRST_PERIOD_DEP_AMT, \"_CURRDEP\", \"_YTDDEP\", "
        "\"_ACCYTDDEP\", \"_NETTBV\", \"_YEARLYDEP\", ACC_DEPR, TOTAL_DEPR, SLN_METHOD FROM "
        "ASSET ORDER BY ASSET_NO"};
    std::map<std::string, std::string> out;
    int table = 0;
    for (const char* q : queries) {
      std::istringstream lines(sql(q, inst));
      std::string line;
      std::getline(lines, line);  // the header
      while (std::getline(lines, line))
        out[line.substr(0, line.find(','))] += std::to_string(table) + ":" + line + "\n";
      ++table;
    }
    return out;
  }

  testing::TempDir home;
};

TEST_F(RunCliTest, RunsAndAdjustmentsEndToEnd) {
  ASSERT_EQ(in({"asset", "add"}, "201012",
               {"ASSET_NO=FA1", "STD_METHOD=SLY", "DEP_FACTOR=5", "STD_ISPRORATE_FULL=P",
                "PURCHASE_COST=6001", "START_DEPR=201004"})
                .code,
            0);
  ASSERT_EQ(in({"asset", "add"}, "201012",
               {"ASSET_NO=NC1", "STD_METHOD=NC", "PURCHASE_COST=500", "START_DEPR=201004"})
                .code,
            0);

  // Import: the service user's item; it starts after the two rows the register holds.
  const fs::path csv = home / "assets.csv";
  std::ofstream(csv) << "ASSET_NO,ASSET_NAME,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,"
                        "PURCHASE_COST,START_DEPR\n"
                        "IM01,a,SLY,5,P,1201,201001\nIM02,b,SLY,5,P,1201,201001\n"
                        "IM03,c,SLY,5,P,1201,201001\nIM04,d,SLY,5,P,1201,201001\n"
                        "IM05,no method,,5,P,1201,201001\n";
  auto r = in({"import"}, "201012", {csv.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Import Data Access Denied!\n");
  r = in({"import"}, "201012", {csv.string(), "--limit", "2"}, kService);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Imported 2 records from row 3 of assets.csv.\n");
  r = in({"import"}, "201012", {csv.string()}, kService);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Imported 1 records from row 5 of assets.csv.\n");
  EXPECT_NE(r.err.find("Warning ! Method not yet enter"), std::string::npos);

  // A transaction and a charge set by hand.
  r = in({"--format", "csv", "revtrans", "add"}, "201012",
         {"FA1", "PERIOD=201007", "REV_AMOUNT=1200", "NUMMTH=12", "end_period=201106"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("FA1,1899-12-30,0001,2010,201007,60.0000,1200.0000,100.0000,,,12,201106"),
            std::string::npos)
      << r.out;
  r = in({"--format", "csv", "adjust", "period"}, "201012", {"FA1", "201006", "250"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("201006,250.00,T,250.00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("201007,200.00,F,0.00\n"), std::string::npos) << r.out;
  EXPECT_EQ(in({"adjust", "period"}, "201012", {"FA1", "201006", "lots"}).code, 2);

  // Recalculation: asked, the failing asset listed, the command ends with 1.
  r = in({"recalc"}, "201012");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("(answer with --yes or --no)"), std::string::npos);
  r = in({"--format", "csv", "recalc"}, "201012", {"--yes"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "Recalculated 3 of 5 assets for period 201012 (3 unchanged, 1 not capitalised). Rec:5\n"
            "ASSET_NO,DISPOSE_DATE,DISPOSE_PERIOD,ERROR\n"
            "IM05,1899-12-30,,Warning ! Method not yet enter\n");
  EXPECT_NE(r.err.find("1 asset(s) could not be recalculated."), std::string::npos);
  EXPECT_NE(r.err.find("Rec:5 of 5\n"), std::string::npos) << r.err;  // the count once
  EXPECT_EQ(sql("SELECT AMOUNT FROM DEPR WHERE ASSET_CODE='FA1' AND PERIOD='201006'"),
            "AMOUNT\n250.0000\n");

  // Initialize New Year with the recalculation for 201112.
  r = in({"year-end"}, "201012", {"--yes", "--recalc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Year 2011: parameters written, calendar made.\n"
                       "Recalculated 3 of 5 assets for period 201112"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(sql("SELECT ASSET_CODE, COUNT(*) AS N FROM DEPR WHERE \"YEAR\"='2011' GROUP BY "
                "ASSET_CODE ORDER BY ASSET_CODE"),
            "ASSET_CODE,N\nFA1,12\nIM03,12\nIM04,12\n");
  EXPECT_EQ(sql("SELECT ASSET_CODE, ACC_DEP FROM FAACCDEP WHERE \"YEAR\"='2011' ORDER BY "
                "ASSET_CODE"),
            "ASSET_CODE,ACC_DEP\nFA1,1650.0000\nIM03,240.0000\nIM04,240.0000\n");

  // Current values in 201106: cost with the transaction, accumulated without the year.
  r = in({"current-values"}, "201106");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Current values of 5 assets for period 201106.\n");
  EXPECT_EQ(sql("SELECT \"_NETTBV\", \"_ACCYTDDEP\", \"_YTDDEP\" FROM ASSET WHERE "
                "ASSET_NO='FA1'"),
            "_NETTBV,_ACCYTDDEP,_YTDDEP\n4351.0000,1650.0000,1200.0000\n");

  // The opening adjustment, shown then set.
  r = in({"--format", "csv", "adjust", "opening"}, "201106", {"FA1", "30"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "FIELD,VALUE\nComputer Calculated  Acc.Depr.,1650.00\nAdjusted Amount,30.00\n"
            "Adjusted Accumulated Depreciation,1680.00\n");
  r = in({"adjust", "opening"}, "201106", {"NC1", "30"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "System unable to locate Acc Depreciation table!\n");

  // The transaction changed and removed.
  r = in({"--format", "csv", "revtrans", "edit"}, "201106", {"FA1", "0001", "end_period="});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(in({"revtrans", "delete"}, "201106", {"FA1", "0001"}).code, 0);
  EXPECT_EQ(in({"--format", "csv", "revtrans", "list"}, "201106", {"FA1"}).out.find("0001"),
            std::string::npos);
}

// The process is killed at a random moment of a new year's recalculation: every asset is
// then either as a complete run leaves it or as it was before the run.
TEST_F(RunCliTest, AKilledRunLeavesEveryAssetWholeOrUntouched) {
  // Enough assets that the run, read ahead and batched, still lasts long enough to be
  // killed between two of its batches.
  constexpr int kAssets = 3000;
  const fs::path csv = home / "many.csv";
  {
    std::ofstream out(csv);
    out << "ASSET_NO,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,PURCHASE_COST,START_DEPR,COST_CTR\n";
    const char* methods[] = {"SLY", "SLP", "SLM", "NC"};
    for (int i = 0; i < kAssets; ++i) {
      const std::string method = methods[i % 4];
      const int factor = method == "SLM" ? 36 + i % 50 : method == "SLP" ? 10 + i % 20 : 3 + i % 5;
      out << "K" << 10000 + i << "," << method << "," << factor << ",P," << 1000 + i * 7 << ".25,"
          << 2008 + i % 3 << "0" << 1 + i % 9 << ",CC" << i % 3 << "\n";
    }
  }
  auto r = in({"import"}, "201012", {csv.string()}, kService);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(in({"year-end"}, "201012", {"--yes"}).code, 0);

  const fs::path pristine = home / "pristine";
  fs::copy(home / "inst", pristine, fs::copy_options::recursive);
  const auto before = assetRows(pristine);

  // A complete run on a copy: what every asset looks like after it.
  const fs::path complete = home / "complete";
  fs::copy(pristine, complete, fs::copy_options::recursive);
  r = in({"year-end"}, "201012", {"--yes", "--recalc"}, kMaster, complete);
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  const auto after = assetRows(complete);
  ASSERT_EQ(after.size(), before.size());

  // The kill follows the progress bar rather than the clock, so a slow or busy machine
  // still kills in the middle: once the bar shows at least the chosen number of assets
  // done, and before it shows them all.
  const auto assetsDone = [](const std::string& out) {
    const std::string mark = "Rec:";
    const size_t at = out.rfind(mark);
    if (at == std::string::npos) return 0L;
    return std::strtol(out.c_str() + at + mark.size(), nullptr, 10);
  };
  std::mt19937 rng(static_cast<unsigned>(std::random_device{}()));
  bool mixed = false;
  long target = 0;
  for (int attempt = 0; attempt < 5 && !mixed; ++attempt) {
    const fs::path killed = home / ("killed" + std::to_string(attempt));
    fs::copy(pristine, killed, fs::copy_options::recursive);
    // Past the first batch (500 capitalised assets), well before the end.
    target = std::uniform_int_distribution<long>(kAssets * 2 / 5, kAssets * 4 / 5)(rng);
    {
      testing::CliProcess run({"--home", killed.string(), "year-end", "-c", "ACME", "-P", "201012",
                               "-u", "MASTER", "-p", "9468", "--yes", "--recalc"});
      ASSERT_TRUE(run.waitUntil([&](const std::string& out) { return assetsDone(out) >= target; }))
          << run.output();
    }  // killed here
    const auto now = assetRows(killed);
    int whole = 0, untouched = 0;
    for (const auto& [asset, rows] : before) {
      const auto it = now.find(asset);
      const std::string got = it == now.end() ? "" : it->second;
      const bool isBefore = got == rows;
      const bool isAfter = got == after.at(asset);
      EXPECT_TRUE(isBefore || isAfter)
          << "asset " << asset << " is half recalculated, killed at " << target << ":\n"
          << got;
      if (isBefore && isAfter) continue;  // not capitalised: the run leaves it alone
      whole += isAfter;
      untouched += isBefore;
    }
    mixed = whole > 0 && untouched > 0;
  }
  EXPECT_TRUE(mixed) << "no kill landed in the middle of the run";
}

}  // namespace
}  // namespace asset8
