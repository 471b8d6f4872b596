/*
 * Keeps the captions of the asset register screen fields in MOD_FLD and carries a changed caption
 * into the report field dictionary (RTABLE) and the HEADER and QHEADER pickers. setCaption,
 * addField and editField each check the session's rights, then find or build the row and apply the
 * changes. Each then hands the row to post, which fills a blank caption from the default, checks
 * its length, writes the row and propagates it inside one transaction. Writing needs the view-only
 * flag not to be "T"; structural changes also need the service user. screenCaptions reads the
 * captions in force for one screen.
 */
#include "setup/captions.h"

#include "core/error.h"
#include "core/text.h"

namespace asset8::setup {

namespace {

// A caption can never be longer than the column that keeps it.
constexpr int kCaptionColumnWidth = 40;

// The two arrays are parallel: slot i pairs a number column with the description column of the
// same slot, and renameInPicker relies on that pairing for its three slots.
constexpr db::FieldName kNumberFields[] = {"No1", "No2", "No3"};
constexpr db::FieldName kDescriptionFields[] = {"Description1", "Description2", "Description3"};

// The first row of a picker (HEADER or QHEADER) that lists the entry gets the caption in
// each column that lists it.
void renameInPicker(db::Store& store, std::string_view table, std::int64_t entry,
                    std::string_view caption) {
  // Scans the picker in store order and stops at the first row that lists the entry in any slot,
  // so only that row is renamed.
  std::optional<db::Record> hit;
  store.each(db::Read{db::TableName::runtime(table)}, [&](const db::Record& r) {
    for (const db::FieldName f : kNumberFields)
      if (!r.isNull(f) && r.integer(f) == entry) {
        hit = r;
        return false;
      }
    return true;
  });
  if (!hit) return;
  // One row may list the entry in several slots; each matching slot is renamed, e.g. No1=5 and
  // No3=5 with entry 5 set both Description1 and Description3.
  for (size_t i = 0; i < 3; ++i)
    if (!hit->isNull(kNumberFields[i]) && hit->integer(kNumberFields[i]) == entry)
      hit->set(kDescriptionFields[i], std::string(caption));
  store.update(*hit);
}

}  // namespace

const std::vector<CaptionScreen>& captionScreens() {
  // Built once on first call; isCaptionScreen and addField compare against the form codes only,
  // never the captions.
  static const std::vector<CaptionScreen> screens = {
      {"QUICK ENTRY", "1QENTRY"},     {"ASSET DETAIL", "2ADET"},       {"ASSET CONVERT", "3CCONV"},
      {"ASSET REVALUATION", "4AREV"}, {"CAPITAL ALLOWANCE", "5CALLW"}, {"ASSET MOVEMENT", "6AMOVE"},
      {"ASSET MAINTAIN", "7AMAIN"},
  };
  return screens;
}

// Exact, case-sensitive match, so "1qentry" is not a caption screen.
bool isCaptionScreen(std::string_view form) {
  for (const auto& s : captionScreens())
    if (s.form == form) return true;
  return false;
}

// A row read later for the same component overwrites an earlier one. Only an exactly empty
// CUR_FIELDNAME falls back to the default here.
std::map<std::string, std::string> screenCaptions(db::Store& store, std::string_view form) {
  std::map<std::string, std::string> out;
  store.each(db::Read{"MOD_FLD", {db::eq("FORM", std::string(form))}, {"COMPONENT_NAME"}, {}},
             [&](const db::Record& r) {
               const std::string cur = r.str("CUR_FIELDNAME");
               out[r.str("COMPONENT_NAME")] = cur.empty() ? r.str("DEF_FIELDNAME") : cur;
               return true;
             });
  return out;
}

FieldCaptions::FieldCaptions(app::Session& session) : session_(session) {}

bool FieldCaptions::readOnly() const {
  return viewOnly(session_, ViewOnlyRule::WhenT);
}

bool FieldCaptions::structureEditable() const {
  return session_.isServiceUser() && !readOnly();
}

void FieldCaptions::requireWritable() const {
  requireNotViewOnly(session_, ViewOnlyRule::WhenT);
}

void FieldCaptions::requireStructureEditable() const {
  // The view-only refusal comes first, so a view-only service user gets that refusal rather than
  // the service-user one.
  requireWritable();
  if (!session_.isServiceUser())
    throw BusinessError("Only the service user can change the fields of a screen");
}

std::vector<db::Record> FieldCaptions::list(std::string_view form) const {
  return session_.store().read(
      db::Read{"MOD_FLD", {db::eq("FORM", std::string(form))}, {"FORM", "COMPONENT_NAME"}, {}});
}

db::Record FieldCaptions::locate(std::string_view form, std::string_view component) const {
  // Both FORM and COMPONENT_NAME must match. A missing row is refused as an invalid code.
  auto row = session_.store().first(db::Read{
      "MOD_FLD",
      {db::eq("FORM", std::string(form)), db::eq("COMPONENT_NAME", std::string(component))},
      {},
      1});
  if (!row) throw BusinessError(std::string(kInvalidCode));
  return std::move(*row);
}

int FieldCaptions::captionLimit(const db::Record& row) {
  // Zero, negative or over-wide widths fall back to the column width, e.g. WIDTH 25 gives 25,
  // while WIDTH 0 or 60 gives 40.
  const auto width = row.integer("WIDTH");
  if (width <= 0 || width > kCaptionColumnWidth) return kCaptionColumnWidth;
  return static_cast<int>(width);
}

void FieldCaptions::checkCaption(const db::Record& row, std::string_view caption) {
  const int limit = captionLimit(row);
  // Trailing blanks are not counted: with a limit of 10, "Asset No   " counts 8 and is accepted.
  if (characterCount(text::trimRight(caption)) > static_cast<size_t>(limit))
    throw BusinessError(maxLengthText(limit));
}

void FieldCaptions::post(db::Record& row, bool inserting) {
  // An empty caption would blank the field on the screen and in the reports.
  if (text::trim(row.str("CUR_FIELDNAME")).empty())
    row.set("CUR_FIELDNAME", row.str("DEF_FIELDNAME"));
  // Checked again after the default is put in, and for addField and editField, which do not check
  // beforehand.
  checkCaption(row, row.str("CUR_FIELDNAME"));
  db::Store& store = session_.store();
  // The row and its propagation commit together; an exception before commit leaves the transaction
  // uncommitted.
  db::Transaction tx(store);
  try {
    if (inserting)
      store.insert(row);
    else
      store.update(row);
    propagate(row);
    tx.commit();
  } catch (const KeyViolation&) {
    throw BusinessError(std::string(kDuplicateCodeValue));
  }
}

void FieldCaptions::propagate(const db::Record& row) {
  db::Store& store = session_.store();
  const std::string form = text::trim(row.str("FORM"));
  const std::string component = text::trim(row.str("COMPONENT_NAME"));
  const std::string caption = row.str("CUR_FIELDNAME");
  std::optional<db::Record> entry;
  // RTABLE is scanned in NO order and the first entry whose trimmed FORM and COMPONENT_NAME match
  // wins. With no entry, the caption lives only in MOD_FLD.
  store.each(db::Read{"RTABLE", {}, {"NO"}, {}}, [&](const db::Record& r) {
    if (text::trim(r.str("FORM")) == form && text::trim(r.str("COMPONENT_NAME")) == component) {
      entry = r;
      return false;
    }
    return true;
  });
  if (!entry) return;
  entry->set("HEADING", caption);
  store.update(*entry);
  // The entry's NO is the number the pickers list in their No columns.
  const std::int64_t no = entry->integer("NO");
  renameInPicker(store, "HEADER", no, caption);
  renameInPicker(store, "QHEADER", no, caption);
}

db::Record FieldCaptions::setCaption(std::string_view form, std::string_view component,
                                     std::string_view caption) {
  requireWritable();
  db::Record row = locate(form, component);
  // The caption is checked before it is stored right-trimmed; post checks it once more.
  checkCaption(row, caption);
  row.set("CUR_FIELDNAME", text::trimRight(caption));
  post(row, false);
  return row;
}

db::Record FieldCaptions::addField(std::string_view form, const Changes& changes) {
  requireStructureEditable();
  // The form is checked here and again after the changes, since the changes may set FORM
  // themselves.
  if (!isCaptionScreen(form)) throw BusinessError(std::string(kInvalidCode));
  db::Record row = session_.store().newRecord("MOD_FLD");
  row.set("FORM", std::string(form));
  for (const auto& [name, value] : changes) {
    // An unknown field name is a usage error. The definition's own spelling of the name is used to
    // set the value.
    const db::FieldDef* f = row.table().field(name);
    if (!f) throw UsageError("MOD_FLD has no field " + name);
    row.set(db::FieldName::runtime(f->name), fieldValue(*f, value));
  }
  // Refused when the changes moved the row to a screen outside the list or left COMPONENT_NAME
  // empty.
  if (!isCaptionScreen(row.str("FORM")) || row.str("COMPONENT_NAME").empty())
    throw BusinessError(std::string(kInvalidCode));
  post(row, true);
  return row;
}

db::Record FieldCaptions::editField(std::string_view form, std::string_view component,
                                    const Changes& changes) {
  requireWritable();
  db::Record row = locate(form, component);
  for (const auto& [name, value] : changes) {
    const db::FieldDef* f = row.table().field(name);
    if (!f) throw UsageError("MOD_FLD has no field " + name);
    // Changing any field other than CUR_FIELDNAME (name matched without regard to case) needs the
    // service user, but only when the value really changes. For example, sending WIDTH 30 to a row
    // whose WIDTH is already 30 passes for any writable user.
    if (!text::iequals(f->name, "CUR_FIELDNAME") &&
        !(row.get(db::FieldName::runtime(f->name)) == fieldValue(*f, value)))
      requireStructureEditable();
    row.set(db::FieldName::runtime(f->name), fieldValue(*f, value));
  }
  if (!isCaptionScreen(row.str("FORM")) || row.str("COMPONENT_NAME").empty())
    throw BusinessError(std::string(kInvalidCode));
  post(row, false);
  return row;
}

}  // namespace asset8::setup
