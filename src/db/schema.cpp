/*
 * Turns the schema text into TableDefs kept in a Schema and answers lookups of tables, fields and
 * tags. Schema::parse reads the text line by line: a TABLE line closes the table being built
 * through finish(), then field lines and then TAG lines fill the new one. finish() checks the
 * table and hands it to Schema::add, which indexes its field names and stores it under its
 * canonical name. TableDef::fieldIndex uses the maps that index() builds, and falls back to a scan
 * until index() has run. companySchema and catalogueSchema parse their built-in text once, on
 * first use.
 */
#include "db/schema.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "core/error.h"
#include "core/text.h"

namespace asset8::db {

namespace data {
// The text of data/schema/*.schema, compiled into the library.
extern const std::string_view kCompanySchema;
extern const std::string_view kCatalogueSchema;
}  // namespace data

namespace {

// parseType and fieldTypeName both walk this list. Parsing matches names in any case, and
// fieldTypeName gives "?" for a type that is missing here.
constexpr std::array<std::pair<FieldType, std::string_view>, 11> kTypeNames{{
    {FieldType::Char, "Char"},
    {FieldType::Memo, "Memo"},
    {FieldType::Date, "Date"},
    {FieldType::DateTime, "DateTime"},
    {FieldType::Money, "Money"},
    {FieldType::Double, "Double"},
    {FieldType::Integer, "Integer"},
    {FieldType::Short, "Short"},
    {FieldType::AutoInc, "AutoInc"},
    {FieldType::Logical, "Logical"},
    {FieldType::Blob, "Blob"},
}};

// '\n' is not listed because parse splits the text at newlines before any line reaches words().
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

[[noreturn]] void fail(size_t line, const std::string& message) {
  throw StoreError("schema line " + std::to_string(line) + ": " + message);
}

// Splits a line into words at blanks; a word in double quotes may hold blanks (tag names
// such as "ASSET TRANSFER").
std::vector<std::string> words(std::string_view s, size_t line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    if (isBlank(s[i])) {
      ++i;
      continue;
    }
    // A quote opens a name only at the start of a word, so a quote inside an unquoted word stays
    // part of it. For example, `TAG "ASSET TRANSFER" UNIQUE X` gives four words, with ASSET
    // TRANSFER as one of them.
    if (s[i] == '"') {
      const size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) fail(line, "unterminated quoted name");
      if (end + 1 < s.size() && !isBlank(s[end + 1]))
        fail(line, "blank expected after quoted name");
      if (end == i + 1) fail(line, "empty quoted name");
      out.emplace_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < s.size() && !isBlank(s[end])) ++end;
    out.emplace_back(s.substr(i, end - i));
    i = end;
  }
  return out;
}

bool parseType(std::string_view name, FieldType& type) {
  for (const auto& [t, n] : kTypeNames) {
    if (text::iequals(n, name)) {
      type = t;
      return true;
    }
  }
  return false;
}

// Takes "UPPER(NAME)" as field NAME with upper set. "UPPER()" becomes empty and fails. A bare
// "UPPER(" is not longer than the prefix, so its '(' fails as a bad segment. Any other parenthesis
// fails as well.
TagSegment parseSegment(std::string_view s, size_t line) {
  TagSegment seg;
  constexpr std::string_view kUpper = "UPPER(";
  if (s.size() > kUpper.size() && text::iequals(s.substr(0, kUpper.size()), kUpper)) {
    if (s.back() != ')') fail(line, "missing ')' in tag segment '" + std::string(s) + "'");
    s = s.substr(kUpper.size(), s.size() - kUpper.size() - 1);
    seg.upper = true;
  }
  if (s.empty()) fail(line, "empty tag segment");
  if (s.find_first_of("()") != std::string_view::npos)
    fail(line, "bad tag segment '" + std::string(s) + "'");
  seg.field = std::string(s);
  return seg;
}

// A table under construction and the lines of its tags, for errors found once the table is
// complete.
struct Pending {
  TableDef def;
  size_t line = 0;
  std::vector<size_t> tagLines;
};

