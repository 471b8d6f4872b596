/*
 * Turns table definitions and reads into the SQL text that the SQLite and PostgreSQL stores share,
 * and converts values between the program's field types and the form the store keeps. storageValue
 * converts each value before it is bound, and fieldValue (with dateOfText for dates) types what is
 * read back. createTable and createIndex build their column lists from columnType and the tag
 * segments. select joins selectColumns, where and orderBy, then adds the row id as the last sort
 * key. Parameters are pushed in the order their placeholders are written, so :pN always binds
 * params[N-1].
 */
#include "db/sql_text.h"

#include "core/error.h"
#include "core/text.h"

namespace asset8::db::sql {

namespace {
// Trims again after the cut because the cut may end on a blank: "AB  C" at width 3 becomes "AB "
// and then "AB". A width of 0 or less means no cut.
std::string cutText(const std::string& s, int width) {
  std::string t = text::trimRight(s);
  if (width > 0 && t.size() > static_cast<size_t>(width)) {
    t.resize(static_cast<size_t>(width));
    t = text::trimRight(t);
  }
  return t;
}

// The number is the vector's size after the push, so the first value is :p1; the order of calls
// fixes the binding order.
std::string placeholder(std::vector<Value>& params, Value v) {
  params.push_back(std::move(v));
  return ":p" + std::to_string(params.size());
}

// Text columns are never null (NOT NULL DEFAULT ''); every other type may be empty.
bool nullable(const FieldDef& f) {
  return f.type != FieldType::Char && f.type != FieldType::Memo;
}

// A field reference of an order or tag segment: FIELD, UPPER(FIELD), "FIELD DESC".
std::string orderTerm(const TableDef& def, std::string term, SqlFlavor flavor) {
  // " DESC" is matched in any case and stripped before UPPER(...), so "upper(code) desc" gives
  // UPPER("CODE") DESC. The quoted name comes from the FieldDef, spelled as the schema has it.
  term = text::trim(term);
  bool desc = false;
  const std::string up = text::upper(term);
  if (up.size() > 5 && up.ends_with(" DESC")) {
    desc = true;
    term = text::trim(term.substr(0, term.size() - 5));
  }
  bool upper = false;
  if (text::upper(term).starts_with("UPPER(") && term.ends_with(")")) {
    upper = true;
    term = text::trim(term.substr(6, term.size() - 7));
  }
  const FieldDef* f = def.field(term);
  if (!f) throw StoreError("Field " + term + " not found in " + def.name);
  std::string out = upper ? "UPPER(" + quoteIdent(f->name) + ")" : quoteIdent(f->name);
  // Ascending terms get NULLS FIRST and descending ones NULLS LAST, so empty values sort as on
  // SQLite, where they are lowest.
  if (flavor == SqlFlavor::Postgres && nullable(*f))
    return desc ? out + " DESC NULLS LAST" : out + " NULLS FIRST";
  return desc ? out + " DESC" : out;
}
}  // namespace

// An empty string for a date becomes no value rather than a parse. Money is bound as its integer
// units and a logical as 0 or 1.
Value storageValue(const FieldDef& f, const Value& v) {
  switch (f.type) {
    case FieldType::Char:
      return Value(cutText(v.toString(), f.width));
    case FieldType::Memo:
      return v.isNull() ? Value(std::string()) : Value(v.toString());
    case FieldType::Date:
      if (v.isNull()) return Value();
      if (v.is<std::string>() && v.toString().empty()) return Value();
      return Value(v.toDate().toIso());
    case FieldType::DateTime:
      return v.isNull() ? Value() : Value(v.toString());
    case FieldType::Money:
      if (v.isNull()) return Value();
      return Value(v.toMoney().units());
    case FieldType::Double:
      return v.isNull() ? Value() : Value(v.toDouble());
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc:
      return v.isNull() ? Value() : Value(v.toInt());
    case FieldType::Logical:
      return v.isNull() ? Value() : Value(static_cast<std::int64_t>(v.toBool() ? 1 : 0));
    case FieldType::Blob:
      return v.isNull() ? Value() : Value(v.toBlob());
  }
  return v;
}

// Money read as an integer is rebuilt from its units, the reverse of storageValue. Text already
// held as a string is returned without conversion.
Value fieldValue(const FieldDef& f, Value s) {
  switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo:
      if (s.is<std::string>()) return s;
      return s.isNull() ? Value(std::string()) : Value(s.toString());
    case FieldType::Date:
      if (s.isNull()) return Value();
      if (s.is<std::string>()) return dateOfText(s.toString());
      return Value(s.toDate());
    case FieldType::DateTime:
      return s.isNull() ? Value() : Value(s.toString());
    case FieldType::Money:
      if (s.isNull()) return Value();
      if (s.is<std::int64_t>()) return Value(Money::fromUnits(s.toInt()));
      return Value(s.toMoney());
    case FieldType::Double:
      return s.isNull() ? Value() : Value(s.toDouble());
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc:
      return s.isNull() ? Value() : Value(s.toInt());
    case FieldType::Logical:
      return s.isNull() ? Value() : Value(s.toBool());
    case FieldType::Blob:
      return s;
  }
  return s;
}

