/*
 * Wraps another db::Store and forwards every read, schema and lock call unchanged. Each insert,
 * update, remove, removeWhere, emptyTable and execute first passes through write(), which counts
 * it and throws a StoreError on the armed write. A test can arm(0) once and read writes() to learn
 * how many writes a save makes, then arm each number in turn to stop the save at every point.
 * Table and tag definitions are never counted. Transactions are kept as a stack of db::Transaction
 * objects on the inner store.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/store.h"

namespace asset8::reg::testing {

// A store that passes everything to another one and fails the Nth write (insert,
// update, remove, delete or statement) with a StoreError, as a full disk or a lost
// server would in the middle of a save.
class FailingStore final : public db::Store {
 public:
  explicit FailingStore(db::Store& inner) : inner_(inner) {}

  // 0: never fail. Counting starts again at every arm().
  void arm(int failAtWrite) {
    // With failAtWrite 3, the first two counted writes go through and the third throws; the fourth
    // and later go through again, since write() tests for equality.
    failAt_ = failAtWrite;
    writes_ = 0;
  }
  // Counts grow even while disarmed, so after arm(0) this is the number of writes the last
  // operation made.
  int writes() const { return writes_; }

  const db::Schema& schema() const override { return inner_.schema(); }
  bool tableExists(std::string_view name) override { return inner_.tableExists(name); }
  void each(const db::Read& read, const std::function<bool(const db::Record&)>& visit) override {
    inner_.each(read, visit);
  }
  std::int64_t count(std::string_view table, const std::vector<db::Condition>& where) override {
    return inner_.count(table, where);
  }
  void insert(db::Record& record) override {
    write();
    inner_.insert(record);
  }
  void update(const db::Record& record) override {
    write();
    inner_.update(record);
  }
  void remove(const db::Record& record) override {
    write();
    inner_.remove(record);
  }
  std::int64_t removeWhere(std::string_view table,
                           const std::vector<db::Condition>& where) override {
    write();
    return inner_.removeWhere(table, where);
  }
  void emptyTable(std::string_view table) override {
    write();
    inner_.emptyTable(table);
  }
  // Schema changes pass straight through and never count toward the failing write.
  void createTable(const db::TableDef& def) override { inner_.createTable(def); }
  void dropTable(std::string_view table) override { inner_.dropTable(table); }
  void createTag(std::string_view table, const db::TagDef& tag) override {
    inner_.createTag(table, tag);
  }
  void dropTag(std::string_view table, std::string_view tag) override {
    inner_.dropTag(table, tag);
  }
  std::vector<std::string> tags(std::string_view table) override { return inner_.tags(table); }
  std::vector<std::string> columns(std::string_view table) override {
    return inner_.columns(table);
  }
  std::unique_ptr<db::TableLock> lockExclusive(std::string_view table) override {
    return inner_.lockExclusive(table);
  }
  std::unique_ptr<db::TableLock> tryLockRow(std::string_view table, std::int64_t rowId) override {
    return inner_.tryLockRow(table, rowId);
  }
  db::ResultSet userQuery(std::string_view sql) override { return inner_.userQuery(sql); }
  db::ResultSet query(std::string_view sql, const db::Params& params) override {
    return inner_.query(sql, params);
  }
  std::int64_t execute(std::string_view sql, const db::Params& params) override {
    write();
    return inner_.execute(sql, params);
  }
  std::string engineName() const override { return inner_.engineName(); }
  std::string engineVersion() const override { return inner_.engineVersion(); }

 protected:
  // Each begin() opens a transaction on the inner store and pushes it, so nested begins stack up.
  void begin() override { open_.push_back(std::make_unique<db::Transaction>(inner_)); }
  void commit() override {
    // Commits only the innermost open transaction, so calls must pair with begin() in reverse
    // order.
    open_.back()->commit();
    open_.pop_back();
  }
  // Drops the newest transaction without calling commit on it.
  void rollback() override { open_.pop_back(); }

 private:
  void write() {
    ++writes_;
    // Throws before the caller reaches the inner store, so the failing write itself is never
    // passed on, though it is counted.
    if (failAt_ != 0 && writes_ == failAt_) throw StoreError("disk I/O error");
  }

  db::Store& inner_;
  std::vector<std::unique_ptr<db::Transaction>> open_;
  int failAt_ = 0;
  int writes_ = 0;
};

}  // namespace asset8::reg::testing