// index() runs before the segment check so that fieldIndex uses the maps. tagLines runs parallel
// to tags, so an unknown field is reported at the line of its own tag rather than the TABLE line.
void finish(Pending& p, Schema& schema) {
  if (p.def.fields.empty()) fail(p.line, "table " + p.def.name + " has no fields");
  p.def.index();
  for (size_t i = 0; i < p.def.tags.size(); ++i) {
    for (const auto& seg : p.def.tags[i].segments) {
      if (p.def.fieldIndex(seg.field) < 0)
        fail(p.tagLines[i], "tag " + p.def.tags[i].name + " names unknown field " + seg.field +
                                " of table " + p.def.name);
    }
  }
  schema.add(std::move(p.def));
}

}  // namespace

std::string_view fieldTypeName(FieldType t) {
  for (const auto& [type, name] : kTypeNames)
    if (type == t) return name;
  return "?";
}

bool isIntegerType(FieldType t) {
  return t == FieldType::Integer || t == FieldType::Short || t == FieldType::AutoInc;
}

// Joins the segments with ';' in the form the parser splits. For example, {NAME upper, CODE} gives
// "UPPER(NAME);CODE".
std::string TagDef::expression() const {
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) out += ';';
    if (segments[i].upper)
      out += "UPPER(" + segments[i].field + ")";
    else
      out += segments[i].field;
  }
  return out;
}

int TableDef::fieldIndex(std::string_view wanted) const {
  // A definition assembled by hand may be asked before index() has run; fall back to a scan
  // rather than report a field missing.
  if (byName_.size() != fields.size()) {
    for (size_t i = 0; i < fields.size(); ++i)
      if (text::iequals(fields[i].name, wanted)) return static_cast<int>(i);
    return -1;
  }
  // The exact-case map is tried first. byNameNoCase_ is asked only when it has no entry.
  if (const auto it = byName_.find(wanted); it != byName_.end()) return it->second;
  const auto it = byNameNoCase_.find(wanted);
  return it == byNameNoCase_.end() ? -1 : it->second;
}

size_t TableDef::position(std::string_view wanted) const {
  const int i = fieldIndex(wanted);
  if (i < 0) throw StoreError("Field " + std::string(wanted) + " not found in " + name);
  return static_cast<size_t>(i);
}

