#include "db/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_map>

#include "core/error.h"
#include "core/text.h"
#include "db/dialect.h"
#include "db/sql_text.h"
#include "db/user_query.h"

namespace asset8::db {

namespace {

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

[[noreturn]] void fail(sqlite3* db, int rc) {
  const int ext = sqlite3_extended_errcode(db);
  if ((rc & 0xff) == SQLITE_CONSTRAINT &&
      (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY))
    throw KeyViolation();
  throw StoreError(sqlite3_errmsg(db));
}

// Text and blobs are bound in place: every caller keeps the value until the statement is
// reset and its bindings cleared (Impl::Use), and the engine copies nothing per row.
void bind(sqlite3* db, sqlite3_stmt* st, int index, const Value& v) {
  int rc = SQLITE_OK;
  const auto& var = v.variant();
  if (std::holds_alternative<std::monostate>(var)) {
    rc = sqlite3_bind_null(st, index);
  } else if (auto i = std::get_if<std::int64_t>(&var)) {
    rc = sqlite3_bind_int64(st, index, *i);
  } else if (auto d = std::get_if<double>(&var)) {
    rc = sqlite3_bind_double(st, index, *d);
  } else if (auto s = std::get_if<std::string>(&var)) {
    rc = sqlite3_bind_text(st, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
  } else if (auto m = std::get_if<Money>(&var)) {
    rc = sqlite3_bind_int64(st, index, m->units());
  } else if (auto dt = std::get_if<Date>(&var)) {
    const std::string iso = dt->toIso();
    rc = sqlite3_bind_text(st, index, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
  } else if (auto b = std::get_if<bool>(&var)) {
    rc = sqlite3_bind_int(st, index, *b ? 1 : 0);
  } else if (auto blob = std::get_if<Blob>(&var)) {
    rc = sqlite3_bind_blob(st, index, blob->data(), static_cast<int>(blob->size()), SQLITE_STATIC);
  }
  if (rc != SQLITE_OK) fail(db, rc);
}

Value column(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return Value(std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      return Value(Blob(p, p + sqlite3_column_bytes(st, i)));
    }
    default:
      return Value();
  }
}

// A column's value as the field holds it, read straight from the statement: the usual
// storage of each type without a value in between, anything else as fieldValue() has it.
// The column is taken once and read through the value calls, which skip the statement's
// checks of each column call: the store's connections hold no mutex, so the value needs none.
Value fieldColumn(const FieldDef& f, sqlite3_stmt* st, int i) {
  sqlite3_value* v = sqlite3_column_value(st, i);
  const int type = sqlite3_value_type(v);
  auto text = [&] {
    // The text first, then its length in bytes, as the engine documents the pair.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)));
  };
  switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo:
      if (type == SQLITE_TEXT) return Value(std::string(text()));
      if (type == SQLITE_NULL) return Value(std::string());
      break;
    case FieldType::Date:
      if (type == SQLITE_NULL) return Value();
      if (type == SQLITE_TEXT) return sql::dateOfText(text());
      break;
    case FieldType::Money:
      if (type == SQLITE_NULL) return Value();
      if (type == SQLITE_INTEGER) return Value(Money::fromUnits(sqlite3_value_int64(v)));
      break;
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc:
      if (type == SQLITE_NULL) return Value();
      if (type == SQLITE_INTEGER) return Value(static_cast<std::int64_t>(sqlite3_value_int64(v)));
      break;
    case FieldType::Double:
      if (type == SQLITE_NULL) return Value();
      if (type == SQLITE_FLOAT) return Value(sqlite3_value_double(v));
      break;
    default:
      break;
  }
  return sql::fieldValue(f, column(st, i));
}

// Binds the :NAME parameters of a statement from the named values (names in any case).
void bindNamed(sqlite3* db, sqlite3_stmt* st, const Params& params) {
  const int n = sqlite3_bind_parameter_count(st);
  for (int i = 1; i <= n; ++i) {
    const char* pname = sqlite3_bind_parameter_name(st, i);
    const std::string wanted = pname ? std::string(pname + 1) : std::string();
    const Value* found = nullptr;
    for (const auto& [name, value] : params)
      if (text::iequals(name, wanted)) found = &value;
    if (!found) throw StoreError("Parameter " + wanted + " has no value");
    bind(db, st, i, *found);
  }
}

class FileLock final : public TableLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override {
    flock(fd_, LOCK_UN);
    close(fd_);
  }

