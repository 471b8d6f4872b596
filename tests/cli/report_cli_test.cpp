// End-to-end: the reports through the command line, written to every format.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/csv.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ReportCliTest : public ::testing::Test {
 protected:
  // Each test starts with category MACH described as Machinery and one asset FA0001 costing 6000,
  // 5 years straight-line prorated from 201004 with no residual.
  void SetUp() override {
    ASSERT_EQ(cli({"company", "create", "ACME", "--name", "Acme", "--fy-start", "2010-01-01"}).code,
              0);
    ASSERT_EQ(in({"code", "add", "--category", "CAT", "CODE=MACH", "DESC=Machinery"}).code, 0);
    const auto r =
        in({"asset", "add", "ASSET_NO=FA0001", "ASSET_NAME=Lathe", "CATEGORY=MACH",
            "PURCHASE_DATE=2010-04-01", "STD_METHOD=SLY", "DEP_FACTOR=5", "STD_ISPRORATE_FULL=P",
            "RESIDUAL=0", "PURCHASE_COST=6000", "START_DEPR=201004", "--recalc-history", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  // A command run as MASTER in company ACME, period 201012.
  testing::RunResult in(std::vector<std::string> args) {
    // args needs the command and subcommand first, since the company, period and login go in at
    // position 2.
    args.insert(args.begin() + 2, {"-c", "ACME", "-P", "201012", "-u", "MASTER", "-p", "9468"});
    return cli(args);
  }
  testing::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", (home / "inst").string()});
    return runCli(args, home.path());
  }
  testing::TempDir home;
};

TEST_F(ReportCliTest, EveryFormatDrawsTheSameFigures) {
  // Gives the path ndepr.<ext> inside the temporary folder for each format.
  const auto out = [&](const char* ext) { return (home / (std::string("ndepr.") + ext)).string(); };
  for (const char* ext : {"csv", "txt", "pdf", "xlsx", "html"}) {
    const auto r = in({"report", "NDEPR", "--format", ext, "--out", out(ext)});
    ASSERT_EQ(r.code, 0) << ext << ": " << r.err;
  }
  // CSV: captions, the asset's line and the totals; nine months of 100.00 to 201012.
  std::istringstream csvText(slurp(out("csv")));
  std::vector<std::vector<std::string>> rows;
  while (auto rec = csv::readRecord(csvText)) rows.push_back(*rec);
  // Three records: captions, the asset's line and the total line.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].front(), "ASSET CODE");
  EXPECT_EQ(rows[1].front(), "FA0001");
  // 6000 over 60 months is 100.00 a month; nine months take 900.00, leaving 5100.00 in the last
  // column.
  EXPECT_EQ(rows[1].back(), "5100.00");
  EXPECT_EQ(rows[2].front(), "TOTAL :");
  EXPECT_EQ(rows[2].back(), "5100.00");

  // PDF and text: the title, the line and the total.
  const std::string text = (home / "ndepr-pdf.txt").string();
  // An external converter turns the PDF into text with its layout kept; the command must succeed
  // for the checks that follow.
  ASSERT_EQ(std::system(("pdftotext -layout " + out("pdf") + " " + text).c_str()), 0);
  // The PDF's text and the text report must both show the title, the asset, the figure and a
  // one-page footer.
  for (const std::string& page : {slurp(text), slurp(out("txt"))}) {
    EXPECT_NE(page.find("REPORT :"), std::string::npos);
    EXPECT_NE(page.find("DEPRECIATION BY ASSET CODE"), std::string::npos);
    EXPECT_NE(page.find("FA0001"), std::string::npos);
    EXPECT_NE(page.find("5100.00"), std::string::npos);
    EXPECT_NE(page.find("Page 1 of 1"), std::string::npos);
  }
  // An xlsx file is a zip container, whose bytes begin with "PK".
  EXPECT_EQ(slurp(out("xlsx")).substr(0, 2), "PK");
  EXPECT_NE(slurp(out("html")).find("<td style=\"text-align:left\">FA0001</td>"),
            std::string::npos);

  // FINREP over all categories prints the category's description.
  const auto fin = in({"report", "FINREP", "--all-categories", "--format", "txt", "--out",
                       (home / "finrep.txt").string()});
  ASSERT_EQ(fin.code, 0) << fin.err;
  EXPECT_NE(slurp(home / "finrep.txt").find("Machinery"), std::string::npos);
}

TEST_F(ReportCliTest, RefusalsAndUsageErrorsHaveTheirExitCodes) {
  const std::string file = (home / "r.csv").string();
  // An unknown format or report name is a usage error with exit 2.
  EXPECT_EQ(in({"report", "NDEPR", "--format", "docx", "--out", file}).code, 2);
  EXPECT_EQ(in({"report", "NOSUCH", "--format", "csv", "--out", file}).code, 2);
  // FINREP with no category chosen is a refusal with exit 1.
  auto r = in({"report", "FINREP", "--format", "csv", "--out", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("No Category Selected !"), std::string::npos);
  // A period the company's calendar does not define is refused.
  r = in({"report", "NEADD", "--from-period", "209901", "--format", "csv", "--out", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Financial Period 209901 no yet define."), std::string::npos);
  // Listing the reports needs no company or login.
  r = cli({"report", "list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("FINREP"), std::string::npos);
}

TEST_F(ReportCliTest, TheGlListingAndTheAuditTrail) {
  ASSERT_EQ(in({"gl", "add", "GLCODE=1500", "DESC=Machinery at cost", "GL_TYPE=B"}).code, 0);
  // An output of "-" writes the report to stdout.
  auto r = in({"report", "GLLIST", "--format", "txt", "--out", "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Machinery at cost"), std::string::npos);
  EXPECT_NE(r.out.find("Balance"), std::string::npos);
  // MASTER leaves no trail: there is nothing to print.
  r = in({"report", "AUDIT", "--from-date", "2010-01-01", "--format", "txt", "--out", "-"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("No audit record in the range selected !"), std::string::npos);
  // A date not in year-month-day form is a usage error with exit 2.
  EXPECT_EQ(in({"report", "AUDIT", "--from-date", "1 May", "--format", "txt", "--out", "-"}).code,
            2);
}

}  // namespace
}  // namespace asset8