Value dateOfText(std::string_view text) {
  if (text.empty()) return Value();
  // Only the first ten characters are parsed, so a stored time after the date is ignored; text
  // that does not parse yields no value.
  if (auto d = Date::parseIso(text.substr(0, 10))) return Value(*d);
  return Value();
}

std::string columnType(const FieldDef& f, SqlFlavor flavor) {
  const bool pg = flavor == SqlFlavor::Postgres;
  switch (f.type) {
    // Text compares and sorts byte by byte on both stores (the "C" collation), whatever
    // the server's locale, so that codes and periods order the same everywhere.
    case FieldType::Char:
    case FieldType::Memo:
      // A Char column's width is not part of its column type; storageValue cuts the text before it
      // is written.
      return pg ? "TEXT COLLATE \"C\" NOT NULL DEFAULT ''" : "TEXT NOT NULL DEFAULT ''";
    case FieldType::Date:
      return pg ? "DATE" : "TEXT";
    // Kept as the text the program wrote (a time of day, a time stamp), as in SQLite.
    case FieldType::DateTime:
      return pg ? "TEXT COLLATE \"C\"" : "TEXT";
    case FieldType::Money:
      return pg ? "BIGINT" : "INTEGER";
    case FieldType::Double:
      return pg ? "DOUBLE PRECISION" : "REAL";
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::Logical:
      return pg ? "INTEGER" : "INTEGER";
    case FieldType::AutoInc:
      // On SQLite an AutoInc column is declared INTEGER PRIMARY KEY, which makes it the table's
      // rowid.
      return pg ? "BIGSERIAL" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    case FieldType::Blob:
      return pg ? "BYTEA" : "BLOB";
  }
  return "TEXT";
}

std::string createTable(const TableDef& def, SqlFlavor flavor) {
  std::string out = "CREATE TABLE " + quoteIdent(def.name) + " (";
  bool first = true;
  if (flavor == SqlFlavor::Postgres) {
    // PostgreSQL has no rowid, so each table gets this extra key column to serve as the row id and
    // the final sort key.
    out += "\"_ROWID\" BIGSERIAL PRIMARY KEY";
    first = false;
  }
  for (const auto& f : def.fields) {
    if (!first) out += ", ";
    first = false;
    out += quoteIdent(f.name) + " " + columnType(f, flavor);
  }
  return out + ")";
}

std::string indexName(const TableDef& def, const TagDef& tag) {
  // The SQLite store lists a table's tags by the "table$" prefix of its index names and rebuilds
  // this name to drop a tag.
  return def.name + "$" + tag.name;
}

std::string createIndex(const TableDef& def, const TagDef& tag, SqlFlavor flavor) {
  std::string out = tag.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  out += quoteIdent(indexName(def, tag)) + " ON " + quoteIdent(def.name) + " (";
  for (size_t i = 0; i < tag.segments.size(); ++i) {
    if (i) out += ", ";
    const auto& seg = tag.segments[i];
    const FieldDef* f = def.field(seg.field);
    if (!f) throw StoreError("Field " + seg.field + " of tag " + tag.name + " not in " + def.name);
    out += seg.upper ? "UPPER(" + quoteIdent(f->name) + ")" : quoteIdent(f->name);
    // The same NULLS FIRST as orderTerm's ascending terms, so the index order matches the order
    // the reads ask for.
    if (flavor == SqlFlavor::Postgres && nullable(*f)) out += " NULLS FIRST";
  }
  return out + ")";
}