const FieldDef* TableDef::field(std::string_view wanted) const {
  const int i = fieldIndex(wanted);
  return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

const TagDef* TableDef::tag(std::string_view wanted) const {
  for (const auto& t : tags)
    if (text::iequals(t.name, wanted)) return &t;
  return nullptr;
}

// emplace keeps the first entry for a key, so if a name repeated, the lower index would win. parse
// already rejects repeated names in any case.
void TableDef::index() {
  byName_.clear();
  byNameNoCase_.clear();
  for (size_t i = 0; i < fields.size(); ++i) {
    byName_.emplace(fields[i].name, static_cast<int>(i));
    byNameNoCase_.emplace(fields[i].name, static_cast<int>(i));
  }
}

// For example, ` "assets.adt" ` becomes ASSETS. ".ADT" is cut only when something comes before it,
// so a name that is just ".ADT" stays as it is.
std::string canonicalTableName(std::string_view name) {
  std::string s = text::trim(name);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    s = text::trim(s.substr(1, s.size() - 2));
  s = text::upper(s);
  constexpr std::string_view kExt = ".ADT";
  if (s.size() > kExt.size() && std::string_view(s).substr(s.size() - kExt.size()) == kExt)
    s.resize(s.size() - kExt.size());
  return s;
}

// lineNo counts blank and comment lines too, so errors give the line in the text. `start <= size`
// reads a last line that has no newline. A text ending in '\n' yields one last empty line, which
// is skipped.
Schema Schema::parse(std::string_view textIn) {
  Schema schema;
  std::optional<Pending> cur;
  size_t lineNo = 0;
  size_t start = 0;
  while (start <= textIn.size()) {
    size_t end = textIn.find('\n', start);
    if (end == std::string_view::npos) end = textIn.size();
    const std::string_view line = textIn.substr(start, end - start);
    start = end + 1;
    ++lineNo;

    const std::string trimmed = text::trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // trimmed starts with a non-blank, so w has at least one word, unless words() throws first on
    // `""`.
    const std::vector<std::string> w = words(trimmed, lineNo);

    // Keywords match in exact case only. "TABLE", "TAG", "UNIQUE" and "OPTIONAL" in upper case are
    // keywords, while "table" would be read as a field name.
    if (w[0] == "TABLE") {
      if (cur) finish(*cur, schema);
      if (w.size() < 2) fail(lineNo, "TABLE needs a name");
      if (w.size() > 3 || (w.size() == 3 && w[2] != "OPTIONAL"))
        fail(lineNo, "unexpected text after table name " + w[1]);
      // schema.find sees only finished tables. The previous table was finished just above, so a
      // name repeated back to back is caught too.
      if (schema.find(w[1])) fail(lineNo, "table " + w[1] + " defined twice");
      cur.emplace();
      cur->def.name = w[1];
      cur->def.optional = w.size() == 3;
      cur->line = lineNo;
      continue;
    }
    if (!cur) fail(lineNo, "'" + w[0] + "' outside a TABLE");

    if (w[0] == "TAG") {
      // TAG <name> [UNIQUE] <expression>
      TagDef tag;
      size_t at = 1;
      if (w.size() < 3) fail(lineNo, "TAG needs a name and an expression");
      tag.name = w[at++];
      // w has at least three words here, so w[2] exists. After UNIQUE, the check below still
      // requires an expression.
      if (w[at] == "UNIQUE") {
        tag.unique = true;
        ++at;
      }
      if (at >= w.size()) fail(lineNo, "tag " + tag.name + " has no expression");
      if (at + 1 != w.size())
        fail(lineNo, "unexpected text after the expression of tag " + tag.name);
      for (const auto& s : text::split(w[at], ';')) tag.segments.push_back(parseSegment(s, lineNo));
      if (cur->def.tag(tag.name))
        fail(lineNo, "tag " + tag.name + " defined twice in table " + cur->def.name);
      cur->def.tags.push_back(std::move(tag));
      cur->tagLines.push_back(lineNo);
      continue;
    }

    // <field> <type> [<width>]
    if (!cur->def.tags.empty())
      fail(lineNo, "field " + w[0] + " after the tags of table " + cur->def.name);
    if (w.size() < 2) fail(lineNo, "field " + w[0] + " needs a type");
    FieldDef f;
    f.name = w[0];
    if (!parseType(w[1], f.type)) fail(lineNo, "unknown field type '" + w[1] + "'");
    if (f.type == FieldType::Char) {
      if (w.size() < 3) fail(lineNo, "Char field " + f.name + " needs a width");
      const std::string& n = w[2];
      // The whole word must be digits and the width must be above zero. "40" passes, while "40x",
      // "0" and "-3" fail.
      const auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), f.width);
      if (ec != std::errc() || p != n.data() + n.size() || f.width <= 0)
        fail(lineNo, "bad width '" + n + "' of field " + f.name);
      if (w.size() > 3) fail(lineNo, "unexpected text after field " + f.name);
    } else if (w.size() > 2) {
      fail(lineNo, std::string(fieldTypeName(f.type)) + " field " + f.name + " takes no width");
    }
    for (const auto& other : cur->def.fields)
      if (text::iequals(other.name, f.name))
        fail(lineNo, "field " + f.name + " defined twice in table " + cur->def.name);
    cur->def.fields.push_back(std::move(f));
  }
  if (cur) finish(*cur, schema);
  return schema;
}

const TableDef* Schema::find(std::string_view name) const {
  const auto it = byUpperName_.find(canonicalTableName(name));
  return it == byUpperName_.end() ? nullptr : tables_[it->second].get();
}

std::shared_ptr<const TableDef> Schema::share(std::string_view name) const {
  const auto it = byUpperName_.find(canonicalTableName(name));
  if (it == byUpperName_.end()) return nullptr;
  return tables_[it->second];
}

// A replaced definition keeps its slot in tables_, so the order of tables stays the order in which
// they were first added.
void Schema::add(TableDef def) {
  def.index();
  std::string key = canonicalTableName(def.name);
  // A fresh object, so that records still holding the replaced definition keep it intact.
  auto ptr = std::make_shared<TableDef>(std::move(def));
  const auto it = byUpperName_.find(key);
  if (it != byUpperName_.end()) {
    tables_[it->second] = std::move(ptr);
    return;
  }
  byUpperName_.emplace(std::move(key), tables_.size());
  tables_.push_back(std::move(ptr));
}

// A function-local static is built once, on the first call, and the language makes that start-up
// thread-safe. If parse throws, the static stays unbuilt and the next call tries again.
const Schema& companySchema() {
  static const Schema schema = Schema::parse(data::kCompanySchema);
  return schema;
}

const Schema& catalogueSchema() {
  static const Schema schema = Schema::parse(data::kCatalogueSchema);
  return schema;
}

}  // namespace asset8::db