 private:
  int fd_;
};

// The row lock file of one table. It stays open for as long as the store or any row
// lock taken through it lives: closing it would drop every lock held through it.
class RowLockFile {
 public:
  explicit RowLockFile(int fd) : fd_(fd) {}
  ~RowLockFile() { close(fd_); }
  RowLockFile(const RowLockFile&) = delete;
  RowLockFile& operator=(const RowLockFile&) = delete;

  // False when another open of the file (another store, in this process or another)
  // holds the row, or this one does already: a lock of the same open file description
  // would simply be granted again. A row given back during the store's transaction is
  // still ours and is taken back.
  bool lock(std::int64_t rowId) {
    if (held_.count(rowId) > 0) return false;
    if (deferred_.erase(rowId) > 0) {
      held_.insert(rowId);
      return true;
    }
    struct flock range = byteOf(rowId, F_WRLCK);
    if (fcntl(fd_, F_OFD_SETLK, &range) != 0) {
      if (errno == EAGAIN || errno == EACCES) return false;
      throw StoreError(std::string("Cannot lock a row: ") + std::strerror(errno));
    }
    held_.insert(rowId);
    return true;
  }

  void unlock(std::int64_t rowId) {
    held_.erase(rowId);
    if (inTransaction_)
      deferred_.insert(rowId);
    else
      release(rowId);
  }

  // While the store's transaction is open, rows given back stay locked until it ends:
  // nobody else may start editing a row before what was written to it is committed.
  void beginTransaction() { inTransaction_ = true; }
  void endTransaction() {
    inTransaction_ = false;
    for (std::int64_t rowId : deferred_) release(rowId);
    deferred_.clear();
  }

 private:
  static struct flock byteOf(std::int64_t rowId, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(rowId);
    range.l_len = 1;
    return range;
  }

  void release(std::int64_t rowId) {
    struct flock range = byteOf(rowId, F_UNLCK);
    fcntl(fd_, F_OFD_SETLK, &range);
  }

  int fd_;
  bool inTransaction_ = false;
  std::set<std::int64_t> held_;
  std::set<std::int64_t> deferred_;
};

class RowLock final : public TableLock {
 public:
  RowLock(std::shared_ptr<RowLockFile> file, std::int64_t rowId)
      : file_(std::move(file)), rowId_(rowId) {}
  ~RowLock() override { file_->unlock(rowId_); }

 private:
  std::shared_ptr<RowLockFile> file_;
  std::int64_t rowId_;
};

}  // namespace

class SqliteStore::Impl {
 public:
  sqlite3* db = nullptr;
  int depth = 0;

  struct Cached {
    StmtPtr stmt;
    bool inUse = false;
  };
  std::unordered_map<std::string, Cached> cache;
  // The INSERT, UPDATE and SELECT texts of each table, made once.
  std::unordered_map<std::string, std::string> writeSql;
  // The row lock file of each table, opened when a row of it is first locked.
  std::unordered_map<std::string, std::shared_ptr<RowLockFile>> rowLockFiles;

  ~Impl() {
    cache.clear();
    if (db) sqlite3_close_v2(db);
    endTransaction();
  }

  void beginTransaction() {
    for (auto& [name, file] : rowLockFiles) file->beginTransaction();
  }
  void endTransaction() {
    for (auto& [name, file] : rowLockFiles) file->endTransaction();
  }

