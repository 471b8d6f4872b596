/*
 * Turns query lines into a SQL condition and keeps them in the saved or the preset pair of tables.
 * checkLine normalises one line: it takes the field, heading and type from the RTABLE entry of the
 * line's number, fits the operator, brackets and relation to fixed lists, and proves the value
 * converts to a literal. buildClause checks every line again, tracks bracket depth and the AND/OR
 * joins, and emits bracketed text followed by a marker telling whether MAINTAIN must be joined.
 * QueryBookStore reads, saves and removes queries; its clause() rebuilds the condition from the
 * stored lines on each call.
 */
#include "query/queries.h"

#include <array>
#include <regex>

#include "app/selection.h"
#include "core/date.h"
#include "core/error.h"
#include "core/money.h"
#include "core/text.h"
#include "query/dictionary.h"

namespace asset8::query {

namespace {

// A line on any of these fields makes the clause carry the MAINTAIN marker; the match is on
// line.field, which checkLine has just set from the dictionary.
constexpr std::array<std::string_view, 9> kMaintainFields = {
    "DATE_MAINTAIN", "PROBLEM",       "REMARK", "NEXT_MAINTAINED", "REPAIR_COST", "DOWNTIME",
    "DOWNTIME_COST", "DOWNTIME_DATE", "HOURS"};
// Operators in stored form, matched exactly; "%" stands for LIKE.
constexpr std::array<std::string_view, 7> kOperators = {">", ">=", "<", "<=", "<>", "=", "%"};

bool maintainField(std::string_view field) {
  for (auto f : kMaintainFields)
    if (f == field) return true;
  return false;
}

std::string label(const QueryLine& line) {
  // Used in refusals, as the quoted description followed by the field number in brackets.
  return "\"" + line.description + "\" (" + std::to_string(line.fieldNo) + ")";
}

// The stored form of the column a line compares: what the value must be read as.
const db::FieldDef& storedField(db::Store& store, const DictionaryEntry& e) {
  // A field the dictionary names but the table lacks is refused rather than written into the SQL.
  const db::FieldDef* f = store.table(e.database)->field(e.field);
  if (!f) throw BusinessError("Field " + e.heading + " cannot be used in a query");
  return *f;
}

std::optional<Date> parseDmy(std::string_view text) {
  // One- or two-digit day and month, a four-digit year, blanks allowed around; an impossible day,
  // such as 31 in month 2, fails isValidYmd and is refused.
  static const std::regex dmy(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})\s*$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, dmy)) return std::nullopt;
  const int d = std::stoi(m[1].str()), mo = std::stoi(m[2].str()), y = std::stoi(m[3].str());
  if (!Date::isValidYmd(y, mo, d)) return std::nullopt;
  return Date::fromYmd(y, mo, d);
}

// A plain decimal number written back without sign noise or leading zeros.
std::optional<std::string> canonicalNumber(std::string_view text) {
  // An optional sign, leading zeros, digits and an optional fraction. "-0012.5" becomes "-12.5",
  // "+7" becomes "7" and "000" becomes "0"; "1e5", ".5" and "5." are refused.
  static const std::regex number(R"(^\s*([+-]?)0*(\d+)(\.\d+)?\s*$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, number)) return std::nullopt;
  std::string out = m[1].str() == "-" ? "-" : "";
  return out + m[2].str() + m[3].str();
}

std::string quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    // Each single quote is doubled, so it's becomes 'it''s' and the value cannot close the literal
    // early.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The SQL literal of a line's value, or a refusal naming the field.
std::string literal(const QueryLine& line, const db::FieldDef& field) {
  // Trailing blanks are dropped; leading blanks are kept and are allowed by the date and number
  // patterns.
  const std::string value = text::trimRight(line.value);
  switch (field.type) {
    case db::FieldType::Date:
    case db::FieldType::DateTime: {
      const auto d = parseDmy(value);
      if (!d) throw BusinessError(label(line) + " needs a date DD/MM/YYYY, not \"" + value + "\"");
      // Written back as quoted ISO text, whatever form the user typed.
      return "'" + d->toIso() + "'";
    }
    case db::FieldType::Money: {
      const auto m = Money::parse(value);
      // The value must pass both Money::parse and the strict pattern; the literal is Money's unit
      // count, not the typed text.
      if (!m || !canonicalNumber(text::trim(value)))
        throw BusinessError(label(line) + " needs a number, not \"" + value + "\"");
      // Amounts are kept as ten-thousandths.
      return std::to_string(m->units());
    }
    case db::FieldType::Double:
    case db::FieldType::Integer:
    case db::FieldType::Short:
    case db::FieldType::AutoInc: {
      const auto n = canonicalNumber(value);
      if (!n) throw BusinessError(label(line) + " needs a number, not \"" + value + "\"");
      // The canonical text is written back, so a fraction is accepted here for Integer, Short and
      // AutoInc columns as well.
      return *n;
    }
    case db::FieldType::Char:
    case db::FieldType::Memo:
      return quoted(value);
    // Any other stored type cannot be compared and is refused.
    default:
      throw BusinessError("Field " + line.description + " cannot be used in a query");
  }
}

bool isText(const db::FieldDef& f) {
  return f.type == db::FieldType::Char || f.type == db::FieldType::Memo;
}

std::string lineText(db::Store& store, const QueryLine& line, std::string_view relation) {
  const auto entry = findEntry(store, line.fieldNo);
  if (!entry) throw BusinessError("Not Found Field : " + std::to_string(line.fieldNo));
  const db::FieldDef& field = storedField(store, *entry);
  // "%" becomes LIKE with spaces around it; other operators sit directly between column and
  // literal.
  const std::string op = line.op == "%" ? " LIKE " : line.op;
  if (line.op == "%" && !isText(field))
    throw BusinessError(label(line) + ": LIKE compares text only");
  // The column is written as DATABASE."FIELD" from the dictionary, so it must match the ASSET and
  // MAINTAIN aliases used in the FROM.
  const std::string column = entry->database + ".\"" + entry->field + "\"";
  // With status "(", op ">=", value "100" and relation AND, this gives ((ASSET."F">=100) AND,
  // where F is the entry's field.
  std::string out = "(" + line.status + column + op + literal(line, field) + line.status2 + ") ";
  out += relation;
  return out;
}

}  // namespace

