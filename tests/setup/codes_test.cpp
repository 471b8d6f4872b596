/*
 * Exercises the code-list and group-code setup screens on each backend. The tests add, edit, list
 * and search the codes of one category, and refuse duplicate, over-long or unknown codes and any
 * change to the key. They check when deleting a code that assets use is refused, and how the
 * view-only flag and the per-screen write and delete rights make a list read-only. They also check
 * that codes holding quotes or SQL are stored and counted as plain text, and which screen openings
 * reach the audit table. Each test first builds its rows through fixture helpers such as code,
 * asset and movement, then opens the screen.
 */
#include "setup/codes.h"

#include <gtest/gtest.h>

#include "setup_fixture.h"

namespace asset8::setup {
namespace {

using CodesTest = SetupTest;
ASSET8_ON_BOTH_BACKENDS(CodesTest);

TEST_P(CodesTest, AddsEditsAndListsTheCodesOfOneCategory) {
  CodeList departments(*session, "DEP");
  EXPECT_EQ(departments.title(), "Department  Code Maintenance");
  departments.add("D2", "Finance");
  departments.add("D1", "Admin");
  code("LOC", "D1");  // the same code in another list is another row

  // D1 is already in DEP from the add above. The LOC row with the same code does not count,
  // because a code only has to be unique within its own category.
  EXPECT_EQ(refusal([&] { departments.add("D1", "Again"); }), "Duplicate code D1");
  departments.edit("D1", "Administration");

  // list() comes back ordered by code, so D1 is first even though D2 was added before it.
  auto listed = departments.list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].str("CODE"), "D1");
  EXPECT_EQ(listed[0].str("DESC"), "Administration");
  EXPECT_EQ(listed[0].str("CATEGORY"), "DEP");
  EXPECT_EQ(listed[1].str("CODE"), "D2");

  // The search box: upper case, by the chosen column.
  EXPECT_EQ(departments.search(CodeList::SortBy::Description, "fin")->str("CODE"), "D2");
  // No DEP code matches X, so search gives back an empty result, which tests as false.
  EXPECT_FALSE(departments.search(CodeList::SortBy::Code, "X"));

  // A code longer than its field is refused rather than cut to a code that may exist.
  EXPECT_EQ(refusal([&] { departments.add("D1XXXXXXX", "Nine long"); }),
            "Max. length of field is 8 characters !");
  // Editing a code that is not in the list is refused as invalid; it is not turned into an add.
  EXPECT_EQ(refusal([&] { departments.edit("D9", "none such"); }), "Invalid Code !");
  EXPECT_EQ(refusal([&] {
              // Any Changes list that names CODE is refused outright, even when the new value is
              // free.
              departments.edit("D1", Changes{{"CODE", db::Value("D3")}});
            }),
            "CODE cannot be changed");
}

