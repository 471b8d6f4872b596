/*
 * Reads any SQLite file as plain tables, apart from the schema-bound store. openTableSource opens
 * the file read-only, tables lists the user tables and views by name, and read returns every
 * column name and row of one table as Values. isDatabaseFile checks the file's header bytes, so a
 * caller can test a file before opening it.
 */
#include <sqlite3.h>

#include <cstdint>
#include <fstream>

#include "core/error.h"
#include "db/table_source.h"

namespace asset8::db {

namespace {

// Finalizes the statement on every exit, including the throws after a failed prepare or step;
// finalizing a null statement does nothing.
struct StatementHandle {
  sqlite3_stmt* st = nullptr;
  ~StatementHandle() { sqlite3_finalize(st); }
};

// Doubles each double quote so the name stays one identifier, e.g. my"tab becomes "my""tab".
std::string quoted(const std::string& identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Goes by the storage class of this row's cell, not a declared column type; NULL falls to the
// default and gives an empty Value.
Value columnValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
      // The length comes from sqlite3_column_bytes, so text holding zero bytes is kept whole.
      return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                               static_cast<size_t>(sqlite3_column_bytes(st, i))));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      return Value(Blob(p, p + sqlite3_column_bytes(st, i)));
    }
    default:
      return Value();
  }
}

// An SQLite file opened read-only through the engine's own interface, apart from the
// store: it may hold any tables at all, not those of a schema.
class SqliteTableSource final : public TableSource {
 public:
  explicit SqliteTableSource(const std::filesystem::path& file) {
    // On failure SQLite may still hand back a handle that carries the message and must be closed;
    // a null handle means allocation failed.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const std::string message =
          "Cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      sqlite3_close(db_);
      throw BusinessError(message);
    }
  }
  ~SqliteTableSource() override { sqlite3_close(db_); }
  SqliteTableSource(const SqliteTableSource&) = delete;
  SqliteTableSource& operator=(const SqliteTableSource&) = delete;

  std::vector<std::string> tables() override {
    StatementHandle s;
    std::vector<std::string> out;
    // Leaves out the engine's internal tables, whose names begin with sqlite.
    if (sqlite3_prepare_v2(db_,
                           "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND "
                           "name NOT LIKE 'sqlite_%' ORDER BY name",
                           -1, &s.st, nullptr) != SQLITE_OK)
      throw BusinessError(sqlite3_errmsg(db_));
    while (sqlite3_step(s.st) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 0)));
    return out;
  }

  Rows read(const std::string& table) override {
    StatementHandle s;
    const std::string sql = "SELECT * FROM " + quoted(table);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s.st, nullptr) != SQLITE_OK)
      throw BusinessError(sqlite3_errmsg(db_));
    Rows out;
    // Field names come from the prepared statement, so an empty table still yields its columns.
    const int n = sqlite3_column_count(s.st);
    for (int i = 0; i < n; ++i) out.fields.emplace_back(sqlite3_column_name(s.st, i));
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
      std::vector<Value> values;
      values.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) values.push_back(columnValue(s.st, i));
      out.rows.push_back(std::move(values));
    }
    // A step that ends with anything but SQLITE_DONE is an error, not the end of the rows.
    if (rc != SQLITE_DONE) throw BusinessError(sqlite3_errmsg(db_));
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

bool isDatabaseFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  // All 16 header bytes must be read, so a shorter file is rejected; only the first 15 are
  // compared with the text.
  return in.gcount() == 16 && std::string(head, 15) == "SQLite format 3";
}

// Throws BusinessError when the file cannot be opened.
std::unique_ptr<TableSource> openTableSource(const std::filesystem::path& file) {
  return std::make_unique<SqliteTableSource>(file);
}

}  // namespace asset8::db