  void exec(const std::string& sql) {
    settle();
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "SQLite error";
      sqlite3_free(err);
      throw StoreError(msg);
    }
  }

  // A prepared statement, reset and unbound, from the cache. A statement that is
  // still being stepped (a nested read of the same shape) gets a fresh copy.
  class Use {
   public:
    Use(Impl& impl, const std::string& sql) {
      auto it = impl.cache.find(sql);
      if (it != impl.cache.end() && !it->second.inUse) {
        cached_ = &it->second;
      } else {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(impl.db, sql.c_str(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK) fail(impl.db, rc);
        if (it == impl.cache.end()) {
          cached_ = &impl.cache.emplace(sql, Cached{StmtPtr(raw), false}).first->second;
        } else {
          own_.reset(raw);
        }
      }
      if (cached_) cached_->inUse = true;
    }
    ~Use() {
      sqlite3_stmt* s = get();
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
      if (cached_) cached_->inUse = false;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return cached_ ? cached_->stmt.get() : own_.get(); }

   private:
    Cached* cached_ = nullptr;
    StmtPtr own_;
  };

  // Steps a statement that returns no rows; returns the rows changed.
  std::int64_t run(const std::string& sql, const std::vector<Value>& params) {
    checkSound();
    settle();
    return step(sql, params);
  }

  // The savepoints of the scopes opened so far are taken only when something is first
  // written inside them: a run opens one for every asset, and most assets of a re-run
  // write nothing. `opened` counts the savepoints taken, always the outermost ones;
  // savepoint k belongs to the scope at depth k + 1.
  int opened = 0;
  void settle() {
    while (opened < depth - 1) {
      if (!unsaved(opened + 1)) step("SAVEPOINT sp" + std::to_string(opened + 1), {});
      ++opened;
    }
  }

  // The scopes nested in the one at depth `overlapFrom` take no savepoint
  // (overlapNestedScopes; 0: none). Each savepoint costs a copy of every page its asset
  // touches that the batch touched before, a tenth of a run that writes. Should such a
  // scope be undone after it wrote, nothing can undo it alone: the transaction is spoilt,
  // and every later write and its commit say so.
  int overlapFrom = 0;
  bool spoilt = false;
  bool unsaved(int savepoint) const { return overlapFrom > 0 && savepoint >= overlapFrom; }
  void checkSound() const {
    if (spoilt) throw LateWriteFailure("An asset's writes were undone inside its batch");
  }
  // The scope that left its nested scopes without savepoints has ended.
  void endOverlap() {
    if (depth < overlapFrom) {
      overlapFrom = 0;
      spoilt = false;
    }
  }

 private:
  std::int64_t step(const std::string& sql, const std::vector<Value>& params) {
    Use use(*this, sql);
    for (size_t i = 0; i < params.size(); ++i)
      bind(db, use.get(), static_cast<int>(i + 1), params[i]);
    int rc;
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(db, rc);
    return sqlite3_changes64(db);
  }
};

