// The register's field rules: the defaults of a new asset, what keying a field sets off,
// the copy of another asset's fields and the exchange rate of the alternate currency.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "periods/calendar.h"
#include "register/asset_register.h"
#include "register/edit_lock.h"
#include "register/texts.h"
#include "security/rights.h"
#include "setup/codes.h"
#include "setup/common.h"
#include "setup/ledger_codes.h"

namespace asset8::reg {

namespace {

// The code list each coded field is picked from ("GL" for the GL table).
const std::map<std::string, std::string, std::less<>>& codedFields() {
  static const std::map<std::string, std::string, std::less<>> m{
      {"STD_CURR", "CUR"}, {"ALT_CURR", "CUR"},  {"CATEGORY", "CAT"},     {"LOCATION", "LOC"},
      {"SUPPLIER", "SUP"}, {"COUNTRY", "NAT"},   {"SUPP_COUNTRY", "NAT"}, {"DEPT", "DEP"},
      {"COST_CTR", "COS"}, {"SUB_GROUP", "SGP"}, {"GL_ACCT", "GL"}};
  return m;
}

// The choices of the fields picked from fixed lists.
const std::map<std::string, std::vector<std::string_view>, std::less<>>& choiceFields() {
  static const std::map<std::string, std::vector<std::string_view>, std::less<>> m{
      {"STD_METHOD", {"SLY", "SLP", "SLM", "SLN", "NC"}},
      {"STD_ISPRORATE_FULL", {"F", "P"}},
      {"CA_LIFERATE", {"R", "L"}},
      {"CA_METHOD", {"F", "L"}}};
  return m;
}

std::string trimmedField(const db::Record& r, db::FieldName field) {
  return text::trim(r.str(field));
}

// Fields that follow the location of a stored asset, which only a movement changes.
bool followsMovements(std::string_view field) {
  return field == "LOCATION" || field == "DEPT" || field == "COUNTRY";
}

// A period the register can start an asset in: six digits, period 01 to 12, a year within
// the limits.
bool validPeriod(std::string_view p) {
  if (!period::isWellFormed(p)) return false;
  const int year = period::yearOf(p), number = period::numberOf(p);
  return number >= 1 && number <= 12 && year >= limits::kFirstPeriodYear &&
         year <= limits::kLastPeriodYear;
}

std::string number(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

// The dates of an asset that the user keys, with whether the asset must have one.
const std::vector<std::pair<std::string_view, bool>>& assetDates() {
  static const std::vector<std::pair<std::string_view, bool>> dates{{"PURCHASE_DATE", true},
                                                                    {"PO_DATE", false},
                                                                    {"INVOICE_DATE", false},
                                                                    {"STD_REVALUE_DATE", false}};
  return dates;
}

// The limit of DEP_FACTOR under a method, and the unit it is counted in.
std::pair<double, std::string_view> factorLimit(std::string_view method) {
  if (method == "SLY" || method == "SLN") return {limits::kMaxYears, " years"};
  if (method == "SLP") return {limits::kMaxPercent, " %"};
  return {limits::kMaxMonths, " months"};
}

}  // namespace

std::optional<std::string> AssetRegister::limitRefusal(const db::Record& a, std::string_view field,
                                                       bool whole) {
  const std::string name(field);
  // The field comes from the caller: a field keyed, or one of the checks below.
  const auto f = db::FieldName::runtime(name);
  const std::string method = trimmedField(a, "STD_METHOD");
  if (name == "START_DEPR") {
    if (!validPeriod(text::trim(a.str(f)))) return std::string(texts::kInvalidStartPeriod);
    return std::nullopt;
  }
  for (const auto& [dateField, required] : assetDates()) {
    if (name != dateField) continue;
    // The zero date is how an empty date is stored.
    const bool empty = a.isNull(f) || a.date(f) == Date::zero();
    if (empty && !required) return std::nullopt;
    const int year = empty ? 0 : a.date(f).year();
    if (year < limits::kFirstDateYear || year > limits::kLastDateYear)
      return name + " must be a date from " + std::to_string(limits::kFirstDateYear) +
             "-01-01 to " + std::to_string(limits::kLastDateYear) + "-12-31.";
    return std::nullopt;
  }
  if (name == "QUANTITY") {
    const double q = a.dbl(f);
    if (!(q > 0 && q <= limits::kMaxQuantity))
      return name + " must be more than 0 and at most " + number(limits::kMaxQuantity) + ".";
    return std::nullopt;
  }
  if (name == "PURCHASE_COST" || name == "INSTALL_COST") {
    if (a.money(f) < Money()) return name + " cannot be negative.";
    return std::nullopt;
  }
  if (name == "RESIDUAL") {
    const Money residual = a.money(f);
    if (residual < Money()) return name + " cannot be negative.";
    // A non-capitalised asset is not depreciated towards its residual.
    if (!whole || method == "NC") return std::nullopt;
    const Money cost = a.money("PURCHASE_COST") + a.money("INSTALL_COST");
    if (residual > cost)
      return name + " " + residual.toString(2) + " cannot be more than the total cost " +
             cost.toString(2) + ".";
    return std::nullopt;
  }
  if (name == "DEP_FACTOR") {
    const double factor = a.dbl(f);
    // Non-capitalised assets keep no factor: the save sets it to 0.
    if (whole && method == "NC") return std::nullopt;
    // As it is keyed the method may still change: only what no method allows is refused
    // then, though in the words of the method the asset has.
    const auto [limit, unit] = factorLimit(method);
    if (factor >= 0 && factor <= (whole ? limit : limits::kMaxMonths)) return std::nullopt;
    std::string text = name + " must be from 0 to " + number(limit) + std::string(unit);
    if (!method.empty()) text += " for " + method;
    return text + ".";
  }
  return std::nullopt;
}

void AssetRegister::checkLimits(const AssetEdit& edit) const {
  const db::Record& a = edit.row;
  auto changed = [&](db::FieldName f) {
    return edit.inserting || !edit.stored || !(edit.stored->get(f) == a.get(f));
  };
  // Each field with the fields its limit is measured against.
  static const std::vector<std::vector<db::FieldName>> checks{
      {"PURCHASE_DATE"},
      {"START_DEPR"},
      {"PO_DATE"},
      {"INVOICE_DATE"},
      {"STD_REVALUE_DATE"},
      {"QUANTITY"},
      {"PURCHASE_COST"},
      {"INSTALL_COST"},
      {"RESIDUAL", "PURCHASE_COST", "INSTALL_COST", "STD_METHOD"},
      {"DEP_FACTOR", "STD_METHOD"}};
  for (const auto& fields : checks) {
    if (std::none_of(fields.begin(), fields.end(), changed)) continue;
    if (auto refusal = limitRefusal(a, fields.front(), true))
      throw FieldRefusal(std::string(fields.front()), *refusal);
  }
}

void AssetRegister::checkCodedField(std::string_view field, std::string_view code) {
  auto c = codedFields().find(field);
  if (c == codedFields().end() || code.empty()) return;
  checkCode(c->second, code);
}

std::optional<std::string> AssetRegister::codeListOf(std::string_view field) {
  auto c = codedFields().find(text::upper(field));
  if (c == codedFields().end()) return std::nullopt;
  return c->second;
}

std::optional<std::string> AssetRegister::keyedRefusal(std::string_view field,
                                                       const db::Value& value) const {
  db::Record probe = store().newRecord("ASSET");
  const db::FieldDef* def = probe.table().field(field);
  if (!def) return "ASSET has no field " + std::string(field);
  try {
    const db::Value taken = setup::fieldValue(*def, value);
    if (auto c = choiceFields().find(def->name); c != choiceFields().end())
      setup::requireChoice(def->name, text::trim(taken.toString()), c->second, true);
    probe.set(db::FieldName::runtime(def->name), taken);
  } catch (const BusinessError& e) {
    return std::string(e.what());
  } catch (const UsageError& e) {
    return std::string(e.what());
  }
  return limitRefusal(probe, def->name, false);
}

void AssetRegister::startFromPurchaseDate(AssetEdit& edit) const {
  db::Record& a = edit.row;
  a.set("START_DEPR", startPeriod(a.date("PURCHASE_DATE"), "DEF_DEPR_PERIOD_OPT"));
  a.set("CA_STARTALLW", a.str("START_DEPR").substr(0, 4) + "01");
}

AssetEdit AssetRegister::startNew() const {
  requireAssetWritable();
  const db::Record& fasys = session_.fasys();
  AssetEdit edit{store().newRecord("ASSET")};
  db::Record& a = edit.row;
  // Amounts start at nothing rather than empty, so that sums and comparisons over the
  // register see a number.
  for (size_t i = 0; i < a.table().fields.size(); ++i) {
    const db::FieldDef& f = a.table().fields[i];
    if (f.type == db::FieldType::Money) a[i] = db::Value(Money());
    if (f.type == db::FieldType::Double) a[i] = db::Value(0.0);
    if (f.type == db::FieldType::Char) a[i] = db::Value(std::string());
  }
  a.set("ASSET_FLAG", "A");
  a.set("QUANTITY", 1.0);
  a.set("START_REV_DEP", std::string(texts::kNoRevaluationStart));
  a.set("DISPOSE_DATE", Date::zero());
  a.set("SUB_GROUP", std::string(texts::kNoSubGroup));
  a.set("STD_METHOD", trimmedField(fasys, "DEFAULT_DEPR"));
  a.set("DEP_FACTOR", std::trunc(fasys.dbl("DEP_FACTOR")));
  a.set("STD_ISPRORATE_FULL", trimmedField(fasys, "STD_ISPRORATE_FULL"));
  a.set("RESIDUAL", fasys.money("RESIDUAL"));
  a.set("STD_CURR", trimmedField(fasys, "STD_CURRENCY"));
  a.set("ALT_CURR", trimmedField(fasys, "ALT_CURRENCY"));
  // The exchange rate and the allowance defaults, read together.
  std::vector<std::vector<db::Record>> found =
      store().readAll({exchangeRateRead(a.str("ALT_CURR")), categoryDefaults(a)});
  a.set("EXCHANGE_RATE",
        found[0].empty() ? fasys.money("CURR_EXG_RATE") : found[0].front().money("AMOUNT"));
  a.set("PURCHASE_DATE", Date::today());
  a.set("START_DEPR", startPeriod(a.date("PURCHASE_DATE"), "DEF_DEPR_PERIOD_OPT"));
  applyAllowanceDefaults(a, db::firstOf(std::move(found[1])));
  edit.inserting = true;
  edit.recalculate = true;
  edit.recalculateLocked = true;
  return edit;
}

AssetEdit AssetRegister::startEdit(const AssetKey& key) const {
  requireAssetWritable();
  auto row = find(key);
  if (!row) throw BusinessError("Asset " + key.assetNo + " not found");
  auto lock = lockForEdit(store(), *row);
  // Read again under the lock: another workstation may have saved the row and let it go
  // between the first read and the lock.
  row = find(key);
  if (!row) throw BusinessError("Asset " + key.assetNo + " not found");
  AssetEdit edit{*row};
  edit.original = key;
  edit.stored = row;
  edit.lock = std::move(lock);
  return edit;
}

AssetEdit AssetRegister::startHeldEdit(const AssetKey& key, std::optional<AheadAsset> ahead) const {
  requireAssetWritable();
  std::optional<db::Record> row;
  if (ahead) {
    row = std::move(ahead->asset);
  } else {
    holdStored(key);
    row = find(key);
  }
  if (!row) throw BusinessError("Asset " + key.assetNo + " not found");
  AssetEdit edit{*row};
  edit.lock = ahead && ahead->editLock ? std::move(ahead->editLock) : lockForEdit(store(), *row);
  edit.original = key;
  edit.stored = std::move(row);
  edit.held = true;
  if (ahead) edit.ahead = std::move(ahead->rows);
  return edit;
}

void AssetRegister::set(AssetEdit& edit, std::string_view field, const db::Value& value) {
  requireAssetWritable();
  const db::FieldDef* def = edit.row.table().field(field);
  if (!def) throw UsageError("ASSET has no field " + std::string(field));
  const std::vector<Tab> tabs = tabsOf(def->name);
  if (tabs.empty()) throw UsageError(def->name + " is not keyed on the asset register");
  bool writable = false;
  for (Tab t : tabs) writable = writable || tabWritable(t);
  if (!writable) {
    if (session_.viewOnly()) throw BusinessError(std::string(app::kViewDataOnly));
    throw BusinessError(std::string(texts::kRightTitle) +
                        std::string(security::kWriteAccessDenied));
  }
  // A disposed record's figures are the disposal's: the register and the disposal must
  // never disagree.
  if (text::trim(edit.row.str("ASSET_FLAG")) == "D" && isDisposalFigure(def->name))
    throw BusinessError(std::string(texts::kDisposedRemove));
  applyField(edit, def->name, setup::fieldValue(*def, value));
}

void AssetRegister::applyField(AssetEdit& edit, const std::string& field, const db::Value& value) {
  db::Record& a = edit.row;
  const std::string v = text::trim(value.toString());

  // Refusals before the value is taken.
  if (field == "ASSET_NO") {
    if (!edit.inserting)
      throw UsageError("ASSET_NO is keyed for a new asset only (rename changes it)");
    if (store().count("ASSET", {db::eq("ASSET_NO", v)}) > 0)
      throw BusinessError(std::string(texts::kDuplicatedAssetCode));
  }
  if (followsMovements(field) && !edit.inserting)
    throw UsageError(field + " of a stored asset changes through a movement");
  if (auto c = choiceFields().find(field); c != choiceFields().end())
    setup::requireChoice(field, v, c->second, true);
  if (field == "START_REV_DEP" && v != texts::kNoRevaluationStart &&
      v.substr(0, 4) < session_.year())
    throw BusinessError(std::string(texts::kRevaluePeriod));
  if (field == "CA_INITIAL_PERCENT" && trimmedField(a, "CA_METHOD") == "F" &&
      !value.toMoney().isZero())
    throw UsageError("CA_INITIAL_PERCENT is not used with the Full Amount method");
  // Numbers and codes are kept without the blanks around them.
  const bool code = field == "ASSET_NO" || field == "GROUP_CODE" || codedFields().count(field) > 0;
  const db::Value taken = code ? db::Value(v) : value;
  {
    // What the field can hold by itself is refused as it is keyed; what it is measured
    // against other fields waits for the save, when they are all keyed.
    db::Record probe = a;
    probe.set(db::FieldName::runtime(field), taken);
    if (auto refusal = limitRefusal(probe, field, false)) throw BusinessError(*refusal);
  }
  checkCodedField(field, v);
  a.set(db::FieldName::runtime(field), taken);

  // What the value sets off.
  if (field == "GROUP_CODE") {
    if (!v.empty()) applyGroup(edit, v);
  } else if (field == "CATEGORY") {
    applyCategory(edit);
  } else if (field == "STD_METHOD") {
    if (v == "SLN" && edit.inserting) {
      prompter_.message(texts::kNewAssetMethod, MessageKind::Warning);
      a.set("STD_METHOD", "SLY");
    }
  } else if (field == "PURCHASE_DATE") {
    if (edit.inserting) startFromPurchaseDate(edit);
  } else if (field == "STD_REVALUE_DATE") {
    if (!a.isNull("STD_REVALUE_DATE"))
      a.set("START_REV_DEP", startPeriod(a.date("STD_REVALUE_DATE"), "DEF_REV_PERIOD_OPT"));
  } else if (field == "CA_MAX_AMT") {
    if (a.money("CA_MAX_AMT") > a.money("PURCHASE_COST")) {
      prompter_.message(texts::kMaxAmount, MessageKind::Warning);
      a.set("CA_MAX_AMT", a.money("PURCHASE_COST"));
    }
  } else if (field == "CA_METHOD") {
    if (v == "F") a.set("CA_INITIAL_PERCENT", Money());
  } else if (field == "ALT_CURR") {
    fetchExchangeRate(edit);
  } else if (field == "LOCATION") {
    // A new asset whose number already has movement rows: the last row follows.
    const AssetKey key = AssetKey::of(a);
    auto last =
        store().first(db::Read{"TRANSFER", keyOf(key, "ASSETS_CODE"), {"LOCATION_COUNT DESC"}});
    if (last && last->str("CURR_LOC_CODE") != v) {
      db::Transaction tx(store());
      last->set("CURR_LOC_CODE", v);
      last->set("REMARK1", v + "*");
      store().update(*last);
      tx.commit();
    }
  }
  if ((field == "START_DEPR" || field == "PURCHASE_COST" || field == "INSTALL_COST") &&
      trimmedField(a, "STD_METHOD") != "SLN")
    edit.recalculate = true;
}

void AssetRegister::checkCode(std::string_view category, std::string_view code) {
  const bool exists = category == "GL" ? setup::glCodeExists(store(), code)
                                       : setup::codeExists(store(), category, code);
  if (exists) return;
  // A code not in the list is added to it, by users who may write codes.
  security::checkRight(session_, texts::kCodeRightMenu, security::kWrite, true,
                       texts::kCodeRightTitle);
  if (category == "GL")
    setup::GlAccounts(session_).add({{"GLCODE", db::Value(std::string(code))}});
  else
    setup::CodeList(session_, category).add(code, "");
}

void AssetRegister::applyGroup(AssetEdit& edit, const std::string& group) {
  db::Record& a = edit.row;
  auto row = store().seek("GRPCODE", "PRIMARY", {db::Value(group)});
  if (!row) {
    // A group that is not in the list is made first, as the group code screen does.
    setup::GroupCodes(session_).add({{"GROUP_CODE", db::Value(group)}});
    row = store().seek("GRPCODE", "PRIMARY", {db::Value(group)});
  }
  if (row && prompter_.confirm(texts::kUpdateGroupQuestion, MessageKind::Information)) {
    for (const db::FieldName f :
         db::FieldNames{"GROUP_CODE", "CATEGORY", "LOCATION", "DEPT", "COST_CTR", "GL_ACCT"})
      a.set(f, row->str(f));
    if (auto catdef = store().first(
            db::Read{"CATDEF", {db::eq("CATEGORY_CODE", a.str("CATEGORY"))}, {"SERIAL_NO"}})) {
      a.set("STD_METHOD", catdef->str("DEP_METHOD"));
      a.set("DEP_FACTOR", std::trunc(catdef->dbl("DEP_FACTOR")));
      a.set("STD_ISPRORATE_FULL", catdef->str("DEP_BY"));
    }
  }
  applyAllowanceDefaults(a);
}

void AssetRegister::applyCategory(AssetEdit& edit) {
  db::Record& a = edit.row;
  // The category's depreciation and allowance defaults, read together.
  std::vector<std::vector<db::Record>> found = store().readAll(
      {db::Read{"CATDEF", {db::eq("CATEGORY_CODE", a.str("CATEGORY"))}, {"SERIAL_NO"}, 1},
       categoryDefaults(a)});
  const std::optional<db::Record> catdef = db::firstOf(std::move(found[0]));
  const std::optional<db::Record> capdef = db::firstOf(std::move(found[1]));
  if (!catdef && !capdef) return;
  if (!prompter_.confirm(texts::kUpdateCategoryQuestion, MessageKind::Information)) return;
  if (catdef) {
    a.set("STD_METHOD", catdef->str("DEP_METHOD"));
    a.set("DEP_FACTOR", std::trunc(catdef->dbl("DEP_FACTOR")));
    a.set("STD_ISPRORATE_FULL", catdef->str("DEP_BY"));
  }
  applyAllowanceDefaults(a, capdef);
}

void AssetRegister::applyAllowanceDefaults(db::Record& a) const {
  applyAllowanceDefaults(a, store().first(categoryDefaults(a)));
}

void AssetRegister::applyAllowanceDefaults(db::Record& a,
                                           const std::optional<db::Record>& capdef) const {
  if (capdef) {
    const Money maximum = capdef->money("DEF_MAX_AMT");
    a.set("CA_MAX_AMT", maximum.isZero() ? a.money("PURCHASE_COST") : maximum);
    const std::string method = trimmedField(*capdef, "INIT_CAP_ALLW_METHOD");
    a.set("CA_METHOD", method);
    a.set("CA_INITIAL_PERCENT", method == "F" ? Money() : capdef->money("INIT_CAPITAL_PERCENT"));
    a.set("CA_LIFERATE", capdef->str("CA_LIFERATE"));
    a.set("CA_FACTOR", capdef->money("CA_ALLW_FACTOR"));
    return;
  }
  const db::Record& fasys = session_.fasys();
  const std::string method = trimmedField(fasys, "CA_METHOD");
  a.set("CA_MAX_AMT", a.money("PURCHASE_COST"));
  a.set("CA_METHOD", method);
  a.set("CA_INITIAL_PERCENT", method == "F" ? Money() : fasys.money("CA_INITIAL_PERCENT"));
  // The company parameters keep the years/rate code in CA_FACTOR.
  a.set("CA_LIFERATE", trimmedField(fasys, "CA_FACTOR"));
  a.set("CA_FACTOR", fasys.money("CA_ALLW_FACTOR"));
}

void AssetRegister::copyFields(AssetEdit& edit, std::string_view fromAssetNo) const {
  if (!edit.inserting) throw UsageError("fields are copied into a new asset only");
  auto source = findByNumber(fromAssetNo);
  if (!source) throw BusinessError("Asset " + std::string(fromAssetNo) + " not found");
  db::Record& a = edit.row;
  const auto& fields = a.table().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& name = fields[i].name;
    // The new row keeps its own key and identity.
    if (name == "ASSET_NO" || name == "DISPOSE_DATE" || name == "DISPOSE_PERIOD" || name == "ID")
      continue;
    a[i] = (*source)[i];
  }
  // A copy of a disposed asset is a live asset, not a disposal.
  if (trimmedField(a, "ASSET_FLAG") == "D") {
    a.set("ASSET_FLAG", "A");
    a.set("DISPOSE_TYPE", std::string());
    a.set("DISP_DATE", db::Value());
    a.set("DISP_NBV", Money());
  }
}

std::optional<Money> AssetRegister::exchangeRate(std::string_view currency) const {
  auto row = store().first(exchangeRateRead(currency));
  if (!row) return std::nullopt;
  return row->money("AMOUNT");
}

db::Read AssetRegister::exchangeRateRead(std::string_view currency) const {
  return store().seekRead(
      "EX_RATE", "PRIMARY",
      {db::Value(std::string(currency)), db::Value(session_.year()), db::Value(session_.period())});
}

std::string AssetRegister::startPeriod(Date date, db::FieldName optionField) const {
  // A register serves one company for as long as it is open; its calendar is read once.
  if (!calendar_) calendar_ = periods::Calendar::load(store());
  return calendar_->startPeriodByOption(date, session_.fasys().str(optionField),
                                        session_.dateRangeMapping());
}

bool AssetRegister::fetchExchangeRate(AssetEdit& edit) {
  requireAssetWritable();
  const std::optional<Money> rate = exchangeRate(edit.row.str("ALT_CURR"));
  if (!rate) {
    prompter_.message(app::kNoAlternateRate, MessageKind::Information);
    return false;
  }
  edit.row.set("EXCHANGE_RATE", *rate);
  return true;
}

}  // namespace asset8::reg
