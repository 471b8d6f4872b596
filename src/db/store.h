#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/record.h"
#include "db/schema.h"
#include "db/value.h"

namespace asset8::db {

// Named parameters of an SQL text (":ASSET_CODE" is bound as {"ASSET_CODE", value}).
using Params = std::vector<std::pair<std::string, Value>>;

// One condition of a table read. EqNoCase compares without regard to case, as the
// UPPER(...) tags search.
struct Condition {
  enum class Op { Eq, EqNoCase, Ne, Lt, Le, Gt, Ge, IsNull, NotNull, StartsWith };
  std::string field;
  Op op = Op::Eq;
  Value value;

  friend bool operator==(const Condition&, const Condition&) = default;
};

inline Condition eq(FieldName field, Value v) {
  return {std::string(field), Condition::Op::Eq, std::move(v)};
}
inline Condition eqNoCase(FieldName field, Value v) {
  return {std::string(field), Condition::Op::EqNoCase, std::move(v)};
}

// An ordered, filtered, ranged read of one table. An order entry is a field name,
// optionally "UPPER(FIELD)" or with a trailing " DESC".
struct Read {
  Read() = default;
  Read(TableName tableName, std::vector<Condition> conditions = {},
       std::vector<std::string> order = {}, std::optional<std::int64_t> rowLimit = {})
      : table(tableName),
        where(std::move(conditions)),
        orderBy(std::move(order)),
        limit(rowLimit) {}

  std::string table;
  std::vector<Condition> where;
  std::vector<std::string> orderBy;
  std::optional<std::int64_t> limit;

  Read& filter(Condition c) {
    where.push_back(std::move(c));
    return *this;
  }
  Read& order(FieldName field) {
    orderBy.emplace_back(field);
    return *this;
  }
  Read& orderDescending(FieldName field) {
    orderBy.push_back(std::string(field) + " DESC");
    return *this;
  }