// The in-use test of each category, against an asset that never moved and one that did.
TEST_P(CodesTest, InUseTestsCountTheAssetsTheirCategoryNames) {
  // One row per category: the asset field that holds its codes, and whether deleting a code used
  // by an unmoved asset, or by a moved one, is expected to be refused.
  struct Case {
    const char* category;
    db::FieldName field;
    bool refusedUnmoved;
    bool refusedMoved;
  };
  // Most categories refuse only when the asset using the code has a movement. SUP and SGP refuse
  // for any asset that uses the code. BRA, CUR and DPR never refuse.
  const Case cases[] = {
      {"DEP", "DEPT", false, true},        {"CAT", "CATEGORY", false, true},
      {"COS", "COST_CTR", false, true},    {"NAT", "COUNTRY", false, true},
      {"LOC", "LOCATION", false, true},    {"NTR", "NATURE_CODE", false, true},
      {"SUP", "SUPPLIER", true, true},     {"SGP", "SUB_GROUP", true, true},
      {"BRA", "BRANCH", false, false},     {"CUR", "STD_CURR", false, false},
      {"DPR", "STD_METHOD", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    CodeList list(*session, c.category);
    // Codes and assets are named after the category, so each case gets its own rows: DEP gives
    // codes DEPU and DEPM and assets A-DEPU and A-DEPM.
    const std::string base = std::string(c.category);
    code(c.category, base + "U");  // used by an asset that never moved
    code(c.category, base + "M");  // used by an asset with a movement
    asset("A-" + base + "U", c.field, base + "U");
    asset("A-" + base + "M", c.field, base + "M");
    movement("A-" + base + "M");

    // An empty refusal means the delete went through. The find checks below confirm that a code is
    // gone exactly when no refusal was expected.
    EXPECT_EQ(refusal([&] { list.removeRow(base + "U"); }),
              c.refusedUnmoved ? "Code already existed in Asset Update !" : "");
    EXPECT_EQ(refusal([&] { list.removeRow(base + "M"); }),
              c.refusedMoved ? "Code already existed in Asset Update !" : "");
    EXPECT_EQ(list.find(base + "U").has_value(), c.refusedUnmoved);
    EXPECT_EQ(list.find(base + "M").has_value(), c.refusedMoved);
  }
  // Two assets per category across eleven categories gives 22. Deleting a code never removes the
  // assets that name it.
  EXPECT_EQ(rows("ASSET"), 22);
}

TEST_P(CodesTest, NoneIsNeverDeletedWhateverTheRights) {
  code("SUP", "NONE");
  CodeList suppliers(*session, "SUP");
  // Both prompts are answered yes, so only the reserved-code and in-use checks can stop the
  // delete.
  prompter.answers = {true, true};
  EXPECT_EQ(refusal([&] { suppliers.remove("NONE", prompter, DeleteGesture::Key); }),
            "NONE is the reserved code, you cannot delete it.");
  // Through the mouse gesture the NONE message does not appear. The prompt is shown and the delete
  // is then refused as in use, although no asset in this test names NONE.
  EXPECT_EQ(refusal([&] { suppliers.remove("NONE", prompter, DeleteGesture::Mouse); }),
            "Code already existed in Asset Update !");
  // Only the mouse delete asked for confirmation, because the key gesture was refused before any
  // prompt.
  EXPECT_EQ(prompter.said, (std::vector<std::string>{"Are you sure to delete record ?"}));

  GroupCodes groups(*session, GroupCodes::Screen::Defaults);
  groups.add("NONE", "No group");
  // A group coded NONE is kept in the same way, with no asset using it.
  EXPECT_EQ(refusal([&] { groups.removeRow("NONE"); }), "Code already existed in Asset Update !");
  EXPECT_TRUE(suppliers.find("NONE") && groups.find("NONE"));
}

TEST_P(CodesTest, DeleteAsksFirstAndChecksTheDeleteRight) {
  code("LOC", "L1");
  code("LOC", "L2");
  CodeList locations(*session, "LOC");
  // Answering no makes remove return false and delete nothing.
  prompter.answers = {false};
  EXPECT_FALSE(locations.remove("L1", prompter));
  EXPECT_EQ(prompter.said.back(), "Are you sure to delete this code ?");
  EXPECT_TRUE(locations.find("L1"));

  asClerk();
  // The clerk keeps the write flag (Y) but has no delete flag (N) on this screen. The prompt is
  // answered yes and the delete is still refused.
  right("OtherCodesSetup1", "Y", "N");
  prompter.answers = {true};
  EXPECT_EQ(refusal([&] { locations.remove("L1", prompter); }), "Code Delete Access Denied!");
  EXPECT_TRUE(locations.find("L1"));

  asMaster();
  prompter.answers = {true};
  // The master user passes the right check, and only L1 is removed.
  EXPECT_TRUE(locations.remove("L1", prompter));
  EXPECT_FALSE(locations.find("L1"));
  EXPECT_TRUE(locations.find("L2"));
}

TEST_P(CodesTest, WriteRightAndViewOnlyMakeTheListReadOnly) {
  code("CAT", "C1");
  CodeList categories(*session, "CAT");
  EXPECT_FALSE(categories.readOnly());

  // As a view-only clerk the list turns read-only, and every write is refused with the view-only
  // message before any right is looked at.
  asClerk("T");
  EXPECT_TRUE(categories.readOnly());
  EXPECT_EQ(refusal([&] { categories.add("C2", "x"); }), "View Data Only !");
  // Not "N" is enough: an empty flag is not a permission to write.
  asClerk("");
  EXPECT_EQ(refusal([&] { categories.edit("C1", "x"); }), "View Data Only !");

  // With view-only off, the missing write right still makes the list read-only and refuses both
  // the add and the delete.
  asClerk("N");
  right("OtherCodesSetup1", "N", "Y");
  EXPECT_TRUE(categories.readOnly());
  EXPECT_EQ(refusal([&] { categories.add("C2", "x"); }), "Code Write Access Denied!");
  EXPECT_EQ(refusal([&] { categories.removeRow("C1"); }), "Code Write Access Denied!");
  // The refused delete left C1 in place, still holding the description the code helper gave it.
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "CAT")}), 1);
  EXPECT_EQ(categories.find("C1")->str("DESC"), "C1 description");
}

