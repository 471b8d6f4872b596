/*
 * Tests four reference-data grids on each backend: GL accounts with a profit-or-balance type, the
 * mapping from nature to GL account, category depreciation defaults, and capital-allowance
 * defaults. Each grid checks the codes it names against existing rows, accepts only the values its
 * screen offers for enumerated fields, and refuses duplicate keys. Each grid also leaves its table
 * unchanged for a view-only clerk or for a clerk without the delete right.
 */
#include <gtest/gtest.h>

#include <functional>

#include "setup/category_defaults.h"
#include "setup/ledger_codes.h"
#include "setup_fixture.h"

namespace asset8::setup {
namespace {

using LedgerDefaultsTest = SetupTest;
ASSET8_ON_BOTH_BACKENDS(LedgerDefaultsTest);

TEST_P(LedgerDefaultsTest, GlAccountsTakeProfitOrBalance) {
  GlAccounts gl(*session);
  gl.add({{"GLCODE", db::Value("1000-00")},
          {"DESC", db::Value("Plant")},
          {"GL_TYPE", db::Value("B")}});
  // A GL account can be added without a description.
  gl.add({{"GLCODE", db::Value("5000-00")}, {"GL_TYPE", db::Value("P")}});
  // glTypeCaption turns the stored P into the word shown on screen.
  EXPECT_EQ(glTypeCaption(gl.find("5000-00")->str("GL_TYPE")), "Profit");
  EXPECT_EQ(refusal([&] {
              gl.edit("1000-00", {{"GL_TYPE", db::Value("X")}});
            }),
            "GL_TYPE must be one of P, B");
  // The duplicate check looks only at the key, so this add is refused even though it carries no
  // type.
  EXPECT_EQ(refusal([&] { gl.add({{"GLCODE", db::Value("1000-00")}}); }), "Duplicate code value");

  asClerk();
  right("GL_Account_setup", "Y", "N");
  prompter.answers = {true};
  // The prompt is shown and answered yes before the missing delete right refuses, so both accounts
  // remain.
  EXPECT_EQ(refusal([&] { gl.remove("5000-00", prompter); }), "GL Delete Access Denied!");
  EXPECT_EQ(prompter.said, (std::vector<std::string>{"Are you Sure to delete this record ?"}));
  EXPECT_EQ(rows("GLCODE"), 2);
}

TEST_P(LedgerDefaultsTest, NatureMapsToAnExistingGlAccount) {
  code("NTR", "N1");
  glCode("1000-00");
  // This account exists, so only its length can make the mapping refuse it.
  glCode("1234567890-1234567890-123");  // longer than the mapping's GL field
  NatureGl mapping(*session);

  struct Case {
    const char* nature;
    const char* gl;
    const char* refusal;
  };
  // An unknown nature, an unknown account, a 25-character account against a 20-character field,
  // and finally the one valid pair.
  const Case cases[] = {
      {"N9", "1000-00", "Invalid Code !"},
      {"N1", "9999", "Invalid Code !"},
      {"N1", "1234567890-1234567890-123", "Max. length of field is 20 characters !"},
      {"N1", "1000-00", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.nature) + " " + c.gl);
    EXPECT_EQ(refusal([&] {
                mapping.add({{"NATURE_CODE", db::Value(c.nature)}, {"GL_CODE", db::Value(c.gl)}});
              }),
              c.refusal);
  }
  // Only the last case stored a row.
  EXPECT_EQ(rows("GL_NATURE"), 1);
  // One account per nature: the register would only ever read the first.
  EXPECT_EQ(refusal([&] {
              mapping.add({{"NATURE_CODE", db::Value("N1")}, {"GL_CODE", db::Value("1000-00")}});
            }),
            "Duplicate code value");

