/*
 * Sets up two KeyedTable screens, one on CATDEF and one on CAPDEF, built from one shared
 * definition. They differ in table, rights and validate override. Each row is keyed by
 * CATEGORY_CODE, which must name an existing CAT code. The pick lists give the stored values that
 * validate accepts and the captions that go with them.
 */
#include "setup/category_defaults.h"

#include "core/error.h"

namespace asset8::setup {

namespace {

// Rows are ordered by CATEGORY_CODE then SERIAL_NO. The keyboard and mouse delete gestures ask the
// same question.
KeyedTable::Definition defaultsDefinition(db::TableName table, Right write, Right remove) {
  KeyedTable::Definition d;
  d.table = table;
  d.keyField = "CATEGORY_CODE";
  d.order = {"CATEGORY_CODE", "SERIAL_NO"};
  d.writeRight = write;
  d.deleteRight = remove;
  d.keyDeleteQuestion = kDeleteDefaultsQuestion;
  d.mouseDeleteQuestion = kDeleteDefaultsQuestion;
  return d;
}

// Keeps only the stored values for requireChoice. The views point into the static tables'
// literals, so they outlive the call.
std::vector<std::string_view> values(const std::vector<Choice>& choices) {
  std::vector<std::string_view> out;
  out.reserve(choices.size());
  for (const auto& c : choices) out.push_back(c.value);
  return out;
}

void requireCategory(db::Store& store, const db::Record& row) {
  if (!codeExists(store, "CAT", row.str("CATEGORY_CODE")))
    throw BusinessError(std::string(kInvalidCode));
}

}  // namespace

const std::vector<Choice>& categoryMethods() {
  // requireChoice is given only the first member of each pair, so a caption such as "Full" is
  // never an accepted value.
  static const std::vector<Choice> c = {{"SLY", "SLY - Straight line By Years"},
                                        {"SLP", "SLP - Straight line By Percentage"},
                                        {"SLM", "SLM - Straight line By Months"},
                                        {"NC", "Non-Capitalization"}};
  return c;
}

const std::vector<Choice>& depreciationConventions() {
  static const std::vector<Choice> c = {{"F", "Full"}, {"P", "Prorated"}};
  return c;
}

const std::vector<Choice>& allowanceMethods() {
  static const std::vector<Choice> c = {{"F", "Full"}, {"L", "Less Initial Amount"}};
  return c;
}

const std::vector<Choice>& allowanceFactorCodes() {
  static const std::vector<Choice> c = {{"L", "Year"}, {"R", "Percent"}};
  return c;
}

CategoryDefaults::CategoryDefaults(app::Session& session)
    : KeyedTable(session, defaultsDefinition("CATDEF", kCategorySetupWriteRight,
                                             kCategorySetupDeleteRight)) {}

void CategoryDefaults::validate(db::Record& row, bool inserting) const {
  requireCategory(store(), row);
  // DESC is filled only on insert and only when left empty. A CAT code without a description gives
  // "", and an existing description is kept.
  if (inserting && row.str("DESC").empty())
    row.set("DESC", codeDescription(store(), "CAT", row.str("CATEGORY_CODE")).value_or(""));
  // The register copies the method and the convention into every new asset of the
  // category, so neither may be left out.
  requireChoice("DEP_METHOD", row.str("DEP_METHOD"), values(categoryMethods()));
  requireChoice("DEP_BY", row.str("DEP_BY"), values(depreciationConventions()));
}

CapitalDefaults::CapitalDefaults(app::Session& session)
    : KeyedTable(session,
                 defaultsDefinition("CAPDEF", kCapitalSetupWriteRight, kCapitalSetupDeleteRight)) {}

// Example: "F" with 10% is refused, "L" with 0 is refused, and "L" with 15% passes. Any other
// method is not checked here.
void CapitalDefaults::checkInitialPercent(std::string_view method, Money percent) {
  if (method == "F" && !percent.isZero()) throw BusinessError(std::string(kFullWithInitialPercent));
  if (method == "L" && percent.isZero())
    throw BusinessError(std::string(kLessInitialWithoutPercent));
}

void CapitalDefaults::validate(db::Record& row, bool) const {
  requireCategory(store(), row);
  requireChoice("INIT_CAP_ALLW_METHOD", row.str("INIT_CAP_ALLW_METHOD"),
                values(allowanceMethods()));
  requireChoice("CA_LIFERATE", row.str("CA_LIFERATE"), values(allowanceFactorCodes()));
  // Runs after the method is known to be "F" or "L".
  checkInitialPercent(row.str("INIT_CAP_ALLW_METHOD"), row.money("INIT_CAPITAL_PERCENT"));
}

}  // namespace asset8::setup
