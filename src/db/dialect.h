#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/schema.h"

namespace asset8::db {

enum class SqlFlavor { Sqlite, Postgres };

// The system's SQL texts are written for an older engine: quoted table files with an
// alias ("ASSET.ADT" ASSET), quoted identifiers in any case, TRUE/FALSE, concat and
// substring, :NAME parameters. translateSql turns such a text into the backend's SQL.
struct TranslatedSql {
  std::string sql;
  // SQLite: the names in order of appearance. PostgreSQL: the distinct names, the
  // n-th being bound to $n.
  std::vector<std::string> params;
  // The names given with AS, as written. PostgreSQL folds an unquoted name to lower
  // case; a result column is shown under the name the text gave it.
  std::vector<std::string> aliases;
};

TranslatedSql translateSql(std::string_view sql, const Schema& schema, SqlFlavor flavor);

// True when the text is a single SELECT (or WITH ... SELECT) statement.
bool isSelectStatement(std::string_view sql);

// Quotes an identifier for either backend.
std::string quoteIdent(std::string_view name);

}  // namespace asset8::db