SqliteStore::SqliteStore(std::filesystem::path file, const Schema& schema)
    : file_(std::move(file)), schema_(schema), impl_(std::make_unique<Impl>()) {}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& file,
                                               const Schema& schema, Mode mode) {
  std::error_code ec;
  if (mode == Mode::Create && std::filesystem::exists(file, ec))
    throw StoreError("Database " + file.string() + " already exists");
  if (mode != Mode::Create && !std::filesystem::exists(file, ec))
    throw StoreError("Database " + file.string() + " not found");
  if (mode == Mode::Create) {
    // Made here rather than by the engine, so that the file (and the log files the
    // engine gives the same mode) is readable by its owner only from the start.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("Cannot create " + file.string());
    ::close(fd);
  }
  // Set once, before the engine starts. Inside a savepoint (an asset's save nested in
  // another scope) the engine copies every page first changed into the savepoint's journal:
  // kept in memory up to 1 MB rather than the engine's 64 KB, the journal of a whole asset is
  // never written to a temporary file. Nothing reads the engine's memory statistics; kept,
  // they would cost a lock on every allocation.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 1 << 20);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  std::unique_ptr<SqliteStore> store(new SqliteStore(file, schema));
  int flags = SQLITE_OPEN_NOMUTEX;
  flags |= mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == Mode::Create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  store->impl_->db = db;
  if (rc != SQLITE_OK) {
    throw StoreError(db ? sqlite3_errmsg(db) : "Cannot open " + file.string());
  }
  sqlite3_extended_result_codes(db, 1);
  // Another workstation's writer holds the lock for the length of one asset's
  // transaction at most; wait for it rather than fail.
  sqlite3_busy_timeout(db, 30000);
  if (mode != Mode::ReadOnly) {
    store->impl_->exec("PRAGMA journal_mode=WAL");
    store->impl_->exec("PRAGMA synchronous=NORMAL");
    // A save rewrites the same few right-hand index pages asset after asset; copying the
    // log into the file every 40 MB rather than every 4 MB writes each of them far fewer
    // times. The log file is cut back to that size after a copy.
    store->impl_->exec("PRAGMA wal_autocheckpoint=10000");
    store->impl_->exec("PRAGMA journal_size_limit=41943040");
  }
  // A register of a hundred thousand assets keeps its hot index pages in 32 MB of cache
  // instead of reading them back from the file system on every save.
  store->impl_->exec("PRAGMA cache_size=-32768");
  store->impl_->exec("PRAGMA foreign_keys=OFF");
  if (mode != Mode::Create) store->syncSchema();
  return store;
}

std::string SqliteStore::engineVersion() const {
  return sqlite3_libversion();
}

bool SqliteStore::tableExists(std::string_view name) {
  const Value canon(canonicalTableName(name));
  Impl::Use use(*impl_, "SELECT 1 FROM sqlite_master WHERE type='table' AND upper(name)=?1");
  bind(impl_->db, use.get(), 1, canon);
  return sqlite3_step(use.get()) == SQLITE_ROW;
}

std::vector<std::string> SqliteStore::columns(std::string_view table) {
  std::vector<std::string> out;
  const Value canon(canonicalTableName(table));
  Impl::Use use(*impl_, "SELECT name FROM pragma_table_info(?1)");
  bind(impl_->db, use.get(), 1, canon);
  while (sqlite3_step(use.get()) == SQLITE_ROW) out.push_back(column(use.get(), 0).toString());
  return out;
}

void SqliteStore::syncTable(const std::string& name) {
  const TableDef* def = schema_.find(name);
  const std::vector<std::string> actual = columns(name);
  if (actual.empty()) return;
  TableDef copy;
  copy.name = def ? def->name : canonicalTableName(name);
  copy.optional = def ? def->optional : false;
  bool same = def && def->fields.size() == actual.size();
  for (size_t i = 0; i < actual.size(); ++i) {
    const FieldDef* f = def ? def->field(actual[i]) : nullptr;
    if (f) {
      copy.fields.push_back(*f);
      same = same && def->fields[i].name == f->name;
    } else {
      copy.fields.push_back({actual[i], FieldType::Memo, 0});
      same = false;
    }
  }
  if (same) return;
  if (def) {
    for (const auto& tag : def->tags) {
      bool ok = true;
      for (const auto& seg : tag.segments) ok = ok && copy.field(seg.field);
      if (ok) copy.tags.push_back(tag);
    }
  }
  copy.index();
  schema_.add(std::move(copy));
}

