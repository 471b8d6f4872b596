/*
 * Turns screen and import input into stored field values, and runs the shared add, edit and delete
 * flow of reference tables that are kept by one key. Typed "FIELD=VALUE" assignments become
 * Changes through parseAssignments. KeyedTable::apply then passes each change through fieldValue,
 * which trims text fields and re-reads every other value as text by the field's type, so a number
 * and a string meet the same rules. add and edit check writability, apply the changes, let the
 * subclass validate, then post in one transaction. remove asks the gesture's question, and
 * removeRow then repeats the checks and deletes.
 */
#include "setup/common.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/error.h"
#include "core/money.h"
#include "core/text.h"
#include "security/audit.h"
#include "security/rights.h"

namespace asset8::setup {

namespace {

// The message holds the field name, the text exactly as given (untrimmed) and what was expected,
// for example RATE=abc: expected a number.
UsageError badValue(const db::FieldDef& field, const std::string& text, std::string_view expected) {
  return UsageError(field.name + "=" + text + ": expected " + std::string(expected));
}

// Both the text path and the typed-Money path of fieldValue use this, so an amount out of range is
// refused with the same words either way.
std::string amountExpected() {
  return "an amount with up to four decimals, from " + Money::rangeText();
}

// The shortest text that reads back as the same double: 0.1 is "0.1", not
// "0.10000000000000001", so that a number handed over as a double is judged by the
// digits it was written with.
std::string numberText(double d) {
  char buf[64];
  // Tries 15, 16 and then 17 significant digits, stopping at the first one that strtod reads back
  // as exactly d; for 0.1, 15 digits already give "0.1". If no attempt matches, buf keeps the
  // 17-digit text.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

// A blank or all-space text becomes a null Value for every type, which is how an empty assignment
// empties a field.
db::Value readText(const db::FieldDef& field, const std::string& given) {
  const std::string t = text::trim(given);
  if (t.empty()) return db::Value();
  switch (field.type) {
    case db::FieldType::Money: {
      auto m = Money::parse(t);
      if (!m) throw badValue(field, given, amountExpected());
      return db::Value(*m);
    }
    case db::FieldType::Double: {
      // strtod sets errno on a range error but never clears it, so a value left over from earlier
      // would refuse a good number.
      errno = 0;
      char* end = nullptr;
      const double d = std::strtod(t.c_str(), &end);
      // strtod also reads "inf", "nan" and hexadecimal; none of them is a factor, a
      // quantity or a rate.
      const bool plain = t.find_first_of("xXnNiI") == std::string::npos;
      // end must reach the end of the trimmed text, so "1.5x" or "1 2" is refused outright rather
      // than read up to the first bad character.
      if (errno != 0 || end != t.c_str() + t.size() || !plain || !std::isfinite(d))
        throw badValue(field, given, "a number");
      return db::Value(d);
    }
    case db::FieldType::Integer:
    case db::FieldType::Short:
    case db::FieldType::AutoInc: {
      errno = 0;
      char* end = nullptr;
      // The base is fixed at 10, and the text must be used up. A double 2.5 arrives here as "2.5",
      // stops at the point and is refused, so no fraction is ever cut off silently.
      const long long v = std::strtoll(t.c_str(), &end, 10);
      if (errno != 0 || end != t.c_str() + t.size()) throw badValue(field, given, "a whole number");
      return db::Value(static_cast<std::int64_t>(v));
    }
    case db::FieldType::Date:
    case db::FieldType::DateTime: {
      auto d = Date::parseIso(t);
      if (!d) throw badValue(field, given, "a date YYYY-MM-DD");
      return db::Value(*d);
    }
    case db::FieldType::Logical:
      // Only a single T or F counts, in either case; "true", "1" or "Y" are refused.
      if (t == "T" || t == "t") return db::Value(true);
      if (t == "F" || t == "f") return db::Value(false);
      throw badValue(field, given, "T or F");
    case db::FieldType::Blob:
      // Binary data for a Blob field never reaches readText: fieldValue returns it unchanged
      // through its default case. A blank text still empties a Blob field, because of the check
      // above.
      throw badValue(field, given, "no value (a picture cannot be given as text)");
    case db::FieldType::Char:
    case db::FieldType::Memo:
      break;
  }
  // Char and Memo keep the given text untrimmed.
  return db::Value(given);
}

}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts as
// one character. The bytes are not checked for being valid UTF-8.
size_t characterCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string maxLengthText(int width) {
  return "Max. length of field is " + std::to_string(width) + " characters !";
}

// Splits each assignment at its first '=', so the value may itself contain '=': "NAME=a=b" sets
// NAME to "a=b". The value part is kept untrimmed as text, and the change is stored under the
// schema's spelling of the name (f->name), not the spelling that was typed.
Changes parseAssignments(const db::TableDef& table, const std::vector<std::string>& assignments) {
  Changes out;
  for (const auto& a : assignments) {
    const auto eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError(a + ": expected FIELD=VALUE");
    const std::string name = text::trim(a.substr(0, eq));
    const db::FieldDef* f = table.field(name);
    if (!f) throw UsageError(a + ": " + table.name + " has no field " + name);
    out.emplace_back(f->name, db::Value(a.substr(eq + 1)));
  }
  return out;
}

db::Value fieldValue(const db::FieldDef& field, const db::Value& given) {
  // A null value passes through unchanged for every field type.
  if (given.isNull()) return given;
  // Binary data is a value only of a picture or a template.
  if (given.is<db::Blob>() && field.type != db::FieldType::Blob)
    throw badValue(field, "(binary data)", "a value, not binary data");
  // Any kind of value becomes text here through toString, so a number given for a Char field is
  // stored as its text.
  if (field.type == db::FieldType::Char || field.type == db::FieldType::Memo) {
    // Blanks at the end are never kept; a text that still does not fit is refused.
    std::string s = text::trimRight(given.toString());
    // Only Char fields with a positive width are measured, and they are measured in characters,
    // not bytes; Memo is never refused. With width 4, "ABCDE  " trims to five characters and is
    // refused, while "ABCD  " fits.
    if (field.type == db::FieldType::Char && field.width > 0 &&
        characterCount(s) > static_cast<size_t>(field.width))
      throw BusinessError(maxLengthText(field.width));
    return db::Value(std::move(s));
  }
  if (given.is<std::string>()) return readText(field, given.toString());
  // A number handed over as such (a typed column of an imported table) is read by the
  // same rules as its text: no infinities, no amounts out of range, no fraction in a
  // whole number, no day count for a date.
  if (given.is<double>()) return readText(field, numberText(given.toDouble()));
  // Integers are re-read as text for every type but Logical. So 5 given for a Date field is
  // refused instead of becoming a day count, and 5 given for a Money field goes through
  // Money::parse. A Logical field takes the integer through toBool below.
  if (given.is<std::int64_t>() && field.type != db::FieldType::Logical)
    return readText(field, given.toString());
  // Only values that are not text, not a double and not a non-Logical integer reach this switch,
  // and each is converted to the field's type.
  switch (field.type) {
    case db::FieldType::Money:
      // A value already held as Money is still refused outside Money's range, with the same text
      // as a parsed amount.
      if (!given.toMoney().inRange()) throw badValue(field, given.toString(), amountExpected());
      return db::Value(given.toMoney());
    case db::FieldType::Double:
      return db::Value(given.toDouble());
    case db::FieldType::Integer:
    case db::FieldType::Short:
    case db::FieldType::AutoInc:
      return db::Value(given.toInt());
    case db::FieldType::Date:
    case db::FieldType::DateTime:
      return db::Value(given.toDate());
    case db::FieldType::Logical:
      return db::Value(given.toBool());
    default:
      return given;
  }
}

// Matching is exact, so case and blanks count. An empty value passes when emptyAllowed is set, or
// when "" is itself one of the choices.
void requireChoice(std::string_view field, std::string_view value,
                   const std::vector<std::string_view>& choices, bool emptyAllowed) {
  if (value.empty() && emptyAllowed) return;
  for (auto c : choices)
    if (value == c) return;
  std::string list;
  // The choices are joined with ", " in their given order, for example "must be one of A, B".
  for (auto c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
  throw BusinessError(std::string(field) + " must be one of " + list);
}

bool codeExists(db::Store& store, std::string_view category, std::string_view code) {
  // A found row is enough, so a code whose DESC is empty still exists.
  return codeDescription(store, category, code).has_value();
}

std::optional<std::string> codeDescription(db::Store& store, std::string_view category,
                                           std::string_view code) {
  // An empty code never matches, and the table is not read at all.
  if (code.empty()) return std::nullopt;
  auto row = store.first(
      db::Read{"CODE",
               {db::eq("CATEGORY", std::string(category)), db::eq("CODE", std::string(code))},
               {},
               1});
  if (!row) return std::nullopt;
  return row->str("DESC");
}

bool glCodeExists(db::Store& store, std::string_view glCode) {
  if (glCode.empty()) return false;
  // An empty GL code is false without a query; otherwise any GLCODE row with that key makes it
  // true.
  return store.count("GLCODE", {db::eq("GLCODE", std::string(glCode))}) > 0;
}

bool viewOnly(const app::Session& session, ViewOnlyRule rule) {
  const std::string& flag = session.user().viewData;
  // Under UnlessN, every flag other than exactly "N", an empty flag included, makes the user
  // view-only. Under WhenT, only exactly "T" does, so an empty or unknown flag leaves the screen
  // writable.
  return rule == ViewOnlyRule::UnlessN ? flag != "N" : flag == "T";
}

void requireNotViewOnly(const app::Session& session, ViewOnlyRule rule) {
  if (viewOnly(session, rule)) throw BusinessError(std::string(app::kViewDataOnly));
}

void logOpening(app::Session& session, std::string_view component) {
  // The first control-centre entry with the component's name decides the outcome, and an unknown
  // component logs nothing.
  for (const auto& c : app::controlCentreControls())
    if (c.name == component) {
      if (!c.logOperation.empty()) security::logOperation(session, c.logOperation);
      return;
    }
}

KeyedTable::KeyedTable(app::Session& session, Definition definition)
    : session_(session), def_(std::move(definition)) {}

bool KeyedTable::readOnly() const {
  // Here checkRight only answers, and its answer decides read-only. requireWritable calls it with
  // true and the caption so that the refusal is raised.
  if (viewOnly(session_, def_.viewOnly)) return true;
  if (!def_.writeRight.menu.empty() &&
      !security::checkRight(session_, def_.writeRight.menu, security::kWrite))
    return true;
  return false;
}

void KeyedTable::requireWritable() const {
  // The view-only refusal comes first, then the write right. add, edit, remove and removeRow each
  // start with this check.
  requireNotViewOnly(session_, def_.viewOnly);
  if (!def_.writeRight.menu.empty())
    security::checkRight(session_, def_.writeRight.menu, security::kWrite, true,
                         def_.writeRight.caption);
}

std::vector<db::Record> KeyedTable::list() const {
  // Returns the rows in the subclass's scope, sorted by the definition's order, with no row limit.
  return store().read(db::Read{def_.table, scope(), def_.order, {}});
}

std::optional<db::Record> KeyedTable::find(std::string_view key) const {
  auto where = scope();
  where.push_back(db::eq(def_.keyField, std::string(key)));
  return store().first(db::Read{def_.table, std::move(where), def_.order, 1});
}

db::Record KeyedTable::locate(std::string_view key) const {
  auto row = find(key);
  if (!row) throw BusinessError(std::string(kInvalidCode));
  return std::move(*row);
}

void KeyedTable::apply(db::Record& row, const Changes& changes, bool inserting) const {
  // The key is recorded before the changes so that an edit which alters it can be caught
  // afterwards.
  const std::string keyBefore = row.str(def_.keyField);
  for (const auto& [name, value] : changes) {
    const db::FieldDef* f = row.table().field(name);
    // Changes can be built without parseAssignments, so an unknown name is refused here as well.
    if (!f) throw UsageError(std::string(def_.table) + " has no field " + name);
    // The changes are applied in order, and a refusal stops the loop with earlier fields already
    // set on this local copy only; nothing has been posted yet.
    row.set(db::FieldName::runtime(f->name), fieldValue(*f, value));
  }
  // The key is typed only while a row is new; an edit keeps the row's key.
  if (!inserting && row.str(def_.keyField) != keyBefore)
    throw BusinessError(std::string(def_.keyField) + " cannot be changed");
}

db::Record KeyedTable::add(const Changes& changes) {
  requireWritable();
  db::Record row = store().newRecord(def_.table);
  // prepareNew runs before the changes, so the user's values override anything it sets.
  prepareNew(row);
  apply(row, changes, true);
  const std::string key = row.str(def_.keyField);
  // A key that is missing or blank after reading is refused before the duplicate lookup.
  if (key.empty()) throw BusinessError(std::string(kInvalidCode));
  // The lookup goes through find, so it only sees rows inside the scope. A key violation raised by
  // the insert below is also turned into the duplicate text.
  if (find(key)) throw BusinessError(duplicateText(key));
  // validate can rely on a non-empty key that is not already present in the scope.
  validate(row, true);
  db::Transaction tx(store());
  try {
    store().insert(row);
    // commit is reached only when the insert succeeds; on KeyViolation the transaction is left
    // without a commit.
    tx.commit();
  } catch (const KeyViolation&) {
    throw BusinessError(std::string(kDuplicateCodeValue));
  }
  return row;
}

db::Record KeyedTable::edit(std::string_view key, const Changes& changes) {
  requireWritable();
  // An unknown key is refused before any change is applied, and apply then refuses any change to
  // the key itself.
  db::Record row = locate(key);
  apply(row, changes, false);
  validate(row, false);
  db::Transaction tx(store());
  try {
    store().update(row);
    tx.commit();
  } catch (const KeyViolation&) {
    throw BusinessError(std::string(kDuplicateCodeValue));
  }
  return row;
}

bool KeyedTable::remove(std::string_view key, Prompter& prompter, DeleteGesture gesture) {
  requireWritable();
  const db::Record row = locate(key);
  // beforeQuestion runs first, so the user is not asked about a row that would be refused. A No
  // answer returns false with nothing changed.
  beforeQuestion(row, gesture);
  const std::string_view question =
      gesture == DeleteGesture::Key ? def_.keyDeleteQuestion : def_.mouseDeleteQuestion;
  if (!question.empty() && !prompter.confirm(question, MessageKind::Warning)) return false;
  // removeRow repeats the write check and reads the row again after the question.
  removeRow(key);
  return true;
}

// Can be called without any question. The order is: write check, lookup, delete right,
// beforeDelete, then the delete in one transaction.
void KeyedTable::removeRow(std::string_view key) {
  requireWritable();
  const db::Record row = locate(key);
  if (!def_.deleteRight.menu.empty())
    security::checkRight(session_, def_.deleteRight.menu, security::kDelete, true,
                         def_.deleteRight.caption);
  beforeDelete(row);
  db::Transaction tx(store());
  store().remove(row);
  tx.commit();
}

}  // namespace asset8::setup