std::string Clause::withoutMarker() const {
  return app::withoutMarker(text);
}

std::string operatorText(std::string_view op) {
  // The display form; storedOperator maps it back.
  return op == "%" ? "LIKE" : std::string(op);
}

std::string storedOperator(std::string_view text) {
  // Trimmed and upper-cased before matching, so " like " is accepted; the refusal quotes the
  // original text.
  std::string t = text::upper(text::trim(text));
  if (t == "LIKE") return "%";
  for (auto op : kOperators)
    if (op == t) return t;
  throw BusinessError("Invalid operator \"" + std::string(text) + "\"");
}

bool isReservedCode(std::string_view code) {
  // Trimmed and upper-cased, so " all " is reserved too.
  const std::string c = text::upper(text::trim(code));
  return c == kReservedAll || c == kReservedTerm;
}

void checkLine(db::Store& store, QueryLine& line) {
  const auto entry = findEntry(store, line.fieldNo);
  if (!entry) throw BusinessError("Not Found Field : " + std::to_string(line.fieldNo));
  // Only ASSET and MAINTAIN columns can be compared; the condition is written for those two tables
  // only.
  if (entry->database != "ASSET" && entry->database != "MAINTAIN")
    throw BusinessError("Field " + entry->heading + " cannot be used in a query");
  // Description, field and type are overwritten from the dictionary, so whatever the line brought
  // is ignored.
  line.description = entry->heading;
  line.field = entry->field;
  line.type = entry->type;
  line.op = storedOperator(line.op);
  line.status = text::trim(line.status);
  line.status2 = text::trim(line.status2);
  // Upper-cased, so "and" and "or" are accepted and stored as AND and OR.
  line.relation = text::upper(text::trim(line.relation));
  if (!line.status.empty() && line.status != "(")
    throw BusinessError("Invalid bracket \"" + line.status + "\"");
  if (!line.status2.empty() && line.status2 != ")")
    throw BusinessError("Invalid bracket \"" + line.status2 + "\"");
  if (!line.relation.empty() && line.relation != "AND" && line.relation != "OR")
    throw BusinessError("Invalid relation \"" + line.relation + "\"");
  const db::FieldDef& field = storedField(store, *entry);
  if (line.op == "%" && !isText(field))
    throw BusinessError(label(line) + ": LIKE compares text only");
  (void)literal(line, field);
}

// The lines are taken by value, so checkLine's normalising never alters the caller's vector.
Clause buildClause(db::Store& store, std::vector<QueryLine> lines) {
  // Each line is read again through the dictionary: what a line compares is never taken
  // from the stored column name.
  for (auto& line : lines) checkLine(store, line);
  Clause c;
  bool maintain = false;
  int depth = 0;
  std::string body;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QueryLine& line = lines[i];
    const bool last = i + 1 == lines.size();
    // Every line except the last must name the relation that joins it to the next.
    if (!last && line.relation.empty())
      throw BusinessError("The line " + label(line) + " needs AND or OR before the next line");
    // A line carrying both "(" and ")" leaves the depth unchanged; a ")" line followed by a "("
    // line is refused at the first, even though the counts would balance.
    depth += line.status == "(" ? 1 : 0;
    depth -= line.status2 == ")" ? 1 : 0;
    if (depth < 0) throw BusinessError("The brackets of the query do not match");
    // A relation after the last line has nothing to join: it would only break the SQL.
    body += lineText(store, line, last ? std::string_view() : std::string_view(line.relation));
    maintain = maintain || maintainField(line.field);
    c.wantsCurrentValues = c.wantsCurrentValues || needsCurrentValues(line.field);
  }
  if (depth != 0) throw BusinessError("The brackets of the query do not match");
  // With no lines the text holds only the marker.
  if (!body.empty()) body = "(" + body + ")";
  c.text = body + (maintain ? app::kMaintainMarker : app::kPlainMarker);
  return c;
}