// Quotes and SQL in a code are data: stored, found and counted as they are typed.
TEST_P(CodesTest, CodesHoldingQuotesOrSqlAreJustText) {
  // Quotes, a statement separator, a comment marker and LIKE wildcards, each expected back exactly
  // as typed.
  const std::vector<std::string> hostile = {"O'BRIEN", "X' OR '1", "';DROP--", "\"Q\"", "%_\\"};
  CodeList suppliers(*session, "SUP");
  for (const auto& c : hostile) suppliers.add(c, "desc of " + c);
  asset("A1", "SUPPLIER", "O'BRIEN");
  asset("A2", "SUPPLIER", "OTHER");

  for (const auto& c : hostile) {
    SCOPED_TRACE(c);
    auto found = suppliers.find(c);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->str("DESC"), "desc of " + c);
    // Only A1 names O'BRIEN, and A2's supplier OTHER is not one of these codes, so each usage
    // count is an exact match count.
    EXPECT_EQ(suppliers.usage(c), c == "O'BRIEN" ? 1 : 0);
  }
  // "X' OR '1" pasted into the count would have matched every asset.
  EXPECT_EQ(refusal([&] { suppliers.removeRow("X' OR '1"); }), "");
  // This code is not used by any asset, so it is simply deleted.
  EXPECT_EQ(refusal([&] { suppliers.removeRow("';DROP--"); }), "");
  EXPECT_EQ(refusal([&] { suppliers.removeRow("O'BRIEN"); }),
            "Code already existed in Asset Update !");
  // Five codes were added and two deleted, leaving three. O'BRIEN stays because it is in use, and
  // both assets survive.
  EXPECT_EQ(rows("CODE", {db::eq("CATEGORY", "SUP")}), 3);
  EXPECT_EQ(rows("ASSET"), 2);

  // The same through the in-use statement itself.
  EXPECT_EQ(codeUsage(store(), InUseTest::AssetsWithMovement, "SUPPLIER", "' OR ''='"), 0);
  // The statement compares the field with the :CODE placeholder, so the code is bound as a value
  // and never becomes part of the SQL text.
  EXPECT_EQ(inUseSql(InUseTest::AllAssets, "SUPPLIER"),
            "select count(ASSET.\"ASSET_NO\") as emp_no from \"ASSET.ADT\" ASSET where\n"
            "(ASSET.\"SUPPLIER\"=:CODE)");
}

TEST_P(CodesTest, ListsNoScreenKeepsAreReadOnly) {
  code("GLA", "1000");
  CodeList glAccounts(*session, "GLA");
  // GLA has no screen of its own. Its list can be read but not changed, and an unknown category
  // cannot be opened at all.
  EXPECT_TRUE(glAccounts.readOnly());
  EXPECT_EQ(glAccounts.list().size(), 1u);
  EXPECT_THROW(glAccounts.add("2000", "x"), std::invalid_argument);
  EXPECT_THROW(CodeList(*session, "XYZ"), std::invalid_argument);
}