std::string where(const TableDef& def, const std::vector<Condition>& conds,
                  std::vector<Value>& params) {
  std::string out;
  // Conditions are joined with AND. Each value goes through storageValue so that it compares with
  // what is stored, for example money as units.
  for (const auto& c : conds) {
    const FieldDef* f = def.field(c.field);
    if (!f) throw StoreError("Field " + c.field + " not found in " + def.name);
    const std::string col = quoteIdent(f->name);
    out += out.empty() ? " WHERE " : " AND ";
    using Op = Condition::Op;
    switch (c.op) {
      case Op::IsNull:
        out += col + " IS NULL";
        continue;
      case Op::NotNull:
        out += col + " IS NOT NULL";
        continue;
      case Op::EqNoCase:
        out += "UPPER(" + col + ") = UPPER(" + placeholder(params, storageValue(*f, c.value)) + ")";
        continue;
      case Op::StartsWith:
        // The prefix is compared through substr over the value's length in bytes. The value is
        // bound as plain text, not through storageValue, so it is not trimmed.
        out += "substr(" + col + ", 1, " + std::to_string(c.value.toString().size()) +
               ") = " + placeholder(params, Value(c.value.toString()));
        continue;
      default:
        break;
    }
    const Value v = storageValue(*f, c.value);
    const char* op = "=";
    switch (c.op) {
      case Op::Ne:
        op = "<>";
        break;
      case Op::Lt:
        op = "<";
        break;
      case Op::Le:
        op = "<=";
        break;
      case Op::Gt:
        op = ">";
        break;
      case Op::Ge:
        op = ">=";
        break;
      default:
        break;
    }
    // A value that converts to null, such as an empty string for a date, turns every operator
    // except Ne into IS NULL, so Lt or Gt against it also test for emptiness.
    if (v.isNull()) {
      // Comparing with an empty date or number: only "equal" has a meaning.
      out += col + (c.op == Op::Ne ? " IS NOT NULL" : " IS NULL");
      continue;
    }
    out += col + " " + op + " " + placeholder(params, v);
  }
  return out;
}

std::string orderBy(const TableDef& def, const std::vector<std::string>& order, SqlFlavor flavor) {
  // With no order asked, select orders by the row id alone.
  if (order.empty()) return "";
  std::string out = " ORDER BY ";
  for (size_t i = 0; i < order.size(); ++i) {
    if (i) out += ", ";
    out += orderTerm(def, order[i], flavor);
  }
  return out;
}

std::string selectColumns(const TableDef& def, std::string_view rowIdColumn) {
  // The row id comes first and unquoted, so field i of the table is result column i + 1.
  std::string out = "SELECT " + std::string(rowIdColumn);
  for (const auto& f : def.fields) out += ", " + quoteIdent(f.name);
  return out + " FROM " + quoteIdent(def.name);
}

Statement select(const TableDef& def, const Read& read, std::string_view rowIdColumn,
                 SqlFlavor flavor) {
  return select(def, read, selectColumns(def, rowIdColumn), rowIdColumn, flavor);
}

Statement select(const TableDef& def, const Read& read, std::string_view columns,
                 std::string_view rowIdColumn, SqlFlavor flavor) {
  Statement st;
  st.sql.reserve(columns.size() + 160);
  st.sql = columns;
  st.sql += where(def, read.where, st.params);
  std::string order = orderBy(def, read.orderBy, flavor);
  // Rows in entry order when no order is asked, and ties kept in entry order.
  order +=
      order.empty() ? " ORDER BY " + std::string(rowIdColumn) : ", " + std::string(rowIdColumn);
  st.sql += order;
  // A limit is added only when the read sets one; a limit of 0 returns no rows.
  if (read.limit) st.sql += " LIMIT " + std::to_string(*read.limit);
  return st;
}

}  // namespace asset8::db::sql
