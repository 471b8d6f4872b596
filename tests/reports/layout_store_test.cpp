/*
 * Checks on both database backends that a layout stored under a built-in layout's name is what
 * layoutFor returns for that name. It also checks that storing under the same name again keeps a
 * single REPORTS row, and that a new company already holds a stored row equal to each parsed
 * built-in layout text.
 */
#include <gtest/gtest.h>

#include "reports/builtin_layouts.h"
#include "reports/layout.h"
#include "support/company_fixture.h"

namespace asset8::reports {
namespace {

class StoredLayoutTest : public testing::CompanyFixture {};

TEST_P(StoredLayoutTest, AStoredLayoutReplacesTheBuiltInOneOfItsName) {
  auto company = createCompany("ACME");
  db::Store& store = *company.store;
  Layout builtIn;
  builtIn.name = "STD : TEST";
  builtIn.title = "BUILT IN";
  EXPECT_EQ(layoutFor(store, builtIn).title, "BUILT IN");

  Layout edited = builtIn;
  edited.title = "EDITED";
  storeLayout(store, edited);
  edited.title = "EDITED AGAIN";
  storeLayout(store, edited);  // the row of the name is replaced, not doubled
  EXPECT_EQ(layoutFor(store, builtIn), edited);
  std::int64_t rows = 0;
  // Counts the REPORTS rows of the name by adding each match's bool; returning true lets the walk
  // go on through every row.
  store.each(db::Read("REPORTS"), [&](const db::Record& r) {
    rows += r.str("Name") == "STD : TEST";
    return true;
  });
  EXPECT_EQ(rows, 1);
  EXPECT_FALSE(storedLayout(store, "STD : OTHER").has_value());
}

TEST_P(StoredLayoutTest, ANewCompanyShipsEveryBuiltInLayoutAsARow) {
  auto company = createCompany("ACME");
  // Without this guard an empty list would let the loop below pass while checking nothing.
  ASSERT_FALSE(builtInLayoutTexts().empty());
  for (const BuiltInLayoutText& t : builtInLayoutTexts()) {
    const Layout builtIn = parseLayout(t.json);
    SCOPED_TRACE(builtIn.name);
    EXPECT_EQ(storedLayout(*company.store, builtIn.name), builtIn);
  }
}

ASSET8_ON_BOTH_BACKENDS(StoredLayoutTest);

}  // namespace
}  // namespace asset8::reports