void SqliteStore::syncSchema() {
  std::vector<std::string> names;
  {
    Impl::Use use(*impl_,
                  "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                  "'sqlite_%'");
    while (sqlite3_step(use.get()) == SQLITE_ROW) names.push_back(column(use.get(), 0).toString());
  }
  for (const auto& n : names) syncTable(n);
}

void SqliteStore::each(const Read& read, const std::function<bool(const Record&)>& visit) {
  scan(read, [&](Record& rec) { return visit(rec); });
}

std::vector<Record> SqliteStore::read(const Read& read) {
  std::vector<Record> out;
  scan(read, [&](Record& rec) {
    out.push_back(std::move(rec));
    return true;
  });
  return out;
}

void SqliteStore::scan(const Read& read, const std::function<bool(Record&)>& visit) {
  auto def = table(read.table);
  std::string& columns =
      impl_->writeSql["S" + def->name + "/" + std::to_string(def->fields.size())];
  if (columns.empty()) columns = sql::selectColumns(*def, "rowid");
  const sql::Statement st = sql::select(*def, read, columns, "rowid");
  Impl::Use use(*impl_, st.sql);
  for (size_t i = 0; i < st.params.size(); ++i)
    bind(impl_->db, use.get(), static_cast<int>(i + 1), st.params[i]);
  int rc;
  const size_t n = def->fields.size();
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    std::vector<Value> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i)
      values.push_back(fieldColumn(def->fields[i], use.get(), static_cast<int>(i + 1)));
    Record rec(def, std::move(values), sqlite3_column_int64(use.get(), 0));
    if (!visit(rec)) return;
  }
  if (rc != SQLITE_DONE) fail(impl_->db, rc);
}

std::int64_t SqliteStore::count(std::string_view table, const std::vector<Condition>& where) {
  auto def = this->table(table);
  std::vector<Value> params;
  const std::string sqlText =
      "SELECT COUNT(*) FROM " + quoteIdent(def->name) + sql::where(*def, where, params);
  Impl::Use use(*impl_, sqlText);
  for (size_t i = 0; i < params.size(); ++i)
    bind(impl_->db, use.get(), static_cast<int>(i + 1), params[i]);
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_ROW) fail(impl_->db, rc);
  return sqlite3_column_int64(use.get(), 0);
}

void SqliteStore::insert(Record& record) {
  const TableDef& def = record.table();
  std::vector<Value> params;
  params.reserve(def.fields.size());
  int autoInc = -1;
  bool autoIncGiven = false;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    if (f.type == FieldType::AutoInc) {
      autoInc = static_cast<int>(i);
      if (record[i].isNull() || record[i].toInt() == 0) continue;
      autoIncGiven = true;
    }
    params.push_back(sql::storageValue(f, record[i]));
  }
  // The text of a table's INSERT depends only on whether its AutoInc value is given.
  std::string& text = impl_->writeSql[std::string(autoIncGiven ? "I+" : "I-") + def.name + "/" +
                                      std::to_string(def.fields.size())];
  if (text.empty()) {
    std::string cols, vals;
    int n = 0;
    for (const auto& f : def.fields) {
      if (f.type == FieldType::AutoInc && !autoIncGiven) continue;
      if (n++) {
        cols += ", ";
        vals += ", ";
      }
      cols += quoteIdent(f.name);
      vals += "?" + std::to_string(n);
    }
    text = "INSERT INTO " + quoteIdent(def.name) + " (" + cols + ") VALUES (" + vals + ")";
  }
  impl_->run(text, params);
  const std::int64_t id = sqlite3_last_insert_rowid(impl_->db);
  record.setRowId(id);
  if (autoInc >= 0) record[static_cast<size_t>(autoInc)] = Value(id);
  // What was written is what a read gives back: trimmed and cut text.
  size_t p = 0;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    if (static_cast<int>(i) == autoInc && !autoIncGiven) continue;
    if (def.fields[i].type == FieldType::Char) record[i] = std::move(params[p]);
    ++p;
  }
}

