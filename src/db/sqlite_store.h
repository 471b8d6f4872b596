#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "db/store.h"

struct sqlite3;

namespace asset8::db {

// The embedded store: one SQLite file per company (and one for the catalogue). WAL
// journal, and writers of other workstations wait for the lock rather than fail.
class SqliteStore final : public Store {
 public:
  enum class Mode { ReadWrite, ReadOnly, Create };

  // Opens (or with Mode::Create makes) the database file. With Create the file must
  // not exist yet; the caller creates the tables it wants.
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, const Schema& schema,
                                           Mode mode = Mode::ReadWrite);
  ~SqliteStore() override;

  const Schema& schema() const override { return schema_; }
  bool tableExists(std::string_view name) override;

  void each(const Read& read, const std::function<bool(const Record&)>& visit) override;
  std::vector<Record> read(const Read& read) override;
  std::int64_t count(std::string_view table, const std::vector<Condition>& where) override;
  void insert(Record& record) override;
  void update(const Record& record) override;
  void remove(const Record& record) override;
  std::int64_t removeWhere(std::string_view table, const std::vector<Condition>& where) override;
  void emptyTable(std::string_view table) override;

  void createTable(const TableDef& def) override;
  void dropTable(std::string_view table) override;
  void createTag(std::string_view table, const TagDef& tag) override;
  void dropTag(std::string_view table, std::string_view tag) override;
  std::vector<std::string> tags(std::string_view table) override;
  std::vector<std::string> columns(std::string_view table) override;
  void rebuildTags(std::string_view table) override;
  std::string checkIntegrity() override;

  std::unique_ptr<TableLock> lockExclusive(std::string_view table) override;
  // A byte of the table's row lock file (at the row identity), locked by the open file
  // description: another store conflicts as another process does, and the system lets
  // go of the locks of a process that dies.
  std::unique_ptr<TableLock> tryLockRow(std::string_view table, std::int64_t rowId) override;

  ResultSet query(std::string_view sql, const Params& params = {}) override;
  std::int64_t execute(std::string_view sql, const Params& params = {}) override;
  ResultSet userQuery(std::string_view sql) override;
  void overlapNestedScopes() override;

  std::string engineName() const override { return "SQLite"; }
  std::string engineVersion() const override;

  const std::filesystem::path& file() const { return file_; }
  // Every table of the schema that is not optional, with its tags.
  void createSchemaTables();

 protected:
  void begin() override;
  void commit() override;
  void rollback() override;

 private:
  // The rows of a read, each made once and handed over to be kept or let go.
  void scan(const Read& read, const std::function<bool(Record&)>& visit);
  class Impl;
  SqliteStore(std::filesystem::path file, const Schema& schema);
  // Brings the table definitions in line with the columns the file really has.
  void syncTable(const std::string& name);
  void syncSchema();

  std::filesystem::path file_;
  Schema schema_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace asset8::db
