/*
 * Provides CodeList, the CODE rows of one category, and GroupCodes, the GRPCODE rows, as
 * KeyedTable subclasses configured by the definitions built here. Deleting goes through two hooks:
 * beforeQuestion refuses the reserved code when the key gesture is used. beforeDelete then refuses
 * the reserved code and any code in use, counted by codeUsage through SQL built by inUseSql.
 * CodeList scopes reads and new rows to its category and refuses writes for categories no screen
 * maintains.
 */
#include "setup/codes.h"

#include <algorithm>
#include <stdexcept>

#include "core/error.h"
#include "core/text.h"
#include "security/rights.h"

namespace asset8::setup {

namespace {

KeyedTable::Definition codeDefinition() {
  KeyedTable::Definition d;
  d.table = "CODE";
  d.keyField = "CODE";
  d.order = {"CATEGORY", "CODE"};
  d.viewOnly = ViewOnlyRule::UnlessN;
  d.writeRight = kCodeWriteRight;
  d.deleteRight = kCodeDeleteRight;
  d.keyDeleteQuestion = kDeleteCodeQuestion;
  // The keyboard and mouse delete gestures ask different questions.
  d.mouseDeleteQuestion = kDeleteRecordQuestion;
  return d;
}

KeyedTable::Definition groupDefinition(GroupCodes::Screen screen) {
  KeyedTable::Definition d;
  d.table = "GRPCODE";
  d.keyField = "GROUP_CODE";
  d.order = {"GROUP_CODE"};
  d.viewOnly = ViewOnlyRule::UnlessN;
  d.writeRight = kCodeWriteRight;
  // Both screens share the write right; only the delete right and the keyboard question differ by
  // screen.
  if (screen == GroupCodes::Screen::List) {
    d.deleteRight = kCodeDeleteRight;
    d.keyDeleteQuestion = kDeleteCodeQuestion;
  } else {
    d.deleteRight = kGroupDeleteRight;
    d.keyDeleteQuestion = kDeleteGroupQuestion;
  }
  d.mouseDeleteQuestion = kDeleteRecordQuestion;
  return d;
}

bool isReserved(const db::Record& row, db::FieldName keyField) {
  // Exact comparison: a code differing only in case is not reserved.
  return row.str(keyField) == kReservedCode;
}

std::string columnOf(CodeList::SortBy by) {
  // Any value other than Code sorts by DESC.
  return by == CodeList::SortBy::Code ? "CODE" : "DESC";
}

}  // namespace

const std::vector<CodeCategory>& codeCategories() {
  using enum InUseTest;
  // Every entry with InUseTest::None has no asset field, and every other entry names one. GLA and
  // GRP are the two lists marked as not maintained.
  static const std::vector<CodeCategory> all = {
      {"BRA", "Branch ", "BranchCode1", "BranchCode", None, {}},
      {"CAT", "Category ", "CategoryCode1", "CategoryCode", AssetsWithMovement, "CATEGORY"},
      {"SGP", "Sub Group ", "SubGroupCode3", "SubGroupCode9", AllAssets, "SUB_GROUP"},
      {"COS", "Cost Centre ", "CostCentreCode1", "CostCentreCode", AssetsWithMovement, "COST_CTR"},
      {"NAT", "Country ", "CountryCode1", "CountryCode", AssetsWithMovement, "COUNTRY"},
      {"CUR", "Currency ", "CurrencyCode1", "CurrencyCode", None, {}},
      {"DEP", "Department ", "DepartmentCode1", "DepartmentCode", AssetsWithMovement, "DEPT"},
      {"DPR",
       "Depreciation Method ",
       "DEpreciationMethodCode1",
       "DEpreciationMethodCode",
       None,
       {}},
      {"LOC", "Location ", "LocationCode1", "LocationCode", AssetsWithMovement, "LOCATION"},
      {"NTR", "Nature ", "NatureCode2", "NatureCode1", AssetsWithMovement, "NATURE_CODE"},
      {"SUP", "Supplier ", "SupplierCode1", "SupplierCode", AllAssets, "SUPPLIER"},
      // Read by the search and print screens; no screen keeps them.
      {"GLA", "GL Account ", {}, {}, None, {}, false},
      {"GRP", "Group ", {}, {}, None, {}, false},
  };
  return all;
}

// The pointer refers into the static table and stays valid for the program's life.
const CodeCategory* findCodeCategory(std::string_view category) {
  for (const auto& c : codeCategories())
    if (c.category == category) return &c;
  return nullptr;
}

std::string inUseSql(InUseTest test, std::string_view assetField) {
  // The field name comes from the system's own table above, never from the user; the
  // code is always a bound value.
  const std::string condition = "(ASSET.\"" + std::string(assetField) + "\"=:CODE)";
  // For example, AllAssets with "SUB_GROUP" counts ASSET rows whose SUB_GROUP equals :CODE.
  // AssetsWithMovement counts one row per matching TRANSFER row, so an asset with three movements
  // counts three.
  switch (test) {
    case InUseTest::AssetsWithMovement:
      return "select count(ASSET.\"ASSET_NO\") as emp_no from \"ASSET.ADT\" ASSET, "
             "\"TRANSFER.ADT\" TRANSFER where (ASSET.ASSET_NO=TRANSFER.ASSETS_CODE) AND \n" +
             condition;
    case InUseTest::AllAssets:
      return "select count(ASSET.\"ASSET_NO\") as emp_no from \"ASSET.ADT\" ASSET where\n" +
             condition;
    case InUseTest::None:
      break;
  }
  return {};
}

std::int64_t codeUsage(db::Store& store, InUseTest test, std::string_view assetField,
                       std::string_view code) {
  // No query runs without a test. An empty result counts as 0; otherwise the first column of the
  // first row is taken.
  if (test == InUseTest::None) return 0;
  const db::ResultSet rs =
      store.query(inUseSql(test, assetField), {{"CODE", db::Value(std::string(code))}});
  return rs.empty() ? 0 : rs.rows[0][0].toInt();
}

// ---------------------------------------------------------------------------------------
// Code list

CodeList::CodeList(app::Session& session, std::string_view category)
    : KeyedTable(session, codeDefinition()), category_(findCodeCategory(category)) {
  // The category is checked here, so every later member may dereference category_.
  if (!category_) throw UsageError("no code category " + std::string(category));
}

std::string CodeList::title() const {
  return std::string(category_->caption) + std::string(kCodeMaintenanceSuffix);
}

bool CodeList::readOnly() const {
  // A list no screen maintains is read-only whatever the user's rights.
  return !category_->maintained || KeyedTable::readOnly();
}

std::vector<db::Record> CodeList::sorted(SortBy by) const {
  // CODE is the last sort key, breaking ties among equal descriptions.
  return store().read(db::Read{"CODE", scope(), {"CATEGORY", columnOf(by), "CODE"}, {}});
}

std::optional<db::Record> CodeList::search(SortBy by, std::string_view typed) const {
  // Only the first 8 typed characters count, upper-cased on both sides. For example, "loc-north"
  // looks for "LOC-NORT". Empty text matches the first row.
  std::string wanted = text::upper(typed.substr(0, 8));
  const std::string column = columnOf(by);
  for (auto& row : sorted(by))
    if (text::upper(row.str(db::FieldName::runtime(column))).starts_with(wanted))
      return std::move(row);
  return std::nullopt;
}

db::Record CodeList::add(std::string_view code, std::string_view description) {
  // CATEGORY is not passed; prepareNew and validate set it.
  return add(Changes{{"CODE", db::Value(std::string(code))},
                     {"DESC", db::Value(std::string(description))}});
}

db::Record CodeList::edit(std::string_view code, std::string_view description) {
  return edit(code, Changes{{"DESC", db::Value(std::string(description))}});
}

std::int64_t CodeList::usage(std::string_view code) const {
  return codeUsage(store(), category_->inUse, category_->assetField, code);
}

std::vector<db::Condition> CodeList::scope() const {
  return {db::eq("CATEGORY", std::string(category_->category))};
}

void CodeList::prepareNew(db::Record& row) const {
  row.set("CATEGORY", std::string(category_->category));
}

std::string CodeList::duplicateText(std::string_view code) const {
  return std::string(kDuplicateCodePrefix) + std::string(code);
}

// Writing is refused for an unmaintained list. CATEGORY is then forced back to the list's own
// category, even when the changes set another.
void CodeList::validate(db::Record& row, bool) const {
  if (!category_->maintained)
    throw UsageError("the " + std::string(category_->category) + " codes are not kept here");
  // A row stays in the list it was opened in.
  row.set("CATEGORY", std::string(category_->category));
}

void CodeList::beforeQuestion(const db::Record& row, DeleteGesture gesture) const {
  if (!category_->maintained)
    throw UsageError("the " + std::string(category_->category) + " codes are not kept here");
  // Only the key gesture is stopped early for the reserved code; the mouse gesture reaches
  // beforeDelete, which refuses it as in use.
  if (gesture == DeleteGesture::Key && isReserved(row, "CODE"))
    throw BusinessError(std::string(kNoneReserved));
}

void CodeList::beforeDelete(const db::Record& row) const {
  // A category without an in-use test counts 0 here, so any code of it other than the reserved one
  // may be deleted.
  if (isReserved(row, "CODE")) throw BusinessError(std::string(kCodeInUse));
  if (usage(row.str("CODE")) > 0) throw BusinessError(std::string(kCodeInUse));
}

// ---------------------------------------------------------------------------------------
// Group codes

GroupCodes::GroupCodes(app::Session& session, Screen screen)
    : KeyedTable(session, groupDefinition(screen)), screen_(screen) {}

std::string GroupCodes::title() const {
  return std::string(screen_ == Screen::List ? kCodeSetupCaption : kGroupDefaultsCaption);
}

db::Record GroupCodes::add(std::string_view code, std::string_view description) {
  return add(Changes{{"GROUP_CODE", db::Value(std::string(code))},
                     {"GROUP_DESC", db::Value(std::string(description))}});
}

db::Record GroupCodes::edit(std::string_view code, std::string_view description) {
  return edit(code, Changes{{"GROUP_DESC", db::Value(std::string(description))}});
}

std::int64_t GroupCodes::usage(std::string_view code) const {
  // Counts every asset whose GROUP_CODE equals the code, moved or not.
  return codeUsage(store(), InUseTest::AllAssets, "GROUP_CODE", code);
}

std::string GroupCodes::duplicateText(std::string_view code) const {
  return std::string(kDuplicateCodePrefix) + std::string(code);
}

void GroupCodes::validate(db::Record& row, bool) const {
  // The classification a group gives its assets must name codes that exist; an empty
  // field gives nothing.
  db::Store& s = store();
  // An empty field is skipped; a filled one must name an existing GL account or code of the given
  // category.
  auto check = [&](db::FieldName field, auto&& exists) {
    const std::string v = row.str(field);
    if (!v.empty() && !exists(v)) throw BusinessError(std::string(kInvalidCode));
  };
  check("GL_ACCT", [&](const std::string& v) { return glCodeExists(s, v); });
  check("CATEGORY", [&](const std::string& v) { return codeExists(s, "CAT", v); });
  check("LOCATION", [&](const std::string& v) { return codeExists(s, "LOC", v); });
  check("DEPT", [&](const std::string& v) { return codeExists(s, "DEP", v); });
  check("COST_CTR", [&](const std::string& v) { return codeExists(s, "COS", v); });
}

void GroupCodes::beforeQuestion(const db::Record& row, DeleteGesture gesture) const {
  // No maintained check here: every GRPCODE row is kept by a screen.
  if (gesture == DeleteGesture::Key && isReserved(row, "GROUP_CODE"))
    throw BusinessError(std::string(kNoneReserved));
}

void GroupCodes::beforeDelete(const db::Record& row) const {
  // Both screens keep the same table, so both keep a group in use.
  if (isReserved(row, "GROUP_CODE")) throw BusinessError(std::string(kCodeInUse));
  if (usage(row.str("GROUP_CODE")) > 0) throw BusinessError(std::string(kCodeInUse));
}

}  // namespace asset8::setup