void SqliteStore::update(const Record& record) {
  if (!record.stored()) throw StoreError("Record of " + record.table().name + " not stored");
  const TableDef& def = record.table();
  std::vector<Value> params;
  params.reserve(def.fields.size() + 1);
  for (size_t i = 0; i < def.fields.size(); ++i) {
    if (def.fields[i].type == FieldType::AutoInc) continue;
    params.push_back(sql::storageValue(def.fields[i], record[i]));
  }
  params.push_back(Value(record.rowId()));
  std::string& text = impl_->writeSql["U" + def.name + "/" + std::to_string(def.fields.size())];
  if (text.empty()) {
    std::string sets;
    int n = 0;
    for (const auto& f : def.fields) {
      if (f.type == FieldType::AutoInc) continue;
      if (n++) sets += ", ";
      sets += quoteIdent(f.name) + " = ?" + std::to_string(n);
    }
    text = "UPDATE " + quoteIdent(def.name) + " SET " + sets + " WHERE rowid = ?" +
           std::to_string(n + 1);
  }
  impl_->run(text, params);
}

void SqliteStore::remove(const Record& record) {
  if (!record.stored()) throw StoreError("Record of " + record.table().name + " not stored");
  impl_->run("DELETE FROM " + quoteIdent(record.table().name) + " WHERE rowid = ?1",
             {Value(record.rowId())});
}

std::int64_t SqliteStore::removeWhere(std::string_view table, const std::vector<Condition>& where) {
  auto def = this->table(table);
  std::vector<Value> params;
  std::string sqlText = "DELETE FROM " + quoteIdent(def->name) + sql::where(*def, where, params);
  return impl_->run(sqlText, params);
}

void SqliteStore::emptyTable(std::string_view table) {
  impl_->run("DELETE FROM " + quoteIdent(this->table(table)->name), {});
}

void SqliteStore::createTable(const TableDef& def) {
  impl_->writeSql.clear();
  impl_->exec(sql::createTable(def, SqlFlavor::Sqlite));
  for (const auto& tag : def.tags) impl_->exec(sql::createIndex(def, tag));
  TableDef copy = def;
  copy.index();
  schema_.add(std::move(copy));
}

void SqliteStore::createSchemaTables() {
  Transaction tx(*this);
  for (const auto& t : schema_.tables()) {
    if (t->optional) continue;
    impl_->exec(sql::createTable(*t, SqlFlavor::Sqlite));
    for (const auto& tag : t->tags) impl_->exec(sql::createIndex(*t, tag));
  }
  tx.commit();
}

void SqliteStore::dropTable(std::string_view table) {
  impl_->cache.clear();
  impl_->writeSql.clear();
  impl_->exec("DROP TABLE IF EXISTS " + quoteIdent(canonicalTableName(table)));
}

void SqliteStore::createTag(std::string_view table, const TagDef& tag) {
  impl_->exec(sql::createIndex(*this->table(table), tag));
}

void SqliteStore::dropTag(std::string_view table, std::string_view tag) {
  TagDef t;
  t.name = std::string(tag);
  impl_->cache.clear();
  impl_->writeSql.clear();
  impl_->exec("DROP INDEX IF EXISTS " + quoteIdent(sql::indexName(*this->table(table), t)));
}

std::vector<std::string> SqliteStore::tags(std::string_view table) {
  const std::string name = this->table(table)->name;
  const Value bound(name);
  std::vector<std::string> out;
  Impl::Use use(*impl_,
                "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 "
                "AND sql IS NOT NULL ORDER BY name");
  bind(impl_->db, use.get(), 1, bound);
  const std::string prefix = name + "$";
  while (sqlite3_step(use.get()) == SQLITE_ROW) {
    std::string idx = column(use.get(), 0).toString();
    if (idx.starts_with(prefix)) out.push_back(idx.substr(prefix.size()));
  }
  return out;
}

void SqliteStore::rebuildTags(std::string_view table) {
  Store::rebuildTags(table);
  impl_->cache.clear();
  impl_->writeSql.clear();
  impl_->exec("REINDEX " + quoteIdent(this->table(table)->name));
}

std::string SqliteStore::checkIntegrity() {
  std::string out;
  Impl::Use use(*impl_, "PRAGMA integrity_check");
  while (sqlite3_step(use.get()) == SQLITE_ROW) {
    if (!out.empty()) out += "\n";
    out += column(use.get(), 0).toString();
  }
  return out;
}

