#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/store.h"

namespace asset8::db {

// The shared server store: a company is one schema of a PostgreSQL database, and every
// workstation that works on it holds its own connection.
//
// Writes made while a transaction is open are not sent one network round trip each.
// Inserted rows get their row identity and AutoInc values at once, from numbers reserved
// on the server; they, and the rows updated or deleted one by one, wait and travel
// together, in the order they were made, with the next call that needs the server's
// answer: a read, a count, the end of a Transaction scope (savepoint or commit). Many
// rows of one table go by COPY, the rest in the server's pipeline mode together with that
// call's own statement. A write the server refuses (a row that breaks a unique tag:
// KeyViolation) is therefore reported by that later call, at the latest by the commit of
// the scope it was made in; a Transaction around a single write still catches it exactly.
//
// A run saving asset after asset lets the nested scopes of its batch end overlapping
// (overlapNestedScopes): a scope's end then waits for nothing, its savepoint is left out
// when the server has not seen it yet, its rows join those of the scopes before it, and
// the writes of a few dozen scopes go together while the run works out the next ones.
// A refusal among them is told late (LateWriteFailure), and the batch is done again.
//
// As on any PostgreSQL server, a statement that fails inside a transaction spoils the
// transaction: the commit then fails too, rather than reporting success. A nested
// Transaction (a savepoint) around work that may fail keeps the rest of the
// transaction usable, on both stores.
//
// Transactions read committed rows: unlike the embedded store, which lets one writer at
// a time into a transaction, two workstations may both read a value and then both
// write. Counters shared between workstations are changed by one UPDATE
// (SET X = X + 1), or under lockExclusive().
class PgStore final : public Store {
 public:
  enum class Mode { ReadWrite, ReadOnly, Create };

  // Connects with a libpq connection string ("host=... port=... dbname=... user=...";
  // a password comes from PGPASSWORD or the password file, as libpq reads them) and
  // works in the schema of that name. With Mode::Create the schema must not exist yet
  // and is created empty; otherwise it must exist.
  static std::unique_ptr<PgStore> open(const std::string& connectionInfo,
                                       const std::string& schemaName, const Schema& schema,
                                       Mode mode = Mode::ReadWrite);
  ~PgStore() override;

  // A connection string from its parts, each value quoted so that none can bring in
  // settings of its own. Empty parts are left out: libpq's defaults and environment
  // (PGHOST, PGPORT, ...) apply.
  static std::string connectionInfo(const std::string& host, const std::string& port,
                                    const std::string& database, const std::string& user);

  // The schema that holds a company: its code in lower case. Throws StoreError for a
  // code that cannot name one (only letters, digits, '_' and '-').
  static std::string schemaNameFor(std::string_view companyCode);
  static bool schemaExists(const std::string& connectionInfo, const std::string& schemaName);
  // Removes a schema with every table in it; nothing happens when it does not exist.
  static void dropSchema(const std::string& connectionInfo, const std::string& schemaName);

  // A session-level advisory lock of the server named by a text, shared or exclusive, on
  // a connection of its own: it lasts exactly as long as the returned object, and the
  // server lets it go when a workstation dies. nullptr when another connection holds it in
  // a way that conflicts.
  static std::unique_ptr<TableLock> tryLockName(const std::string& connectionInfo,
                                                std::string_view name, bool exclusive);

  const Schema& schema() const override { return schema_; }
  const std::string& schemaName() const { return schemaName_; }
  bool tableExists(std::string_view name) override;

  void each(const Read& read, const std::function<bool(const Record&)>& visit) override;
  std::vector<Record> read(const Read& read) override;
  std::vector<std::vector<Record>> readAll(const std::vector<Read>& reads) override;
  std::int64_t count(std::string_view table, const std::vector<Condition>& where) override;
  void insert(Record& record) override;
  void update(const Record& record) override;
  void remove(const Record& record) override;
  std::int64_t removeWhere(std::string_view table, const std::vector<Condition>& where) override;
  void eraseWhere(std::string_view table, const std::vector<Condition>& where) override;
  void emptyTable(std::string_view table) override;

  void createTable(const TableDef& def) override;
  void dropTable(std::string_view table) override;
  void createTag(std::string_view table, const TagDef& tag) override;
  void dropTag(std::string_view table, std::string_view tag) override;
  std::vector<std::string> tags(std::string_view table) override;
  std::vector<std::string> columns(std::string_view table) override;
  void rebuildTags(std::string_view table) override;
  std::string checkIntegrity() override;

  // A session-level advisory lock of the server: it belongs to this connection, so a
  // workstation that dies loses it with its connection.
  std::unique_ptr<TableLock> lockExclusive(std::string_view table) override;
  // The two-key advisory lock (table, row identity), which the server keeps apart from
  // the one-key table locks; like them it goes with the connection.
  std::unique_ptr<TableLock> tryLockRow(std::string_view table, std::int64_t rowId) override;
  std::vector<std::unique_ptr<TableLock>> tryLockRows(
      std::string_view table, const std::vector<std::int64_t>& rowIds) override;
  void lockRows(const Read& read) override;
  // Scopes that end while this is on wait for no answer; one pipeline of their writes at
  // a time is left unanswered.
  void overlapNestedScopes() override;

  ResultSet query(std::string_view sql, const Params& params = {}) override;
  std::int64_t execute(std::string_view sql, const Params& params = {}) override;
  void executeQueued(std::string_view sql, const Params& params = {}) override;
  ResultSet userQuery(std::string_view sql) override;

  std::string engineName() const override { return "PostgreSQL"; }
  std::string engineVersion() const override;

  // Every table of the schema that is not optional, with its tags.
  void createSchemaTables();

 protected:
  void begin() override;
  void commit() override;
  void rollback() override;

 private:
  class Impl;
  PgStore(std::string schemaName, const Schema& schema);
  void syncSchema();
  std::vector<std::string> readColumns(std::string_view table);
  // A DELETE of the rows matching the conditions, its parameters added to `params`.
  std::string deleteText(std::string_view table, const std::vector<Condition>& where,
                         std::vector<Value>& params) const;

  std::string schemaName_;
  Schema schema_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace asset8::db
