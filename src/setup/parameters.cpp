/*
 * Serves the company parameter screen over the working year's FASYS row. A static table lists each
 * field with its caption and whether the screen may change it. save looks up each posted field
 * there and writes the values into the row read fresh from the store. It then checks only the
 * values that differ from the stored ones and posts the row in one transaction, after which the
 * session reads FASYS again. close runs when the screen shuts and sets to 1 every exchange rate of
 * the standard currency.
 */
#include "setup/parameters.h"

#include <algorithm>

#include "core/error.h"
#include "core/text.h"
#include "security/rights.h"

namespace asset8::setup {

namespace {

// Holds for an empty string too, since all_of over no characters is true; START_USE tests
// emptiness separately before calling it. "1234" passes, "12a4" fails.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const std::vector<ParameterField>& parameterFields() {
  // A function-local static built on the first call and returned by reference, so the pointers
  // findParameterField hands out stay valid for the program's life. Entries without a third member
  // take editable = true, and entries with {} as caption are unlabelled.
  static const std::vector<ParameterField> fields = {
      {"YEAR", {}, false},
      {"CO_REG", "Co Registration No"},
      {"MASTER", {}, false},
      {"START_USE", "Start data Entry Year"},
      {"COMPANY", "Company"},
      {"CADDR1", "Address"},
      {"CADDR2", "Address"},
      {"CADDR3", "Address"},
      {"CPOSTAL_CODE", "Postal"},
      {"TEL_NO", "Tel No"},
      {"E-MAIL", "E-mail A/c"},
      {"FAX", "Fax No"},
      {"DEFAULT_DEPR", "Default depreciation Method"},
      {"DEF_DEPR_PERIOD_OPT", "Default start depreciation period"},
      {"DEF_REV_PERIOD_OPT", "Default. Rev. start dep. period"},
      {"DEP_FACTOR", "Year"},
      {"RESIDUAL_BY", "By"},
      {"RESIDUAL", "Residual"},
      {"DATE_FORMAT", "Date Format"},
      {"STD_ISPRORATE_FULL", {}},
      {"STD_CURRENCY", "Standard Currency display"},
      {"STD_CURR_DEC_NO", "Decimal"},
      {"ALT_CURRENCY", "Atl. Currency display"},
      {"ALT_CURR_DEC_NO", "Decimal"},
      {"CURR_EXG_RATE", "Exchange Rate"},
      {"CA_METHOD", "Capital Allowance Computation Method"},
      {"CA_LIFERATE", {}},
      {"CA_INITIAL_PERCENT", "Percent"},
      {"CA_FACTOR", "Method"},
      {"CA_ALLW_FACTOR", "Years"},
      {"IS_MTH_DEP_LOCK", "Monthly Depreciation entry automatic lock", false},
      {"IS_13_PERIOD", "Use 13 Financial Periods", false},
      {"LOCKMTH", {}, false},
      {"RESIDUE_LAST", "Residue#"},
  };
  return fields;
}

// Linear, case-insensitive search by field name that returns the first match; nullptr means the
// name is not listed, which save turns into a UsageError.
const ParameterField* findParameterField(std::string_view field) {
  for (const auto& f : parameterFields())
    if (text::iequals(f.field, field)) return &f;
  return nullptr;
}

CompanyParameters::CompanyParameters(app::Session& session) : session_(session) {}

std::string CompanyParameters::title() const {
  return std::string(kCompanyParameterCaption) + std::string(kForYear) + session_.year();
}

bool CompanyParameters::saveVisible() const {
  return !viewOnly(session_, ViewOnlyRule::UnlessN);
}

bool CompanyParameters::readOnly() const {
  // Short-circuits, so the write right is asked for only when saving is shown at all.
  return !saveVisible() ||
         !security::checkRight(session_, kParameterWriteRight.menu, security::kWrite);
}

db::Record CompanyParameters::row() const {
  // Primary-key seek on the working year; an empty result means the year has no parameter row.
  auto r = session_.store().seek("FASYS", "PRIMARY", {db::Value(session_.year())});
  if (!r) throw BusinessError(std::string(app::kDatabaseYearNotDefined));
  return std::move(*r);
}

std::string_view CompanyParameters::factorLabel(std::string_view method) {
  if (method == "SLP") return "(in %)";
  if (method == "SLM") return "Mth.";
  return "Year";
}

std::string_view CompanyParameters::allowanceLabel(std::string_view code) {
  return code == "R" ? "Percents" : "Years";
}

bool CompanyParameters::initialPercentEnabled(std::string_view caMethod) {
  return caMethod != "F";
}

void CompanyParameters::validate(const db::Record& before, const db::Record& row,
                                 const Changes& changes) const {
  db::Store& store = session_.store();
  for (const auto& change : changes) {
    // save has already refused names the FASYS table lacks, so this lookup finds a field for every
    // change.
    const std::string field = row.table().field(change.first)->name;
    const std::string v = row.str(db::FieldName::runtime(field));
    // The screen posts every box; a value that was already stored is not the user's
    // doing and must not stop the save (a company made before its currency was a code
    // still saves its profile unchanged).
    if (before.get(db::FieldName::runtime(field)) == row.get(db::FieldName::runtime(field)))
      continue;
    // Only fields with a fixed set of codes, a CUR code or a year format are checked; any other
    // changed field, such as an address or a caption text, passes unchecked.
    if (field == "DATE_FORMAT") {
      requireChoice(field, v, {"DD/MM/YYYY", "MM/DD/YYYY"});
    } else if (field == "DEFAULT_DEPR") {
      requireChoice(field, v, {"SLY", "SLP", "SLM"});
    } else if (field == "RESIDUAL_BY") {
      requireChoice(field, v, {"1", "2"});
    } else if (field == "STD_ISPRORATE_FULL") {
      requireChoice(field, v, {"F", "P"});
    } else if (field == "DEF_DEPR_PERIOD_OPT" || field == "DEF_REV_PERIOD_OPT") {
      requireChoice(field, v, {"1", "2", "3"});
    } else if (field == "RESIDUE_LAST") {
      requireChoice(field, v, {"Y", "N"});
    } else if (field == "CA_METHOD") {
      requireChoice(field, v, {"F", "L"});
    } else if (field == "CA_FACTOR" || field == "CA_LIFERATE") {
      // CA_FACTOR and CA_LIFERATE share the L/R choice; the extra argument is true only for
      // CA_LIFERATE.
      requireChoice(field, v, {"L", "R"}, field == "CA_LIFERATE");
    } else if (field == "STD_CURRENCY" || field == "ALT_CURRENCY") {
      // The boxes list the CUR codes; the standard one may stay empty until closing.
      if (!v.empty() && !codeExists(store, "CUR", v))
        throw BusinessError(std::string(kInvalidCode));
    } else if (field == "START_USE") {
      // An empty START_USE is allowed; otherwise it must be exactly four digits, so "123" and
      // "12a4" are both refused.
      if (!v.empty() && (v.size() != 4 || !allDigits(v)))
        throw BusinessError("START_USE must be a year YYYY");
    }
  }
}

db::Record CompanyParameters::save(const Changes& changes) {
  // Both refusals come before the row is read, so a refused user causes no read or write.
  requireNotViewOnly(session_, ViewOnlyRule::UnlessN);
  security::checkRight(session_, kParameterWriteRight.menu, security::kWrite, true,
                       kParameterWriteRight.caption);
  db::Record r = row();
  // A copy taken before any change is applied; validate compares against it to skip values the
  // user left as stored.
  const db::Record before = r;
  for (const auto& [name, value] : changes) {
    const ParameterField* pf = findParameterField(name);
    const db::FieldDef* f = r.table().field(name);
    if (!pf || !f) throw UsageError("FASYS has no field " + name);
    // This check comes before validate's skip of unchanged values, so YEAR, MASTER, LOCKMTH and
    // the two flags are refused even when the posted value equals the stored one.
    if (!pf->editable) throw BusinessError(std::string(pf->field) + " cannot be changed here");
    // The field is set under the table's own name from its definition, and fieldValue converts the
    // posted text to that field's type.
    r.set(db::FieldName::runtime(f->name), fieldValue(*f, value));
  }
  // Runs after every change has been applied and before the transaction opens, so a refused value
  // throws with nothing written.
  validate(before, r, changes);
  db::Store& store = session_.store();
  db::Transaction tx(store);
  try {
    store.update(r);
    tx.commit();
  } catch (const KeyViolation&) {
    throw BusinessError(std::string(kDuplicateCodeValue));
  }
  // Runs only after a successful commit, so the session's copy of the parameters follows the
  // stored row.
  session_.refreshFasys();
  return r;
}

std::int64_t CompanyParameters::close() {
  if (readOnly()) return 0;
  db::Store& store = session_.store();
  try {
    // No CUR codes means there is no currency to check, so close returns 0; a StoreError from the
    // count is treated the same way.
    if (store.count("CODE", {db::eq("CATEGORY", std::string("CUR"))}) == 0) return 0;
  } catch (const StoreError&) {
    // Without the currency codes the checks cannot be made; the screen must still close.
    return 0;
  }
  // Read again from the store, so a standard currency saved earlier on this screen is seen.
  const std::string standard = row().str("STD_CURRENCY");
  if (standard.empty()) throw BusinessError(std::string(kSelectStdCurrency));
  // No year or period condition applies: every EX_RATE row of that currency is read, so three rows
  // are all set to 1 and close returns 3.
  auto rates = store.read(db::Read{"EX_RATE", {db::eq("CURRENCY_CODE", standard)}, {}, {}});
  db::Transaction tx(store);
  for (auto& r : rates) {
    // Money::kScale units make one whole unit, so the stored rate is 1.
    r.set("AMOUNT", Money::fromUnits(Money::kScale));
    store.update(r);
  }
  tx.commit();
  return static_cast<std::int64_t>(rates.size());
}

}  // namespace asset8::setup