std::unique_ptr<TableLock> SqliteStore::lockExclusive(std::string_view table) {
  const std::string name = this->table(table)->name;
  const std::string lockFile = file_.string() + "." + name + ".lock";
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreError("Cannot open lock file " + lockFile);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    throw StoreError("Table " + name + " is in use by another user");
  }
  return std::make_unique<FileLock>(fd);
}

std::unique_ptr<TableLock> SqliteStore::tryLockRow(std::string_view table, std::int64_t rowId) {
  const std::string name = this->table(table)->name;
  if (rowId <= 0) throw StoreError("A row of " + name + " that is not stored cannot be locked");
  std::shared_ptr<RowLockFile>& file = impl_->rowLockFiles[name];
  if (!file) {
    const std::string lockFile = file_.string() + "." + name + ".rows";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      impl_->rowLockFiles.erase(name);
      throw StoreError("Cannot open lock file " + lockFile);
    }
    file = std::make_shared<RowLockFile>(fd);
    if (impl_->depth > 0) file->beginTransaction();
  }
  if (!file->lock(rowId)) return nullptr;
  return std::make_unique<RowLock>(file, rowId);
}

namespace {

// The rows of a prepared statement, typed by the fields they come from.
ResultSet readRows(sqlite3* db, sqlite3_stmt* st, const Schema& schema) {
  ResultSet rs;
  const int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) {
    rs.columns.emplace_back(sqlite3_column_name(st, i));
    const FieldDef* origin = nullptr;
    const char* tbl = sqlite3_column_table_name(st, i);
    const char* col = sqlite3_column_origin_name(st, i);
    if (tbl && col) {
      if (const TableDef* t = schema.find(tbl)) origin = t->field(col);
    }
    rs.origins.push_back(origin);
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<Value> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Value v = column(st, i);
      const FieldDef* origin = rs.origins[static_cast<size_t>(i)];
      row.push_back(origin ? sql::fieldValue(*origin, v) : std::move(v));
    }
    rs.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) fail(db, rc);
  return rs;
}

// What a typed query may do, asked by the engine while it prepares the statement: read
// the company's own tables but not the hidden fields, and call the allowed functions.
struct UserQueryGuard {
  const Schema* schema = nullptr;
  std::string refusal;
};

int authorizeUserQuery(void* data, int action, const char* p3, const char* p4, const char* dbName,
                       const char*) {
  auto& guard = *static_cast<UserQueryGuard*>(data);
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_READ:
      // COUNT(*) reads a table without naming its database; nothing can be attached to
      // this connection, so only "temp" is another one.
      if (!p3 || (dbName && std::strcmp(dbName, "main") != 0) || !guard.schema->find(p3)) {
        guard.refusal = std::string("\"") + (p3 ? p3 : "") +
                        "\" is not a table of the company and cannot be read here.";
        return SQLITE_DENY;
      }
      if (p4 && isHiddenField(p3, p4)) {
        guard.refusal = std::string("The field ") + p3 + "." + p4 + " cannot be read here.";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (p4 && isAllowedFunction(p4)) return SQLITE_OK;
      guard.refusal = std::string("The function ") + (p4 ? p4 : "") + " cannot be used here.";
      return SQLITE_DENY;
    default:
      guard.refusal = "Only a single SELECT statement can be run here.";
      return SQLITE_DENY;
  }
}

}  // namespace

ResultSet SqliteStore::query(std::string_view sqlText, const Params& params) {
  const TranslatedSql tr = translateSql(sqlText, schema_, SqlFlavor::Sqlite);
  Impl::Use use(*impl_, tr.sql);
  sqlite3_stmt* st = use.get();
  bindNamed(impl_->db, st, params);
  return readRows(impl_->db, st, schema_);
}

