#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/dialect.h"
#include "db/schema.h"
#include "db/store.h"

// SQL text the backends share: the statements that table reads and writes turn into.
// Parameters are written ":p1", ":p2", ...; each backend binds them its own way.
namespace asset8::db::sql {

// The value as the store keeps it for a field of this type: text trimmed and cut,
// dates as ISO text, money as ten-thousandths, logicals as 0/1.
Value storageValue(const FieldDef& field, const Value& v);
// The value read back from storage, typed by the field.
Value fieldValue(const FieldDef& field, Value stored);
// A date field's value from the text it is stored as ("YYYY-MM-DD", possibly with a
// time after it); empty or unreadable text is no date.
Value dateOfText(std::string_view text);

std::string columnType(const FieldDef& field, SqlFlavor flavor);
std::string createTable(const TableDef& def, SqlFlavor flavor);
std::string indexName(const TableDef& def, const TagDef& tag);
std::string createIndex(const TableDef& def, const TagDef& tag,
                        SqlFlavor flavor = SqlFlavor::Sqlite);

struct Statement {
  std::string sql;
  std::vector<Value> params;  // bound to :p1, :p2, ...
};

// "WHERE ..." (or empty) for the conditions; values are converted to storage form.
std::string where(const TableDef& def, const std::vector<Condition>& conds,
                  std::vector<Value>& params);
// SELECT <rowid>, fields FROM table WHERE ... ORDER BY ... LIMIT ...
Statement select(const TableDef& def, const Read& read, std::string_view rowIdColumn,
                 SqlFlavor flavor = SqlFlavor::Sqlite);
// The same after "SELECT <rowid>, fields FROM table" as selectColumns gives it: a store
// keeps that part per table rather than quoting every field name at every read.
std::string selectColumns(const TableDef& def, std::string_view rowIdColumn);
Statement select(const TableDef& def, const Read& read, std::string_view columns,
                 std::string_view rowIdColumn, SqlFlavor flavor = SqlFlavor::Sqlite);
// PostgreSQL sorts empty values last; its order terms and index segments on fields that
// may be empty say NULLS FIRST so that both stores give rows in the same order.
std::string orderBy(const TableDef& def, const std::vector<std::string>& order,
                    SqlFlavor flavor = SqlFlavor::Sqlite);

}  // namespace asset8::db::sql