  asClerk();
  // The clerk has no delete flag on the mapping screen, so removeRow is refused.
  right("MapGLtoNature1", "", "N");
  EXPECT_EQ(refusal([&] { mapping.removeRow("N1"); }), "Mapping Delete Access Denied!");
}

TEST_P(LedgerDefaultsTest, CategoryDefaultsCheckCategoryMethodAndConvention) {
  code("CAT", "COMP", "Computers");
  CategoryDefaults defaults(*session);
  // Builds a full row. Only the category, method and convention change across the calls below.
  auto row = [](const char* cat, const char* method, const char* by) {
    return Changes{{"CATEGORY_CODE", db::Value(cat)},
                   {"DEP_METHOD", db::Value(method)},
                   {"DEP_BY", db::Value(by)},
                   {"DEP_FACTOR", db::Value("5")},
                   {"RESIDUAL_AMT", db::Value("1.50")}};
  };
  EXPECT_EQ(refusal([&] { defaults.add(row("XX", "SLY", "F")); }), "Invalid Code !");
  EXPECT_EQ(refusal([&] { defaults.add(row("COMP", "SLN", "F")); }),
            "DEP_METHOD must be one of SLY, SLP, SLM, NC");
  EXPECT_EQ(refusal([&] { defaults.add(row("COMP", "SLY", "X")); }), "DEP_BY must be one of F, P");
  // A factor that is not a number throws invalid_argument instead of coming back as a refusal
  // message.
  EXPECT_THROW(
      defaults.add({{"CATEGORY_CODE", db::Value("COMP")}, {"DEP_FACTOR", db::Value("five")}}),
      std::invalid_argument);

  // add returns the stored record with its derived fields filled in and the input turned into
  // typed values.
  const db::Record added = defaults.add(row("COMP", "SLM", "P"));
  // DESC comes from the category code's description, which the input never gave.
  EXPECT_EQ(added.str("DESC"), "Computers");
  // The residual 1.50 is held as 150 cents, and the factor 5 is read back as a double.
  EXPECT_EQ(added.money("RESIDUAL_AMT"), Money::fromCents(150));
  EXPECT_DOUBLE_EQ(added.dbl("DEP_FACTOR"), 5);
  // The stored row gets a positive serial number.
  EXPECT_GT(added.integer("SERIAL_NO"), 0);
  EXPECT_EQ(refusal([&] { defaults.add(row("COMP", "SLY", "F")); }), "Duplicate code value");
  // Each offered method other than SLM can replace it through an edit.
  for (const char* method : {"SLY", "SLP", "NC"})
    EXPECT_EQ(refusal([&] { defaults.edit("COMP", {{"DEP_METHOD", db::Value(method)}}); }), "");

  asClerk();
  right("DefaultCategorySetup1", "Y", "N");
  prompter.answers = {true};
  // Confirmation is asked before the delete right is checked, and the row stays.
  EXPECT_EQ(refusal([&] { defaults.remove("COMP", prompter); }),
            "Category Setup Delete Access Denied!");
  EXPECT_EQ(prompter.said.back(), "Do you want to Delete Record ?");
  EXPECT_EQ(rows("CATDEF"), 1);
}

TEST_P(LedgerDefaultsTest, CapitalDefaultsTieTheInitialPercentToTheMethod) {
  code("CAT", "COMP");
  CapitalDefaults defaults(*session);
  struct Case {
    const char* method;
    const char* percent;
    const char* refusal;
  };
  // The full method (F) forbids a percent, and less-initial (L) demands a non-zero one, so 0 and
  // empty both fail. An unknown method fails the list of offered values, and only F with 0 is
  // stored.
  const Case cases[] = {
      {"F", "10", "FULL Method is not allow to enter Initial Percent!"},
      {"L", "0", "LESS INITIAL Method Must enter Initial Percent!"},
      {"L", "", "LESS INITIAL Method Must enter Initial Percent!"},
      {"X", "10", "INIT_CAP_ALLW_METHOD must be one of F, L"},
      {"F", "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + "/" + c.percent);
    EXPECT_EQ(refusal([&] {
                defaults.add({{"CATEGORY_CODE", db::Value("COMP")},
                              {"INIT_CAP_ALLW_METHOD", db::Value(c.method)},
                              {"INIT_CAPITAL_PERCENT", db::Value(c.percent)},
                              {"CA_LIFERATE", db::Value("L")},
                              {"CA_ALLW_FACTOR", db::Value("4")},
                              {"DEF_MAX_AMT", db::Value("8000")}});
              }),
              c.refusal);
  }
  ASSERT_EQ(rows("CAPDEF"), 1);
  // Switching to "Less initial" without a percent is refused; with one it is taken.
  EXPECT_EQ(refusal([&] {
              // The stored row is F with percent 0, so switching the method alone fails the
              // percent rule.
              defaults.edit("COMP", {{"INIT_CAP_ALLW_METHOD", db::Value("L")}});
            }),
            "LESS INITIAL Method Must enter Initial Percent!");
  defaults.edit("COMP", {{"INIT_CAP_ALLW_METHOD", db::Value("L")},
                         {"INIT_CAPITAL_PERCENT", db::Value("10")}});
  // A percent of 10 is held as money, 1000 cents.
  EXPECT_EQ(defaults.find("COMP")->money("INIT_CAPITAL_PERCENT"), Money::fromCents(1000));
  EXPECT_EQ(refusal([&] {
              // NOPE is not a CAT code, so the add is refused even though its method is valid.
              defaults.add(
                  {{"CATEGORY_CODE", db::Value("NOPE")}, {"INIT_CAP_ALLW_METHOD", db::Value("F")}});
            }),
            "Invalid Code !");

  asClerk();
  right("DefaultCapitalSetup1", "Y", "N");
  // removeRow takes no prompter, so the missing delete right is the only thing that stops it.
  EXPECT_EQ(refusal([&] { defaults.removeRow("COMP"); }), "Capital Setup Delete Access Denied!");
  asMaster();
  defaults.removeRow("COMP");
  EXPECT_EQ(rows("CAPDEF"), 0);
}

// Every reference-data grid refuses a view-only user and leaves its table as it was.
TEST_P(LedgerDefaultsTest, ViewOnlyUsersChangeNothing) {
  code("CAT", "COMP");
  code("NTR", "N1");
  glCode("1000-00");
  GlAccounts gl(*session);
  NatureGl nature(*session);
  CategoryDefaults category(*session);
  CapitalDefaults capital(*session);
  // The mapping is added while the user is still master, so the clerk's edit below has a row to
  // change.
  nature.add({{"NATURE_CODE", db::Value("N1")}, {"GL_CODE", db::Value("1000-00")}});
  // The grids were built before this switch, yet the refusals below follow the session's current
  // user.
  asClerk("T");
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"gl add",
       [&] {
         gl.add({{"GLCODE", db::Value("2000")}});
       }},
      {"gl delete", [&] { gl.removeRow("1000-00"); }},
      {"nature edit",
       [&] {
         nature.edit("N1", {{"GL_CODE", db::Value("1000-00")}});
       }},
      {"category add",
       [&] {
         category.add({{"CATEGORY_CODE", db::Value("COMP")},
                       {"DEP_METHOD", db::Value("SLY")},
                       {"DEP_BY", db::Value("F")}});
       }},
      {"capital add",
       [&] {
         capital.add(
             {{"CATEGORY_CODE", db::Value("COMP")}, {"INIT_CAP_ALLW_METHOD", db::Value("F")}});
       }},
  };
  // Each write is named in the failure message, so a write that was let through can be identified.
  for (const auto& [what, write] : writes) EXPECT_EQ(refusal(write), "View Data Only !") << what;
  EXPECT_TRUE(gl.readOnly() && nature.readOnly() && category.readOnly() && capital.readOnly());
  EXPECT_EQ(rows("GLCODE"), 1);
  EXPECT_EQ(rows("GL_NATURE"), 1);
  // Neither the category add nor the capital add stored anything.
  EXPECT_EQ(rows("CATDEF") + rows("CAPDEF"), 0);
}

}  // namespace
}  // namespace asset8::setup