ResultSet SqliteStore::userQuery(std::string_view sqlText) {
  checkUserQuery(sqlText);
  const TranslatedSql tr = translateSql(sqlText, schema_, SqlFlavor::Sqlite);
  if (!tr.params.empty()) throw StoreError("A typed query cannot have parameters.");
  // Prepared afresh, never from the statement cache, so that the engine asks the guard
  // about every table, field and function the statement touches; the guard stays for
  // the run, as a statement may be prepared again while it steps.
  UserQueryGuard guard{&schema_, {}};
  sqlite3* db = impl_->db;
  sqlite3_set_authorizer(db, authorizeUserQuery, &guard);
  struct Unset {
    sqlite3* db;
    ~Unset() { sqlite3_set_authorizer(db, nullptr, nullptr); }
  } unset{db};
  sqlite3_stmt* raw = nullptr;
  const int rc =
      sqlite3_prepare_v2(db, tr.sql.c_str(), static_cast<int>(tr.sql.size()), &raw, nullptr);
  StmtPtr st(raw);
  if (rc != SQLITE_OK) {
    if (!guard.refusal.empty()) throw BusinessError(guard.refusal);
    fail(db, rc);
  }
  if (!st) throw StoreError("Only a single SELECT statement can be run here.");
  if (!sqlite3_stmt_readonly(st.get())) throw StoreError("A typed query cannot change data.");
  try {
    return readRows(db, st.get(), schema_);
  } catch (const StoreError&) {
    if (!guard.refusal.empty()) throw BusinessError(guard.refusal);
    throw;
  }
}

std::int64_t SqliteStore::execute(std::string_view sqlText, const Params& params) {
  const TranslatedSql tr = translateSql(sqlText, schema_, SqlFlavor::Sqlite);
  std::int64_t changed = 0;
  impl_->settle();
  {
    Impl::Use use(*impl_, tr.sql);
    sqlite3_stmt* st = use.get();
    bindNamed(impl_->db, st, params);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(impl_->db, rc);
    changed = sqlite3_changes64(impl_->db);
  }
  const std::string head = text::upper(text::trim(tr.sql).substr(0, 6));
  if (head == "ALTER " || head == "CREATE" || head == "DROP T") {
    impl_->cache.clear();
    impl_->writeSql.clear();
    syncSchema();
  }
  return changed;
}

// A nested scope's savepoint is taken by the first write inside it (Impl::settle); a
// scope that wrote nothing has nothing to release or undo.
void SqliteStore::begin() {
  if (impl_->depth == 0) {
    impl_->exec("BEGIN IMMEDIATE");
    impl_->beginTransaction();
  }
  ++impl_->depth;
}

void SqliteStore::commit() {
  // The depth only drops once the commit went through, so that a failed commit is
  // still rolled back by the transaction's scope.
  const int d = impl_->depth - 1;
  if (d < impl_->overlapFrom) impl_->checkSound();
  if (d == 0) {
    impl_->exec("COMMIT");
  } else if (impl_->opened >= d) {
    if (!impl_->unsaved(d)) impl_->run("RELEASE sp" + std::to_string(d), {});
    impl_->opened = d - 1;
  }
  impl_->depth = d;
  impl_->endOverlap();
  if (d == 0) impl_->endTransaction();
}

void SqliteStore::rollback() {
  --impl_->depth;
  impl_->endOverlap();
  if (impl_->depth == 0) {
    impl_->opened = 0;
    impl_->endTransaction();
    impl_->exec("ROLLBACK");
  } else if (impl_->opened >= impl_->depth) {
    impl_->opened = impl_->depth - 1;
    if (impl_->unsaved(impl_->depth)) {
      impl_->spoilt = true;
    } else {
      const std::string sp = "sp" + std::to_string(impl_->depth);
      impl_->exec("ROLLBACK TO " + sp + "; RELEASE " + sp);
    }
  }
}

void SqliteStore::overlapNestedScopes() {
  if (impl_->depth > 0 && impl_->overlapFrom == 0) impl_->overlapFrom = impl_->depth;
}

}  // namespace asset8::db
