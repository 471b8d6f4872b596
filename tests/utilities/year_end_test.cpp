// "Initialize New Year": the parameters and calendar of the new year, and the
// recalculation for its last period.
#include "utilities/year_end.h"

#include <gtest/gtest.h>

#include "runs/runs_fixture.h"
#include "security/audit.h"

namespace asset8::utilities {
namespace {

using runs::testing::M;
using Strings = std::vector<std::string>;

class YearEndTest : public runs::testing::RunsTest {
 protected:
  std::optional<NewYearResult> initialize(std::vector<bool> answers) {
    prompter.answers = std::move(answers);
    return initializeNewYear(*session, prompter, progress);
  }
  std::vector<db::Record> parameters() {
    return store().read(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}});
  }
  runs::testing::RecordingProgress progress;
};

TEST_P(YearEndTest, AnsweredNoChangesNothing) {
  asClerk("N", "T");
  EXPECT_FALSE(initialize({false}));
  EXPECT_EQ(prompter.said, Strings{std::string(kInitializeNewYearQuestion)});
  EXPECT_EQ(parameters().size(), 1u);
  EXPECT_EQ(rows("PGRP_HDR", {db::eq("YEAR", 2011)}), 0);
  EXPECT_EQ(auditHeaders("Initialize New Period"), 0);
}

// The latest year's row is the source: a new year gets its copy with its own YEAR and
// START_USE; a year that has a row already is rewritten from the latest row, which may be
// itself, and keeps its START_USE.
TEST_P(YearEndTest, TheNewYearsParametersComeFromTheLatestYear) {
  for (bool has2011 : {false, true}) {
    SCOPED_TRACE(has2011);
    store().removeWhere("FASYS", {db::eq("YEAR", "2011")});
    db::Record y2010 = parameters().front();
    if (has2011) {
      db::Record y2011 = y2010;
      y2011.setRowId(0);
      y2011.set("YEAR", "2011");
      y2011.set("START_USE", "1999");
      y2011.set("COMPANY", "Acme Holdings");
      y2011.set("DEP_FACTOR", 7.5);
      store().insert(y2011);
    }
    asClerk("N", "T");
    const auto r = initialize({true, false});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->newYear, "2011");
    EXPECT_TRUE(r->parametersWritten);
    EXPECT_FALSE(r->recalculation);
    const auto rows = parameters();
    ASSERT_EQ(rows.size(), 2u);
    const db::Record& made = rows[1];
    EXPECT_EQ(made.str("YEAR"), "2011");
    EXPECT_EQ(made.str("START_USE"), has2011 ? "1999" : "2011");
    EXPECT_EQ(made.str("COMPANY"), has2011 ? "Acme Holdings" : y2010.str("COMPANY"));
    for (const db::FieldDef& f : made.table().fields) {
      if (f.name == "YEAR" || f.name == "START_USE" || f.name == "COMPANY" ||
          f.name == "DEP_FACTOR")
        continue;
      const auto field = db::FieldName::runtime(f.name);
      EXPECT_EQ(made.get(field).display(), y2010.get(field).display()) << f.name;
    }
    EXPECT_EQ(made.dbl("DEP_FACTOR"), has2011 ? 7.5 : y2010.dbl("DEP_FACTOR"));
    EXPECT_EQ(progress.starts.back(), kInitializeCompanyParameter);
  }
  // The calendar of the new year is there, the operation logged once per run, and the
  // user's audit flag is what it was: later actions are still logged.
  EXPECT_EQ(rows("PGRP_HDR", {db::eq("YEAR", 2011)}), 1);
  EXPECT_EQ(rows("PGRP_TRX", {db::eq("YEAR", 2011)}), 12);
  EXPECT_EQ(auditHeaders("Initialize New Period"), 2);
  EXPECT_EQ(session->user().audit, "T");
  security::logOperation(*session, "Asset Setup Log In");
  EXPECT_EQ(auditHeaders("Asset Setup Log In"), 1);
}

TEST_P(YearEndTest, WithoutAnyParametersNothingIsWritten) {
  store().removeWhere("FASYS", {});
  EXPECT_FALSE(copyCompanyParameters(store(), "2011", progress));
  EXPECT_EQ(rows("FASYS"), 0);
  EXPECT_EQ(progress.finished, 1);
}

// With the recalculation: every asset but the non-capitalised one has the twelve charges,
// the accumulated row and the twelve cost-centre rows of the new year.
TEST_P(YearEndTest, RecalculationForTheLastPeriodOfTheNewYear) {
  addSly("FA1");
  add("FA2", "SLM", 24, 2400, "201007");
  add("NC1", "NC", 0, 800, "201002");
  asClerk("N", "T");
  const auto before = auditHeaders("Update Asset Record");
  const auto r = initialize({true, true});
  ASSERT_TRUE(r && r->recalculation);
  EXPECT_EQ(prompter.said, (Strings{std::string(kInitializeNewYearQuestion),
                                    std::string(kRecalculateNewPeriodQuestion)}));
  EXPECT_TRUE(r->recalculation->ok());
  EXPECT_EQ(r->recalculation->period, "201112");
  EXPECT_EQ(r->recalculation->recalculated, 2);
  EXPECT_EQ(session->period(), "201012");
  EXPECT_EQ(session->user().audit, "T");
  EXPECT_EQ(auditHeaders("Update Asset Record"), before);
  for (const char* no : {"FA1", "FA2"}) {
    SCOPED_TRACE(no);
    EXPECT_EQ(charges(no, "2011"), Strings(12, "100.00"));
    EXPECT_EQ(rowsOfYear("COSTCTR", "ASSET_CODE", no, "2011"), 12);
  }
  EXPECT_EQ(accDep("FA1", "2011"), M(900));
  EXPECT_EQ(accDep("FA2", "2011"), M(600));
  EXPECT_EQ(rows("DEPR", {db::eq("ASSET_CODE", "NC1")}), 0);
  EXPECT_EQ(rows("COSTCTR", {db::eq("ASSET_CODE", "NC1")}), 0);
  EXPECT_FALSE(accDep("NC1", "2011"));
}

ASSET8_ON_BOTH_BACKENDS(YearEndTest);

}  // namespace
}  // namespace asset8::utilities
