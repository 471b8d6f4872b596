/*
 * Reads the field dictionary from RTABLE and works out an entry's value for one asset. ASSET
 * entries read the asset's own column. CODE and GLCODE entries look up the description of the code
 * the asset holds. Any other database is treated as a secondary table: its rows are found through
 * that table's RTABLETR link rules and may be narrowed to the working period. The helpers in the
 * anonymous namespace convert rows and read the link and period rows that entryValue needs.
 */
#include "query/dictionary.h"

#include "core/text.h"

namespace asset8::query {

namespace {

// Text columns are trimmed; the dictionary's database and type are read from the DATABASE1 and
// TYPE1 columns.
DictionaryEntry fromRow(const db::Record& r) {
  DictionaryEntry e;
  e.no = static_cast<int>(r.get("NO").toInt());
  e.heading = text::trim(r.str("HEADING"));
  e.database = text::trim(r.str("DATABASE1"));
  e.field = text::trim(r.str("FIELD"));
  e.code = text::trim(r.str("CODE"));
  e.width = static_cast<int>(r.get("WIDTH").toInt());
  e.type = text::trim(r.str("TYPE1"));
  return e;
}

// column is the secondary table's column. master is the ASSET column it must equal, or "R" for the
// working period's date range. oneToMany comes from TABLE_NATURE "1-M".
struct LinkRule {
  std::string column;
  std::string master;
  bool oneToMany = false;
};

// The link rows of a secondary table in index order; the first is the key link.
std::vector<LinkRule> linkRules(db::Store& store, const std::string& table) {
  std::vector<LinkRule> rules;
  // A table with no RTABLETR rows yields no rules, which makes entryValue return null.
  for (const auto& r : store.read(db::Read(db::TableName::runtime("RTABLETR"),
                                           {db::eq("TABLENAME", db::Value(table))},
                                           {"TABLENAME", "LINK_FIELD_NAME"})))
    rules.push_back({text::trim(r.str("LINK_FIELD_NAME")),
                     text::trim(r.str("LINK_MASTER_FLD_NAME")),
                     text::trim(r.str("TABLE_NATURE")) == "1-M"});
  return rules;
}

// The dates of the working period's PGRP_TRX row.
std::optional<std::pair<Date, Date>> periodDates(db::Store& store, std::string_view period) {
  // Only the first PGRP_TRX row for the period is used; having none makes any entry with an "R"
  // link null.
  const auto row = store.first(
      db::Read(db::TableName::runtime("PGRP_TRX"), {db::eq("PERIOD", db::Value(period))}));
  if (!row) return std::nullopt;
  return std::make_pair(row->date("START_DATE"), row->date("END_DATE"));
}

}  // namespace

std::vector<DictionaryEntry> dictionary(db::Store& store) {
  std::vector<DictionaryEntry> out;
  // Rows are read in NO order, which is the order findEntryByHeading searches.
  for (const auto& r : store.read(db::Read(db::TableName::runtime("RTABLE"), {}, {"NO"})))
    out.push_back(fromRow(r));
  return out;
}

std::optional<DictionaryEntry> findEntry(db::Store& store, int no) {
  const auto r = store.first(
      db::Read(db::TableName::runtime("RTABLE"), {db::eq("NO", db::Value(no))}, {"NO"}));
  if (!r) return std::nullopt;
  return fromRow(*r);
}

std::optional<DictionaryEntry> findEntryByHeading(db::Store& store, std::string_view heading) {
  // Each call reads the whole dictionary; when headings repeat, the lowest number wins.
  const std::string wanted = text::upper(text::trim(heading));
  for (auto& e : dictionary(store))
    if (text::upper(e.heading) == wanted) return e;
  return std::nullopt;
}

bool isRunTimeField(std::string_view field) {
  // An empty name is not a run-time field.
  return !field.empty() && field.front() == '_';
}

bool needsCurrentValues(std::string_view field) {
  // Exact, case-sensitive match on these three columns only; other run-time columns do not trigger
  // the question.
  return field == "_ACCYTDDEP" || field == "_NETTBV" || field == "_YTDDEP";
}

db::Value entryValue(db::Store& store, const DictionaryEntry& e, const db::Record& asset,
                     std::string_view workingPeriod) {
  // The asset's column is returned as stored, with no conversion to the entry's type.
  if (e.database == "ASSET") return asset.get(db::FieldName::runtime(e.field));
  if (e.database == "FORMULA") return {};
  // CODE rows are matched on category (the entry's field) and code; GLCODE rows on the code alone.
  // No row gives null.
  if (e.database == "CODE" || e.database == "GLCODE") {
    const db::Value& code = asset.get(db::FieldName::runtime(e.code));
    std::optional<db::Record> row =
        e.database == "CODE"
            ? store.first(db::Read(db::TableName::runtime("CODE"),
                                   {db::eq("CATEGORY", db::Value(e.field)), db::eq("CODE", code)}))
            : store.first(db::Read(db::TableName::runtime("GLCODE"), {db::eq("GLCODE", code)}));
    return row ? row->get("DESC") : db::Value();
  }

  // A secondary table: its rows for this asset by the link rules.
  const auto rules = linkRules(store, e.database);
  if (rules.empty()) return {};
  // "~PRD4~COLUMN": the column holds a period whose year (or, without the 4, the whole
  // period) equals the working period's; that rule replaces any link on the same column.
  std::string periodColumn;
  // By default the whole working period is compared.
  size_t periodChars = workingPeriod.size();
  // For "~PRD4~PERIOD" the second tilde is at 5, the column is "PERIOD" and the text between is
  // "4", so 4 characters are compared. For "~PRD~PERIOD" the text between is empty and the whole
  // period is compared. Without a second tilde no period filter applies.
  if (e.code.rfind("~PRD", 0) == 0) {
    const size_t tilde = e.code.find('~', 1);
    if (tilde != std::string::npos) {
      periodColumn = e.code.substr(tilde + 1);
      if (e.code.substr(4, tilde - 4) == "4") periodChars = 4;
    }
  }
  std::vector<db::Condition> where;
  std::optional<std::pair<Date, Date>> range;
  for (const auto& rule : rules) {
    // The link on the period column is skipped, because those rows are filtered one by one in the
    // scan below.
    if (rule.column == periodColumn) continue;
    // An "R" rule keeps rows whose column lies between the period's start and end dates inclusive;
    // PGRP_TRX is read at most once per call.
    if (rule.master == "R") {
      if (!range) range = periodDates(store, workingPeriod);
      if (!range) return {};
      where.push_back({rule.column, db::Condition::Op::Ge, db::Value(range->first)});
      where.push_back({rule.column, db::Condition::Op::Le, db::Value(range->second)});
    } else {
      where.push_back(db::eq(db::FieldName::runtime(rule.column),
                             asset.get(db::FieldName::runtime(rule.master))));
    }
  }
  // Whether several rows are summed is decided by the first, key, rule alone.
  const bool many = rules.front().oneToMany;
  const auto def = store.table(e.database);
  const db::FieldDef* field = def->field(e.field);
  // A field absent from the secondary table gives null.
  if (!field) return {};
  const bool number = field->type == db::FieldType::Money || field->type == db::FieldType::Double ||
                      field->type == db::FieldType::Integer || field->type == db::FieldType::Short;
  // With the 4 rule only the first four characters of the working period are compared; a shorter
  // period is used whole.
  const std::string wantedPeriod(workingPeriod.substr(0, periodChars));
  db::Value result;
  Money moneySum;
  double doubleSum = 0;
  bool found = false;
  // The callback returns true to go on to the next row and false once one row is enough.
  store.each(db::Read(db::TableName::runtime(e.database), where), [&](const db::Record& r) {
    // A row whose trimmed period column differs in its first periodChars characters is passed over
    // without counting as found.
    if (!periodColumn.empty() &&
        text::trim(r.str(db::FieldName::runtime(periodColumn))).substr(0, periodChars) !=
            wantedPeriod)
      return true;
    const db::Value& v = r.get(db::FieldName::runtime(e.field));
    // The first matching row's value is kept; it is the answer for text, dates and one-to-one
    // links.
    if (!found) result = v;
    found = true;
    // A one-to-one link or a non-numeric field stops at the first match.
    if (!many || !number) return false;
    if (field->type == db::FieldType::Money)
      moneySum += v.toMoney();
    else
      doubleSum += v.toDouble();
    return true;
  });
  // No matching row gives null, not a zero sum.
  if (!found) return {};
  // Three matching Money rows of 10, 20 and 5 give a Money of 35; the first row's 10 held in
  // result is not used.
  if (many && number)
    return field->type == db::FieldType::Money ? db::Value(moneySum) : db::Value(doubleSum);
  return result;
}

}  // namespace asset8::query