  friend bool operator==(const Read&, const Read&) = default;
};

// The first of a read's rows, if it gave any.
inline std::optional<Record> firstOf(std::vector<Record>&& rows) {
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

class Store;

// Scope of one transaction: rolled back unless commit() was called. Nested scopes
// join the outer transaction.
class Transaction {
 public:
  explicit Transaction(Store& store);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Store* store_;
  bool done_ = false;
};

// Exclusive use of a table, or of one row, as a lock between workstations; released by
// the destructor and, should the process die, by the operating system or the server.
class TableLock {
 public:
  virtual ~TableLock() = default;
};

// What the system asks of the database engine (one company, or the catalogue).
// Table names are accepted in any case, with or without ".ADT".
class Store {
 public:
  virtual ~Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The schema the store was opened with.
  virtual const Schema& schema() const = 0;
  // Definition of a table of the schema; throws StoreError naming an unknown table.
  std::shared_ptr<const TableDef> table(std::string_view name) const;
  // Whether the table is present in this database (optional tables may be missing).
  virtual bool tableExists(std::string_view name) = 0;
  // A fresh record of a table, every field null.
  Record newRecord(TableName table) const { return Record(this->table(table)); }

  // Reads.
  virtual void each(const Read& read, const std::function<bool(const Record&)>& visit) = 0;
  virtual std::vector<Record> read(const Read& read);
  std::optional<Record> first(const Read& read);
  virtual std::int64_t count(std::string_view table, const std::vector<Condition>& where) = 0;
  // Several reads, each read's rows in a list of its own: a server answers them all in
  // one round trip.
  virtual std::vector<std::vector<Record>> readAll(const std::vector<Read>& reads);
  // Seek on the leading segments of a tag: the first row, in tag order, whose first
  // values.size() segments equal the values (UPPER segments without regard to case).
  std::optional<Record> seek(std::string_view table, std::string_view tag,
                             const std::vector<Value>& values);
  // The read seek() makes, for reading it together with others.
  Read seekRead(std::string_view table, std::string_view tag,
                const std::vector<Value>& values) const;

  // Writes of one row. insert() fills AutoInc fields and the row identity; a row that
  // breaks a unique tag throws KeyViolation ("Key violation.").
  virtual void insert(Record& record) = 0;
  virtual void update(const Record& record) = 0;
  virtual void remove(const Record& record) = 0;
  // Deletes the rows matching the conditions; returns how many.
  virtual std::int64_t removeWhere(std::string_view table, const std::vector<Condition>& where) = 0;
  // The same for a caller that needs no count: in a transaction a server store sends it
  // with the next statement that needs an answer.
  virtual void eraseWhere(std::string_view table, const std::vector<Condition>& where) {
    removeWhere(table, where);
  }
  virtual void emptyTable(std::string_view table) = 0;

  // Structure.
  virtual void createTable(const TableDef& def) = 0;
  virtual void dropTable(std::string_view table) = 0;
  virtual void createTag(std::string_view table, const TagDef& tag) = 0;
  virtual void dropTag(std::string_view table, std::string_view tag) = 0;
  // Tag names present on a table.
  virtual std::vector<std::string> tags(std::string_view table) = 0;
  // Field names present on a table, in order.
  virtual std::vector<std::string> columns(std::string_view table) = 0;
  // Gives the table the tags of the schema it lacks, then has the engine build every
  // index of the table afresh from its rows (a damaged index comes back whole).
  virtual void rebuildTags(std::string_view table);
  // The engine's own check of the whole database: "ok", or what it found wrong.
  virtual std::string checkIntegrity() { return "ok"; }

  // Exclusive use of a table as a cross-workstation lock. Throws StoreError when
  // somebody else holds it.
  virtual std::unique_ptr<TableLock> lockExclusive(std::string_view table) = 0;

  // Exclusive use of one row (by its row identity) between workstations, for as long as
  // it is being edited. Another row of the table stays free. Refused to any other
  // connection, and to this one while it holds the row already. nullptr when refused.
  // A lock given back while a transaction of this store is open is held until the
  // transaction ends, so that nobody else starts editing the row before what was written
  // to it is committed; this store may take it again meanwhile.
  virtual std::unique_ptr<TableLock> tryLockRow(std::string_view table, std::int64_t rowId) = 0;
  // The same, throwing StoreError when somebody else holds the row.
  std::unique_ptr<TableLock> lockRow(std::string_view table, std::int64_t rowId);
  // tryLockRow for several rows at once (a run takes a stretch of assets): a lock, or
  // nullptr, for each row identity in turn.
  virtual std::vector<std::unique_ptr<TableLock>> tryLockRows(
      std::string_view table, const std::vector<std::int64_t>& rowIds);

  // Inside a transaction: the rows a read picks are kept from every other connection's
  // writes until the transaction ends, taken one after the other in the read's order, and
  // the call waits for those another transaction is writing. Every road that writes an
  // asset and its rows takes the asset row first and several of them in key order, so
  // that two of them never wait for each other. A store whose transactions already keep
  // out every other writer has nothing to do.
  virtual void lockRows(const Read& read) { (void)read; }

  // For the rest of the open transaction, a nested scope that commits need not wait for
  // the server's answer: its writes travel while the caller goes on to the next item (a
  // run saving asset after asset in a batch). A write the server refuses is then told by
  // a later call, at the latest by the commit of the transaction, with LateWriteFailure;
  // the transaction is spoilt, and the caller rolls it back and does its work again
  // without this. A company folder answers every write at once, but leaves out the
  // nested scopes' savepoints instead: one undone after it wrote spoils the transaction
  // alike (LateWriteFailure from the next write and from the commit).
  virtual void overlapNestedScopes() {}

  // SQL in the system's own dialect (quoted table files with alias, quoted
  // identifiers in any case, TRUE/FALSE, concat, substring, :NAME parameters).
  virtual ResultSet query(std::string_view sql, const Params& params = {}) = 0;
  // UPDATE/DELETE/INSERT/ALTER; returns the rows changed.
  virtual std::int64_t execute(std::string_view sql, const Params& params = {}) = 0;
  // execute() for a statement whose count nobody needs: inside a transaction the store
  // may hold it back and send it with the next call that needs an answer, which then
  // tells its failure (the commit at the latest).
  virtual void executeQueued(std::string_view sql, const Params& params = {}) {
    execute(sql, params);
  }
  // A SELECT typed by a user rather than written by the system (db/user_query.h): it
  // reads the tables of this store and nothing else, changes nothing, calls only the
  // harmless functions, and a read of a hidden field refuses the whole statement. Every
  // refusal throws StoreError.
  virtual ResultSet userQuery(std::string_view sql) = 0;

  virtual std::string engineName() const = 0;
  virtual std::string engineVersion() const = 0;

 protected:
  Store() = default;
  friend class Transaction;
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

}  // namespace asset8::db