TEST_P(CodesTest, GroupDefaultsNameCodesThatExist) {
  code("CAT", "C1");
  code("LOC", "L1");
  code("DEP", "D1");
  code("COS", "K1");
  glCode("1000-00");
  GroupCodes groups(*session);
  EXPECT_EQ(groups.title(), "Group Code Description");
  // A group whose every classification field names an existing code or GL account.
  const Changes good = {{"GROUP_CODE", db::Value("G1")},   {"GROUP_DESC", db::Value("Computers")},
                        {"GL_ACCT", db::Value("1000-00")}, {"CATEGORY", db::Value("C1")},
                        {"LOCATION", db::Value("L1")},     {"DEPT", db::Value("D1")},
                        {"COST_CTR", db::Value("K1")}};
  groups.add(good);
  EXPECT_EQ(refusal([&] { groups.add(good); }), "Duplicate code G1");

  // Each field is checked against its own table, so ZZ in any one of them is refused.
  for (const char* field : {"GL_ACCT", "CATEGORY", "LOCATION", "DEPT", "COST_CTR"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(refusal([&] {
                groups.edit("G1", Changes{{field, db::Value("ZZ")}});
              }),
              "Invalid Code !");
  }
  // A group may leave a field of its classification empty.
  groups.edit("G1", Changes{{"COST_CTR", db::Value("")}});
  // Clearing the cost centre left the other fields as they were.
  EXPECT_EQ(groups.find("G1")->str("CATEGORY"), "C1");
  EXPECT_EQ(groups.find("G1")->str("COST_CTR"), "");
}

TEST_P(CodesTest, GroupsInUseStayAndEachScreenChecksItsOwnRight) {
  GroupCodes list(*session, GroupCodes::Screen::List);
  list.add("G1", "Used");
  list.add("G2", "Free");
  list.add("G3", "Free too");
  asset("A1", "GROUP_CODE", "G1");
  // A group that an asset names cannot be deleted from the list screen either.
  EXPECT_EQ(refusal([&] { list.removeRow("G1"); }), "Code already existed in Asset Update !");

  asClerk();
  right("SubGroupCode1", "Y", "N");
  GroupCodes defaults(*session, GroupCodes::Screen::Defaults);
  // The defaults screen checks the delete right on SubGroupCode1, which this clerk lacks.
  EXPECT_EQ(refusal([&] { defaults.removeRow("G2"); }), "Group Delete Access Denied!");
  // The list screen checks the code-list right, which this user has.
  list.removeRow("G2");
  EXPECT_FALSE(list.find("G2"));

  asMaster();
  GroupCodes again(*session, GroupCodes::Screen::Defaults);
  // Even the master cannot delete G1 while A1 names it.
  EXPECT_EQ(refusal([&] { again.removeRow("G1"); }), "Code already existed in Asset Update !");
  prompter.answers = {true};
  EXPECT_TRUE(again.remove("G3", prompter));
  EXPECT_EQ(prompter.said.back(), "You you sure to delete this code ?");
  // Only G1 remains: G2 was deleted through the list screen and G3 through the defaults screen.
  EXPECT_EQ(rows("GRPCODE"), 1);
}

TEST_P(CodesTest, OpeningAScreenIsLoggedForAuditedUsersOnly) {
  // Collects user:operation pairs from AUDITDET in TRNNO order, so the list follows the order of
  // logging.
  auto operations = [&] {
    std::vector<std::string> out;
    for (const auto& r : store().read(db::Read{"AUDITDET", {}, {"TRNNO"}, {}}))
      out.push_back(r.str("USERID") + ":" + r.str("OPERATION"));
    return out;
  };
  logOpening(*session, "DepartmentCode1");  // MASTER is never audited
  // This clerk's openings are logged, as the expected rows below show.
  asClerk("N", "T");
  logOpening(*session, "DepartmentCode1");
  logOpening(*session, "SubGroupCode1");  // the group screens log nothing
  logOpening(*session, "ModifyField1");
  logOpening(*session, "TTCompanyProfile");
  asClerk("N", "N");
  // Opening this screen as the second clerk leaves no row in the audit table.
  logOpening(*session, "GL_Account_Setup");
  // The department screen logs as Asset Setup Log In, and the group screen adds nothing, which
  // gives three rows.
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"CLERK:Asset Setup Log In", "CLERK:Modify Fields Log In",
                                      "CLERK:Company Profile Log In"}));
}

}  // namespace
}  // namespace asset8::setup