QueryBookStore::QueryBookStore(db::Store& store, QueryBook book)
    : store_(store),
      headTable_(book == QueryBook::Saved ? "QUERYHD" : "PQUERYHD"),
      lineTable_(book == QueryBook::Saved ? "QUERY" : "PQUERY") {}

std::vector<QueryHeader> QueryBookStore::headers() {
  std::vector<QueryHeader> out;
  for (const auto& r : store_.read(db::Read(db::TableName::runtime(headTable_), {}, {"CODE"}))) {
    QueryHeader h{text::trim(r.str("CODE")), text::trim(r.str("DESCRIPTION"))};
    // Reserved codes are left out of the list, but header() still finds them.
    if (!isReservedCode(h.code)) out.push_back(std::move(h));
  }
  return out;
}

std::optional<QueryHeader> QueryBookStore::header(std::string_view code) {
  const auto r = store_.first(
      db::Read(db::TableName::runtime(headTable_), {db::eq("CODE", db::Value(text::trim(code)))}));
  if (!r) return std::nullopt;
  return QueryHeader{text::trim(r->str("CODE")), text::trim(r->str("DESCRIPTION"))};
}

std::vector<QueryLine> QueryBookStore::lines(std::string_view code) {
  std::vector<QueryLine> out;
  for (const auto& r :
       store_.read(db::Read(db::TableName::runtime(lineTable_),
                            {db::eq("CODE", db::Value(text::trim(code)))}, {"ID"}))) {
    QueryLine l;
    l.id = r.get("ID").toInt();
    l.status = text::trim(r.str("STATUS"));
    l.fieldNo = static_cast<int>(r.get("FIELDNO").toInt());
    l.description = text::trim(r.str("DESCRIPTION"));
    l.op = text::trim(r.str("OP"));
    l.value = text::trimRight(r.str("VALUE"));
    l.status2 = text::trim(r.str("STATUS2"));
    l.relation = text::trim(r.str("RELATION"));
    l.type = text::trim(r.str("TYPE"));
    l.field = text::trim(r.str("FIELD"));
    out.push_back(std::move(l));
  }
  return out;
}

void QueryBookStore::checkNewCode(std::string_view code) {
  const std::string c = text::trim(code);
  // Checked in this order: reserved, then empty, then already taken.
  if (isReservedCode(c)) throw BusinessError(std::string(kReservedCode));
  if (c.empty()) throw BusinessError(std::string(kInvalidEmptyHeading));
  if (header(c)) throw BusinessError(std::string(kDuplicatedQuery));
}

void QueryBookStore::save(const QueryHeader& h, std::vector<QueryLine> lines) {
  const std::string code = text::trim(h.code);
  if (code.empty()) throw BusinessError(std::string(kEmptyQueryName));
  // Reserved codes are refused only in the saved book; preset queries are keyed by user id.
  if (headTable_ == "QUERYHD" && isReservedCode(code))
    throw BusinessError(std::string(kReservedCode));
  // Every line is normalised and checked, then the clause is built once to catch relation and
  // bracket errors, all before the transaction opens.
  for (auto& line : lines) checkLine(store_, line);
  (void)buildClause(store_, lines);
  db::Transaction tx(store_);
  // The old lines are removed first, so the new lines replace them whole rather than merging.
  store_.removeWhere(lineTable_, {db::eq("CODE", db::Value(code))});
  auto head =
      store_.first(db::Read(db::TableName::runtime(headTable_), {db::eq("CODE", db::Value(code))}));
  if (head) {
    head->set("DESCRIPTION", db::Value(h.description));
    store_.update(*head);
  } else {
    db::Record r = store_.newRecord(db::TableName::runtime(headTable_));
    r.set("CODE", db::Value(code));
    r.set("DESCRIPTION", db::Value(h.description));
    store_.insert(r);
  }
  for (const auto& l : lines) {
    db::Record r = store_.newRecord(db::TableName::runtime(lineTable_));
    r.set("CODE", db::Value(code));
    r.set("STATUS", db::Value(l.status));
    r.set("FIELDNO", db::Value(l.fieldNo));
    r.set("DESCRIPTION", db::Value(l.description));
    r.set("OP", db::Value(l.op));
    r.set("VALUE", db::Value(l.value));
    r.set("STATUS2", db::Value(l.status2));
    r.set("RELATION", db::Value(l.relation));
    r.set("TYPE", db::Value(l.type));
    r.set("FIELD", db::Value(l.field));
    store_.insert(r);
  }
  tx.commit();
}

void QueryBookStore::remove(std::string_view code) {
  db::Transaction tx(store_);
  // Lines and header are both removed by the trimmed code inside one transaction.
  store_.removeWhere(lineTable_, {db::eq("CODE", db::Value(text::trim(code)))});
  store_.removeWhere(headTable_, {db::eq("CODE", db::Value(text::trim(code)))});
  tx.commit();
}

Clause QueryBookStore::clause(std::string_view code) {
  // The condition is rebuilt from the stored lines each time, so any dictionary change since
  // saving applies, and so does any refusal.
  return buildClause(store_, lines(code));
}

}  // namespace asset8::query
