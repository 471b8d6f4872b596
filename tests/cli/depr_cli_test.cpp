// End-to-end: the schedule preview of the command line, without an installation.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "support/run.h"
#include "support/temp_dir.h"

namespace asset8 {
namespace {

using testing::runCli;

// The AMOUNT, ACC_DEP and END_PERIOD cells of one preview row, as printed.
struct Row {
  std::string amount, accDep, endPeriod;
};

// PERIOD -> row of the csv output.
std::map<std::string, Row> rowsOf(const std::string& csv) {
  std::map<std::string, Row> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream cellStream(line);
    std::string cell;
    while (std::getline(cellStream, cell, ',')) cells.push_back(cell);
    // The six cells are YEAR, PERIOD, AMOUNT, AMT_CCA, ACC_DEP and END_PERIOD, so the row is keyed
    // by cells[1] and keeps cells 2, 4 and 5; lines with another cell count are skipped.
    if (cells.size() == 6) rows[cells[1]] = {cells[2], cells[4], cells[5]};
  }
  return rows;
}

// Pads a one-digit month, e.g. periodOf(2010, 4) gives "201004".
std::string periodOf(int year, int k) {
  return std::to_string(year) + (k < 10 ? "0" : "") + std::to_string(k);
}

// Turns a printed amount into whole cents, e.g. "133.33" gives 13333, so a year's total can be
// compared exactly.
long centsOf(const std::string& amount) {
  return std::lround(std::stod(amount) * 100);
}

class DeprCli : public ::testing::Test {
 protected:
  // Puts the csv format and the preview subcommand in front of the test's options.
  testing::RunResult preview(std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "csv", "depr", "preview"});
    return runCli(args, work.path());
  }
  testing::TempDir work;
};

// 6000 over 5 years is 1200 a year; the full-year convention books all of it in 2010 even though
// the start is April, spread over nine months as eight of 133.33 and a last one of 133.34, which
// sums to 1200.00.
TEST_F(DeprCli, FullYearConventionBooksTheWholeFirstYearToTheCent) {
  const auto r = preview({"--method", "SLY", "--factor", "5", "--convention", "F", "--start",
                          "201004", "--cost", "6000"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "YEAR,PERIOD,AMOUNT,AMT_CCA,ACC_DEP,END_PERIOD");
  const auto rows = rowsOf(r.out);
  ASSERT_EQ(rows.size(), 5u * 12);  // 2010 to the year of the end period, 2014
  long year2010 = 0;
  for (int k = 1; k <= 12; ++k) {
    const Row& row = rows.at(periodOf(2010, k));
    // The months before the start period, January to March, are charged nothing.
    if (k < 4) {
      EXPECT_EQ(row.amount, "0.00");
    }
    year2010 += centsOf(row.amount);
  }
  EXPECT_EQ(year2010, 120000);
  EXPECT_EQ(rows.at("201004").amount, "133.33");
  EXPECT_EQ(rows.at("201012").amount, "133.34");
  // ACC_DEP holds what was charged before the row's year: 201101 carries 2010's 1200.00, and
  // 201412 carries 2010 to 2013, 4 × 1200 = 4800.00, while 2014 itself books 100.00 a month.
  EXPECT_EQ(rows.at("201101").accDep, "1200.00");
  EXPECT_EQ(rows.at("201412").amount, "100.00");
  EXPECT_EQ(rows.at("201412").accDep, "4800.00");
  EXPECT_EQ(rows.at("201412").endPeriod, "201412");
}

TEST_F(DeprCli, ProratedScheduleRunsToItsEndAndStops) {
  const auto r = preview({"--method", "SLY", "--factor", "5", "--convention", "P", "--start",
                          "201004", "--cost", "6000", "--to-year", "2016"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = rowsOf(r.out);
  EXPECT_EQ(rows.at("201003").amount, "0.00");
  EXPECT_EQ(rows.at("201004").amount, "100.00");
  EXPECT_EQ(rows.at("201101").accDep, "900.00");
  EXPECT_EQ(rows.at("201503").amount, "100.00");
  EXPECT_EQ(rows.at("201504").amount, "0.00");
  EXPECT_EQ(rows.at("201601").accDep, "6000.00");
  EXPECT_EQ(rows.at("201612").amount, "0.00");
}

TEST_F(DeprCli, TheSavesRefusalsAndNonCapitalisedAssets) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // SLM is refused under the full-year convention, and period 13 of a year does not exist.
  const Case cases[] = {
      {{"--method", "SLM", "--factor", "60", "--convention", "F", "--start", "201004"},
       "SLM method only available by Prorate.\n"},
      {{"--method", "SLY", "--factor", "5", "--convention", "P", "--start", "201013"},
       "Invalid Start Depreciation Period.\n"},
  };
  for (const Case& c : cases) {
    const auto r = preview(c.args);
    EXPECT_EQ(r.code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    // A refusal prints its message on stderr only; nothing reaches stdout.
    EXPECT_EQ(r.out, "");
  }
  // An NC asset gets no per-period charges, so its start period never appears in the output while
  // the method does.
  const auto nc = preview({"--method", "NC", "--factor", "12", "--convention", "P", "--start",
                           "201004", "--cost", "500"});
  EXPECT_EQ(nc.code, 0);
  EXPECT_EQ(nc.out.find("201004"), std::string::npos);  // no charges
  EXPECT_NE(nc.out.find("NC"), std::string::npos);
}

}  // namespace
}  // namespace asset8
