/*
 * Screens SELECT text typed by a user and finds the money aggregates in its select list. Both
 * checks work on solid()'s tokens, with spaces dropped. checkUserQuery throws BusinessError for a
 * non-SELECT, a comment, a catalogue name, or a name directly before "(" that is neither an
 * allowed function nor a keyword. moneyAggregateItems splits the top-level select list at
 * top-level commas and hands each item to moneyAggregate, which resolves every term through
 * moneyField. aggregateAsMoney turns the engine's result for such a column into Money.
 */
#include "db/user_query.h"

#include <array>
#include <cmath>
#include <optional>

#include "core/error.h"
#include "core/text.h"
#include "db/dialect.h"
#include "db/sql_tokens.h"

namespace asset8::db {

namespace {

// Functions that compute with their arguments and nothing else, on either engine.
constexpr std::array kFunctions = {
    "abs",      "avg",        "cast",   "ceil",        "ceiling",    "char_length", "coalesce",
    "concat",   "count",      "date",   "date_part",   "date_trunc", "dense_rank",  "extract",
    "floor",    "greatest",   "ifnull", "instr",       "least",      "left",        "length",
    "lower",    "ltrim",      "max",    "min",         "mod",        "nullif",      "position",
    "rank",     "replace",    "right",  "round",       "row_number", "rtrim",       "sign",
    "strftime", "string_agg", "substr", "substring",   "sum",        "to_char",     "total",
    "trim",     "trunc",      "upper",  "group_concat"};

// Words of the language itself that may stand before an opening parenthesis.
constexpr std::array kKeywords = {
    "all",    "and",      "any",    "as",        "between", "by",    "case",   "else",     "exists",
    "filter", "from",     "in",     "is",        "join",    "like",  "not",    "on",       "or",
    "over",   "select",   "some",   "then",      "union",   "using", "values", "when",     "where",
    "with",   "distinct", "except", "intersect", "having",  "limit", "offset", "partition"};

// Types that look objects of the engine up by name.
constexpr std::array kCatalogueTypes = {
    "regclass",    "regcollation", "regconfig",    "regdictionary", "regnamespace", "regoper",
    "regoperator", "regproc",      "regprocedure", "regrole",       "regtype",      "oid"};

template <size_t N>
bool listed(const std::array<const char*, N>& list, std::string_view name) {
  // A linear scan that compares without regard to case.
  for (const char* entry : list)
    if (text::iequals(entry, name)) return true;
  return false;
}

bool isCatalogueName(std::string_view name) {
  const std::string n = text::lower(name);
  // The name is lowered first, so "PG_CLASS" and "Sqlite_Master" are refused as well.
  return n.starts_with("pg_") || n.starts_with("sqlite_") || n == "information_schema" ||
         listed(kCatalogueTypes, n);
}

std::vector<Token> solid(std::string_view sql) {
  std::vector<Token> out;
  // With spaces gone, a name and a "(" separated by blanks become neighbours, as in "f (".
  for (auto& t : tokenize(sql))
    if (t.kind != Tok::Space) out.push_back(std::move(t));
  return out;
}

bool isPunct(const Token& t, std::string_view p) {
  return t.kind == Tok::Punct && t.text == p;
}
bool isWord(const Token& t, std::string_view w) {
  return t.kind == Tok::Word && text::iequals(t.text, w);
}

// The money field a column reference names: by its table when it is qualified with a
// table's name, else the field of that name, provided every table that has it keeps
// money in it.
const FieldDef* moneyField(const Schema& schema, const std::vector<Token>& ref) {
  if (ref.empty() || (ref.back().kind != Tok::Word && ref.back().kind != Tok::Quoted))
    return nullptr;
  const std::string& name = ref.back().text;
  // "A.COST" is three tokens. When A names a schema table, only that table's field decides.
  // Otherwise, for instance with an alias, the search by bare name below is used.
  if (ref.size() == 3 && isPunct(ref[1], ".")) {
    if (const TableDef* t = schema.find(ref[0].text)) {
      const FieldDef* f = t->field(name);
      return f && f->type == FieldType::Money ? f : nullptr;
    }
  } else if (ref.size() != 1) {
    return nullptr;
  }
  const FieldDef* found = nullptr;
  // Any table holding the name as a non-money field makes the reference ambiguous, so null is
  // returned. If no table has the field, found stays null.
  for (const auto& t : schema.tables()) {
    const FieldDef* f = t->field(name);
    if (!f) continue;
    if (f->type != FieldType::Money) return nullptr;
    found = f;
  }
  return found;
}

// SUM(a), SUM(DISTINCT a), SUM(A.a + A.b - c), each term a money column.
const FieldDef* moneyAggregate(const Schema& schema, const std::vector<Token>& item) {
  // The shortest call is a name, "(", one token and ")".
  if (item.size() < 4 || item[0].kind != Tok::Word || !isPunct(item[1], "(")) return nullptr;
  const std::string fn = text::lower(item[0].text);
  if (fn != "sum" && fn != "min" && fn != "max" && fn != "avg" && fn != "total") return nullptr;
  size_t close = 0;
  int depth = 0;
  // Finds the call's own closing parenthesis. For "SUM((A+B))" the depth runs 1, 2, 1, 0, so close
  // is the last ")".
  for (size_t i = 1; i < item.size(); ++i) {
    if (isPunct(item[i], "(")) ++depth;
    if (isPunct(item[i], ")") && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == 0) return nullptr;
  // What follows the call may only be its name: [AS] alias.
  const size_t after = item.size() - close - 1;
  // Only nothing, "alias" or "AS alias" may follow. "SUM(COST) AS TOTAL" leaves after == 2.
  if (after > 2 || (after == 2 && !isWord(item[close + 1], "AS"))) return nullptr;
  size_t i = 2;
  if (isWord(item[i], "DISTINCT")) ++i;
  const FieldDef* first = nullptr;
  std::vector<Token> ref;
  // The loop runs through close, so the final ")" ends the last term. Parentheses are skipped and
  // terms end at "+", "-" or ")". Any other token, such as a number, "*" or a nested call, gives
  // null. The field of the first term is returned.
  for (; i <= close; ++i) {
    const Token& t = item[i];
    if (isPunct(t, "(")) continue;
    if (isPunct(t, "+") || isPunct(t, "-") || isPunct(t, ")")) {
      if (!ref.empty()) {
        const FieldDef* f = moneyField(schema, ref);
        if (!f) return nullptr;
        if (!first) first = f;
        ref.clear();
      }
      continue;
    }
    if (t.kind == Tok::Word || t.kind == Tok::Quoted || isPunct(t, "."))
      ref.push_back(t);
    else
      return nullptr;
  }
  return first;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& hiddenFields() {
  // A function-local static, built on the first call.
  static const std::vector<std::pair<std::string, std::string>> fields = {{"PASS", "PASSWORD"},
                                                                          {"FASYS", "MASTER"}};
  return fields;
}

bool isHiddenField(std::string_view table, std::string_view field) {
  for (const auto& [t, f] : hiddenFields())
    if (text::iequals(t, table) && text::iequals(f, field)) return true;
  return false;
}

bool isAllowedFunction(std::string_view name) {
  return listed(kFunctions, name);
}

void checkUserQuery(std::string_view sql) {
  if (!isSelectStatement(sql))
    throw BusinessError("Only a single SELECT statement can be run here.");
  const std::vector<Token> toks = solid(sql);
  for (size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    // next is null at the last token, so a trailing "-" or "/" is not taken for a comment.
    const Token* next = i + 1 < toks.size() ? &toks[i + 1] : nullptr;
    // A comment could hide what stands between a name and its parenthesis.
    if ((isPunct(t, "-") && next && isPunct(*next, "-")) ||
        (isPunct(t, "/") && next && isPunct(*next, "*")))
      throw BusinessError("Comments cannot be used here.");
    if (t.kind != Tok::Word && t.kind != Tok::Quoted) continue;
    if (isCatalogueName(t.text))
      throw BusinessError("\"" + t.text +
                          "\" is not a table of the company and cannot be read here.");
    // Only a name directly followed by "(" counts as a call. A quoted name before "(" is always
    // refused, because only Word tokens pass the next check.
    const bool call = next && isPunct(*next, "(");
    if (!call) continue;
    if (t.kind == Tok::Word && (isAllowedFunction(t.text) || listed(kKeywords, t.text))) continue;
    throw BusinessError("The function " + t.text + " cannot be used here.");
  }
}

std::vector<const FieldDef*> moneyAggregateItems(std::string_view sql, const Schema& schema) {
  const std::vector<Token> toks = solid(sql);
  // The select list of the statement itself: the first SELECT outside parentheses
  // (after any WITH part), up to its FROM.
  size_t start = toks.size();
  int depth = 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (isPunct(toks[i], "(")) ++depth;
    if (isPunct(toks[i], ")")) --depth;
    // SELECTs inside parentheses, such as those of a WITH part, are passed over.
    if (depth == 0 && isWord(toks[i], "SELECT")) {
      start = i + 1;
      break;
    }
  }
  std::vector<const FieldDef*> items;
  if (start < toks.size() && (isWord(toks[start], "DISTINCT") || isWord(toks[start], "ALL")))
    ++start;
  std::vector<Token> item;
  depth = 0;
  // i reaches toks.size() so the last item is flushed. If no SELECT was found, start equals the
  // size and one empty item yields a single null entry.
  for (size_t i = start; i <= toks.size(); ++i) {
    const bool end = i == toks.size() || (depth == 0 && isWord(toks[i], "FROM"));
    if (end || (depth == 0 && isPunct(toks[i], ","))) {
      // One entry is added per item, null for a non-money item, so positions match the result's
      // columns.
      items.push_back(moneyAggregate(schema, item));
      item.clear();
      if (end) break;
      continue;
    }
    if (isPunct(toks[i], "(")) ++depth;
    if (isPunct(toks[i], ")")) --depth;
    item.push_back(toks[i]);
  }
  return items;
}

Value aggregateAsMoney(const Value& v) {
  // Null and values already typed as Money pass through unchanged.
  if (v.isNull() || v.is<Money>()) return v;
  if (v.is<std::int64_t>()) return Value(Money::fromUnits(v.toInt()));
  // Text is parsed with strtod, so text that is not a number yields 0 and becomes zero money.
  const double units = v.is<double>() ? v.toDouble() : std::strtod(v.toString().c_str(), nullptr);
  if (!std::isfinite(units)) return v;
  // An infinite or NaN value is returned unchanged above. Otherwise llround rounds half away from
  // zero, so an AVG of 12500.5 units becomes 12501.
  return Value(Money::fromUnits(static_cast<std::int64_t>(std::llround(units))));
}

}  // namespace asset8::db
