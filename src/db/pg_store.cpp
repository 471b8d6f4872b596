#include "db/pg_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/error.h"
#include "core/text.h"
#include "db/dialect.h"
#include "db/sql_text.h"
#include "db/user_query.h"

namespace asset8::db {

namespace {

// Type identities of the server's built-in types (fixed numbers of its catalogue).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kBpchar = 1042;
constexpr Oid kNumeric = 1700;

constexpr const char* kRowId = "_ROWID";
constexpr const char* kKeyViolationState = "23505";
constexpr const char* kDeadlockState = "40P01";
constexpr const char* kSerializationState = "40001";

// Rows of one table are sent when this many wait, or this much text.
constexpr size_t kBatchRows = 8192;
constexpr size_t kBatchBytes = size_t{4} << 20;
// Rows of one table from this many on go by COPY; fewer as multi-row INSERTs of up to
// kInsertRows rows each.
constexpr size_t kCopyRows = 256;
constexpr size_t kInsertRows = 64;
// Statements sent in one pipeline before their answers are read, and writes kept waiting
// at most: the server's answers must never fill the connection while it is still being
// sent to.
constexpr size_t kMaxPipeline = 256;
constexpr size_t kMaxQueued = 1024;
// Writes of scopes that ended overlapping wait until this many have gathered (rows of a
// table counting once), so that the rows of many assets travel together.
constexpr size_t kOverlapWrites = 32;
// Numbers reserved per round trip grow from 1 (a transaction that inserts one row
// wastes none) to this many.
constexpr std::int64_t kMaxReserve = 4096;
// Prepared statements kept per connection; texts beyond run unprepared.
constexpr size_t kMaxPrepared = 512;

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

std::string trimMessage(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

bool resultOk(const PGresult* r) {
  if (!r) return false;
  const auto st = PQresultStatus(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN;
}

bool isKeyViolation(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state && std::strcmp(state, kKeyViolationState) == 0;
}

// A deadlock the server broke, or a serialization failure: the transaction is lost but the
// same work tried again normally succeeds.
bool isConflict(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state &&
         (std::strcmp(state, kDeadlockState) == 0 || std::strcmp(state, kSerializationState) == 0);
}

std::string errorText(PGconn* pg, const PGresult* r) {
  if (r) {
    if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) return primary;
  }
  std::string msg = trimMessage(PQerrorMessage(pg));
  return msg.empty() ? "PostgreSQL error" : msg;
}

std::string hexOf(const Blob& b) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "\\x";
  out.reserve(2 + b.size() * 2);
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string doubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// A value as the text the server reads for a parameter or a COPY field; nullopt is NULL.
std::optional<std::string> serverText(const Value& v) {
  const auto& var = v.variant();
  if (std::holds_alternative<std::monostate>(var)) return std::nullopt;
  if (auto i = std::get_if<std::int64_t>(&var)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&var)) return doubleText(*d);
  if (auto s = std::get_if<std::string>(&var)) {
    // The server's text cannot hold a NUL; refuse rather than store a cut value.
    if (s->find('\0') != std::string::npos)
      throw StoreError("Text with a NUL character cannot be stored");
    return *s;
  }
  if (auto m = std::get_if<Money>(&var)) return std::to_string(m->units());
  if (auto dt = std::get_if<Date>(&var)) return dt->toIso();
  if (auto b = std::get_if<bool>(&var)) return std::string(*b ? "1" : "0");
  if (auto blob = std::get_if<Blob>(&var)) return hexOf(*blob);
  return std::nullopt;
}

// One field of a COPY line in text format.
void appendCopyField(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    out += "\\N";
    return;
  }
  for (char c : *text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
}

std::optional<std::int64_t> parseInt(std::string_view s) {
  std::int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// A result cell as the raw value SQLite would give for it: integers (an integral sum of
// integers too) as int64, other numbers as double, booleans as 0/1, bytea as a blob,
// everything else (dates included) as text.
Value cell(const PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col)) return Value();
  const char* p = PQgetvalue(r, row, col);
  const auto len = static_cast<size_t>(PQgetlength(r, row, col));
  const std::string_view s(p, len);
  switch (PQftype(r, col)) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
      return Value(parseInt(s).value_or(0));
    case kNumeric:
      if (auto i = parseInt(s)) return Value(*i);
      [[fallthrough]];
    case kFloat4:
    case kFloat8:
      return Value(std::strtod(p, nullptr));
    case kBool:
      return Value(static_cast<std::int64_t>(len > 0 && p[0] == 't' ? 1 : 0));
    case kBytea: {
      size_t n = 0;
      unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
      if (!raw) throw StoreError("Cannot read a binary value");
      Blob b(raw, raw + n);
      PQfreemem(raw);
      return Value(std::move(b));
    }
    case kBpchar:
      // A char(n) column (one added by ALTER TABLE) pads with blanks; stored text never
      // keeps trailing blanks.
      return Value(text::trimRight(s));
    default:
      return Value(std::string(s));
  }
}

// A cell of a column known to be a field of the schema, typed by the field.
Value fieldCell(const FieldDef& f, const PGresult* r, int row, int col) {
  return sql::fieldValue(f, cell(r, row, col));
}

// The store's own statements number their parameters :p1, :p2 ...; the server wants $1.
std::string positional(const std::string& sqlText) {
  std::string out;
  out.reserve(sqlText.size());
  size_t from = 0;
  for (size_t i = sqlText.find_first_of(":\"'"); i != std::string::npos;
       i = sqlText.find_first_of(":\"'", i)) {
    const char c = sqlText[i];
    if (c != ':') {
      // A quoted name or text is copied as it stands.
      const size_t end = sqlText.find(c, i + 1);
      i = end == std::string::npos ? sqlText.size() : end + 1;
      continue;
    }
    if (i + 2 < sqlText.size() && sqlText[i + 1] == 'p' &&
        std::isdigit(static_cast<unsigned char>(sqlText[i + 2]))) {
      out.append(sqlText, from, i - from);
      out += '$';
      from = i + 2;  // the digits follow as they are
    }
    ++i;
  }
  out.append(sqlText, from, std::string::npos);
  return out;
}

// A stable 64-bit key for an advisory lock (FNV-1a), the same on every workstation.
std::int64_t lockKey(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return static_cast<std::int64_t>(h);
}

// An advisory lock of the server: one bigint key (a table), or two int4 keys (a row of
// a table). The server keeps the two forms apart, so they never meet.
struct AdvisoryKey {
  bool pair = false;
  std::int64_t first = 0;
  std::int64_t second = 0;
  auto operator<=>(const AdvisoryKey&) const = default;
};

// The keys of a row: the first names the table (and the upper half of a row identity
// past 32 bits), the second is the lower half of the row identity.
AdvisoryKey rowLockKey(const std::string& qualifiedTable, std::int64_t rowId) {
  const auto id = static_cast<std::uint64_t>(rowId);
  std::string text = qualifiedTable;
  if ((id >> 32) != 0) text += "#" + std::to_string(id >> 32);
  const auto h = static_cast<std::uint64_t>(lockKey(text));
  const auto folded = static_cast<std::uint32_t>(h ^ (h >> 32));
  return {true, static_cast<std::int32_t>(folded),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(id))};
}

bool validSchemaName(std::string_view s) {
  if (s.empty() || s.size() > 63 || s.starts_with("pg_")) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

void ignoreNotice(void*, const char*) {}

// A list of numbers as the text of an SQL array parameter: "{1,2,3}".
std::string arrayText(const std::vector<std::int64_t>& numbers) {
  std::string out = "{";
  for (const std::int64_t n : numbers) {
    if (out.size() > 1) out += ',';
    out += std::to_string(n);
  }
  return out + "}";
}

// The server connection. Table locks share it: a lock must be able to give itself
// back for as long as it lives, even after the store that took it is gone.
class Connection {
 public:
  explicit Connection(PGconn* pg) : pg_(pg) {}
  ~Connection() { PQfinish(pg_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  PGconn* get() const { return pg_; }

  bool holds(const AdvisoryKey& key) const { return held_.count(key) > 0; }
  // The store's transaction is open, though its BEGIN may still wait to be sent.
  void setInTransaction(bool open) { inTransaction_ = open; }
  void hold(const AdvisoryKey& key) { held_.insert(key); }

  void release(const AdvisoryKey& key) {
    held_.erase(key);
    // A transaction spoilt by an error takes no statement until it ends. A row stays
    // locked until the transaction that may have written it ends: nobody else may start
    // editing it before that is committed.
    // Nor does a connection whose last answers are still to be read.
    const PGTransactionStatusType status = PQtransactionStatus(pg_);
    if (status == PQTRANS_INERROR || PQpipelineStatus(pg_) != PQ_PIPELINE_OFF ||
        (key.pair && (status == PQTRANS_INTRANS || inTransaction_))) {
      deferred_.push_back(key);
      return;
    }
    unlock({key});
  }

  void releaseDeferred() {
    auto keys = std::move(deferred_);
    deferred_.clear();
    unlock(keys);
  }

 private:
  // In one statement for each kind of key: a run's batch gives back hundreds at once.
  void unlock(const std::vector<AdvisoryKey>& keys) {
    std::vector<std::int64_t> firsts, seconds, singles;
    for (const AdvisoryKey& key : keys) {
      (key.pair ? firsts : singles).push_back(key.first);
      if (key.pair) seconds.push_back(key.second);
    }
    // Should this fail the connection is gone, and the server has let the locks go.
    if (!firsts.empty()) {
      const std::string a = arrayText(firsts), b = arrayText(seconds);
      const char* values[] = {a.c_str(), b.c_str()};
      ResultPtr r(PQexecParams(
          pg_, "SELECT pg_advisory_unlock(k.a, k.b) FROM unnest($1::int4[], $2::int4[]) AS k(a, b)",
          2, nullptr, values, nullptr, nullptr, 0));
    }
    if (!singles.empty()) {
      const std::string a = arrayText(singles);
      const char* values[] = {a.c_str()};
      ResultPtr r(PQexecParams(pg_, "SELECT pg_advisory_unlock(k) FROM unnest($1::bigint[]) AS k",
                               1, nullptr, values, nullptr, nullptr, 0));
    }
  }

  PGconn* pg_;
  bool inTransaction_ = false;
  std::set<AdvisoryKey> held_;
  std::vector<AdvisoryKey> deferred_;
};

class AdvisoryLock final : public TableLock {
 public:
  AdvisoryLock(std::shared_ptr<Connection> conn, AdvisoryKey key)
      : conn_(std::move(conn)), key_(key) {}
  ~AdvisoryLock() override { conn_->release(key_); }

 private:
  std::shared_ptr<Connection> conn_;
  AdvisoryKey key_;
};

std::shared_ptr<Connection> connect(const std::string& connectionInfo) {
  // The caller's settings come last and win, except the encoding, which the store needs.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                        nullptr};
  const char* values[] = {"10", "asset8", connectionInfo.c_str(), "UTF8", nullptr};
  PGconn* pg = PQconnectdbParams(keys, values, 1);
  if (!pg) throw StoreError("Out of memory connecting to the database server");
  auto conn = std::make_shared<Connection>(pg);
  if (PQstatus(pg) != CONNECTION_OK) throw StoreError(trimMessage(PQerrorMessage(pg)));
  PQsetNoticeProcessor(pg, ignoreNotice, nullptr);
  return conn;
}

void run(PGconn* pg, const std::string& sqlText) {
  ResultPtr r(PQexec(pg, sqlText.c_str()));
  if (!resultOk(r.get())) {
    if (isKeyViolation(r.get())) throw KeyViolation();
    throw StoreError(errorText(pg, r.get()));
  }
}

}  // namespace

class PgStore::Impl {
 public:
  std::shared_ptr<Connection> conn;
  std::string schemaName;
  int depth = 0;
  // Why the open transaction went wrong, for the commit that must then fail.
  std::string failure;
  bool failureWasKey = false;
  bool failureWasConflict = false;

  // ---- scopes that end without waiting ------------------------------------------------
  //
  // With `overlap` on (overlapNestedScopes) the writes of the nested scopes that ended
  // gather (endOverlapping) and go in one pipeline whose answers are not waited for: they
  // are read by the next call that reaches the server, before it sends anything. A refusal
  // among them spoils the transaction; it is kept in `lateFailure` and told by every later
  // call as LateWriteFailure, until the transaction is rolled back.
  bool overlap = false;
  std::string lateFailure;

  // The connection, for a statement: the answers of writes that were not waited
  // for are read first.
  PGconn* pg() {
    answerPending();
    if (!lateFailure.empty()) throw LateWriteFailure(lateFailure);
    return conn->get();
  }

  // ---- statements -------------------------------------------------------------------
  //
  // Inside a transaction the writes that need no answer (rows inserted, updated or
  // deleted by row identity, savepoints opened) wait in `queued` and travel with the next
  // statement that does need one: a read, a commit, the end of a savepoint. They go in
  // the server's pipeline mode, one round trip for all of them, in the order they were
  // made. The first of them that fails is reported by that call, as a failed statement
  // of the transaction.

  // A statement and its parameters as the server reads them.
  struct Statement {
    std::string sql;
    std::vector<std::optional<std::string>> params;
    bool prepare = true;
  };

  // Rows of one table waiting to be inserted.
  struct Rows {
    std::shared_ptr<const TableDef> def;
    std::vector<std::vector<std::optional<std::string>>> rows;
    size_t bytes = 0;
    std::string autoIncSequence;
    std::int64_t maxHandWritten = 0;
  };

  // One waiting write: a statement, or rows to insert. `savepoint` is the depth of the
  // savepoint the statement opens (0: none); `safe` marks the opening and releasing of
  // savepoints of a sound transaction, which cannot fail. `table` is the one table a
  // statement writes, when it is known.
  struct Queued {
    std::optional<Statement> statement;
    std::optional<Rows> rows;
    int savepoint = 0;
    bool safe = false;
    std::string table;
  };
  std::vector<Queued> queued;
  // How many of the waiting writes, from the first, belong to scopes that ended
  // overlapping: a refusal among them is late.
  size_t ended = 0;

  // Whether a write waits that the server might refuse, of the scopes still open.
  bool unsafeQueued() const {
    return std::any_of(queued.begin() + static_cast<std::ptrdiff_t>(ended), queued.end(),
                       [](const Queued& q) { return !q.safe; });
  }
  // The release of the savepoint of that depth, waiting with the writes.
  void queueRelease(int savepointDepth, bool safe) {
    queued.push_back({Statement{"RELEASE a8_sp" + std::to_string(savepointDepth), {}, false},
                      std::nullopt,
                      0,
                      safe,
                      {}});
  }
  // Where the opening of the savepoint of that depth waits; npos once it was sent.
  size_t queuedSavepoint(int savepointDepth) const {
    for (size_t i = 0; i < queued.size(); ++i)
      if (queued[i].savepoint == savepointDepth) return i;
    return std::string::npos;
  }

  std::unordered_map<std::string, std::string> prepared;  // text -> statement name
  int preparedCounter = 0;

  [[noreturn]] void fail(const PGresult* r) {
    const bool key = isKeyViolation(r);
    const bool conflict = isConflict(r);
    const std::string msg = key ? std::string("Key violation.") : errorText(conn->get(), r);
    if (depth > 0 && failure.empty()) {
      failure = msg;
      failureWasKey = key;
      failureWasConflict = conflict;
    }
    if (key) throw KeyViolation();
    if (conflict) throw StoreConflict();
    throw StoreError(msg);
  }

  ResultPtr check(ResultPtr r) {
    if (!resultOk(r.get())) fail(r.get());
    return r;
  }

  static Statement statement(std::string sqlText, const std::vector<Value>& params, bool prepare) {
    Statement st{std::move(sqlText), {}, prepare};
    st.params.reserve(params.size());
    for (const auto& v : params) st.params.push_back(serverText(v));
    return st;
  }

  static std::vector<const char*> pointers(const Statement& st) {
    std::vector<const char*> values;
    values.reserve(st.params.size());
    for (const auto& t : st.params) values.push_back(t ? t->c_str() : nullptr);
    return values;
  }

  // The name of the prepared statement of a text, when it is (or is to be) prepared;
  // `fresh` tells that it must be prepared first.
  const std::string* preparedName(const Statement& st, bool& fresh) {
    fresh = false;
    if (!st.prepare) return nullptr;
    auto it = prepared.find(st.sql);
    if (it != prepared.end()) return &it->second;
    if (prepared.size() >= kMaxPrepared) return nullptr;
    fresh = true;
    return &prepared.emplace(st.sql, "a8s" + std::to_string(++preparedCounter)).first->second;
  }

  // One statement, waiting for its answer; the store's own statements are prepared once
  // per connection.
  ResultPtr runNow(const Statement& st) {
    const std::vector<const char*> values = pointers(st);
    const int n = static_cast<int>(values.size());
    bool fresh = false;
    if (const std::string* name = preparedName(st, fresh)) {
      if (fresh) {
        ResultPtr made(PQprepare(pg(), name->c_str(), st.sql.c_str(), 0, nullptr));
        if (!resultOk(made.get())) {
          prepared.erase(st.sql);
          fail(made.get());
        }
      }
      return check(
          ResultPtr(PQexecPrepared(pg(), name->c_str(), n, values.data(), nullptr, nullptr, 0)));
    }
    return check(ResultPtr(
        PQexecParams(pg(), st.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0)));
  }

  // What each answer of a pipeline belongs to: a statement being prepared (its text, to
  // forget should that fail) or run.
  struct Sent {
    std::string preparing;
  };
  struct Pipeline {
    std::vector<Sent> sent;
    bool ok = true;  // everything was handed to the connection
  };
  // A pipeline's answers, in the order sent; `bad` is the first that failed (the server
  // skips the rest up to the sync).
  struct Answered {
    std::vector<ResultPtr> answers;
    ResultPtr bad;
    bool complete = false;
  };
  std::optional<Pipeline> unanswered;

  // Statements sent in the server's pipeline mode, followed by a sync.
  Pipeline sendPipeline(const std::vector<const Statement*>& statements) {
    PGconn* c = pg();
    if (PQenterPipelineMode(c) != 1) throw StoreError(errorText(c, nullptr));
    Pipeline p;
    p.sent.reserve(statements.size() * 2);
    for (const Statement* st : statements) {
      const std::vector<const char*> values = pointers(*st);
      const int n = static_cast<int>(values.size());
      bool fresh = false;
      const std::string* name = preparedName(*st, fresh);
      if (fresh) {
        p.ok = p.ok && PQsendPrepare(c, name->c_str(), st->sql.c_str(), 0, nullptr) == 1;
        p.sent.push_back({st->sql});
      }
      p.ok = p.ok &&
             (name ? PQsendQueryPrepared(c, name->c_str(), n, values.data(), nullptr, nullptr, 0)
                   : PQsendQueryParams(c, st->sql.c_str(), n, nullptr, values.data(), nullptr,
                                       nullptr, 0)) == 1;
      p.sent.push_back({});
      if (!p.ok) break;
    }
    p.ok = p.ok && PQpipelineSync(c) == 1;
    return p;
  }

  // Every answer of a pipeline, up to its sync, whatever failed on the way; the
  // connection leaves pipeline mode.
  Answered readPipeline(const Pipeline& p) {
    PGconn* c = conn->get();
    Answered out;
    out.answers.resize(p.sent.size());
    size_t item = 0;
    bool synced = false;
    while (!synced && item <= p.sent.size()) {
      PGresult* raw = PQgetResult(c);
      if (!raw) {
        ++item;
        if (PQstatus(c) == CONNECTION_BAD) break;
        continue;
      }
      ResultPtr r(raw);
      const bool preparing = item < p.sent.size() && !p.sent[item].preparing.empty();
      switch (PQresultStatus(raw)) {
        case PGRES_PIPELINE_SYNC:
          synced = true;
          break;
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
          if (item < p.sent.size() && !preparing) out.answers[item] = std::move(r);
          break;
        default:
          if (preparing) prepared.erase(p.sent[item].preparing);
          if (!out.bad && PQresultStatus(raw) != PGRES_PIPELINE_ABORTED) out.bad = std::move(r);
          break;
      }
    }
    const bool left = PQexitPipelineMode(c) == 1;
    out.complete = p.ok && synced && left;
    return out;
  }

  // Statements sent in one pipeline and answered after one sync. Returns their results;
  // throws for the first that failed (the server skips the rest).
  std::vector<ResultPtr> runPipeline(const std::vector<const Statement*>& statements) {
    if (statements.size() == 1) {
      std::vector<ResultPtr> one;
      one.push_back(runNow(*statements.front()));
      return one;
    }
    const Pipeline p = sendPipeline(statements);
    Answered a = readPipeline(p);
    if (a.bad) fail(a.bad.get());
    if (!a.complete || !a.answers.back()) fail(nullptr);
    std::vector<ResultPtr> out;
    out.reserve(statements.size());
    for (size_t i = 0; i < p.sent.size(); ++i)
      if (p.sent[i].preparing.empty()) out.push_back(std::move(a.answers[i]));
    return out;
  }

  // Reads the answers of the writes sent without waiting; a refusal is kept for the calls
  // that follow.
  void answerPending() {
    if (!unanswered) return;
    const Pipeline p = std::move(*unanswered);
    unanswered.reset();
    const Answered a = readPipeline(p);
    if (!lateFailure.empty() || (!a.bad && a.complete)) return;
    if (a.bad && isKeyViolation(a.bad.get()))
      lateFailure = KeyViolation().what();
    else if (a.bad && isConflict(a.bad.get()))
      lateFailure = StoreConflict().what();
    else
      lateFailure = errorText(conn->get(), a.bad.get());
  }

  // Sends the waiting writes, followed by the statements given, and returns their
  // results. Whatever fails, nothing stays waiting.
  std::vector<ResultPtr> sendQueued(const std::vector<const Statement*>& finals) {
    if (ended > 0) sendEnded();
    std::vector<Queued> work = std::move(queued);
    queued.clear();
    return send(work, finals, false);
  }

  // The writes of scopes that ended overlapping go without waiting for their answers; a
  // refusal among them is late.
  void sendEnded() {
    const auto end = queued.begin() + static_cast<std::ptrdiff_t>(ended);
    std::vector<Queued> work(std::make_move_iterator(queued.begin()), std::make_move_iterator(end));
    queued.erase(queued.begin(), end);
    ended = 0;
    try {
      send(work, {}, true);
    } catch (const LateWriteFailure&) {
      throw;
    } catch (const StoreError& e) {
      if (lateFailure.empty()) lateFailure = e.what();
      throw LateWriteFailure(lateFailure);
    }
  }

  // Sends writes, followed by the statements given, and returns the statements' results.
  // With `answerLater` (and no statements) the last of them go without waiting for their
  // answers, and rows go as INSERTs, which travel in the pipeline.
  std::vector<ResultPtr> send(std::vector<Queued>& work,
                              const std::vector<const Statement*>& finals, bool answerLater) {
    std::deque<Statement> made;  // the inserts' statements, alive until sent
    std::vector<const Statement*> batch;
    auto sendBatch = [&] {
      if (!batch.empty()) runPipeline(batch);
      batch.clear();
    };
    for (Queued& q : work) {
      const size_t before = made.size();
      if (q.statement) {
        batch.push_back(&*q.statement);
      } else if (q.rows->rows.size() >= kCopyRows && !answerLater) {
        // Many rows go faster by COPY, which takes the connection for itself.
        sendBatch();
        copy(*q.rows);
        if (q.rows->maxHandWritten > 0)
          made.push_back(advanceStatement(q.rows->autoIncSequence, q.rows->maxHandWritten));
      } else {
        insertStatements(*q.rows, made);
      }
      for (size_t i = before; i < made.size(); ++i) batch.push_back(&made[i]);
      if (batch.size() >= kMaxPipeline) sendBatch();
    }
    if (finals.empty()) {
      if (answerLater && !batch.empty())
        unanswered = sendPipeline(batch);
      else
        sendBatch();
      return {};
    }
    const size_t firstFinal = batch.size();
    batch.insert(batch.end(), finals.begin(), finals.end());
    std::vector<ResultPtr> answers = runPipeline(batch);
    answers.erase(answers.begin(), answers.begin() + static_cast<long>(firstFinal));
    return answers;
  }

  void flush() {
    if (!queued.empty()) sendQueued({});
  }

  // The writes of a scope that ended overlapping join the scope around it: its rows join
  // waiting rows of their tables where nothing between writes that table (rows of
  // different tables, and statements on other tables, may travel in any order). They are
  // sent once enough wait.
  void endOverlapping(size_t from) {
    for (size_t i = from; i < queued.size();) {
      Rows* into = queued[i].rows ? earlierRows(i) : nullptr;
      if (!into) {
        ++i;
        continue;
      }
      Rows& rows = *queued[i].rows;
      into->rows.insert(into->rows.end(), std::make_move_iterator(rows.rows.begin()),
                        std::make_move_iterator(rows.rows.end()));
      into->bytes += rows.bytes;
      into->maxHandWritten = std::max(into->maxHandWritten, rows.maxHandWritten);
      queued.erase(queued.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ended = queued.size();
    size_t rows = 0;
    for (const Queued& q : queued) rows += q.rows ? q.rows->rows.size() : 0;
    if (queued.size() >= kOverlapWrites || rows >= kCopyRows) sendEnded();
  }

  // Waiting rows of the table of the rows at `i`, before them, with nothing between that
  // writes that table.
  Rows* earlierRows(size_t i) {
    const std::string& table = queued[i].rows->def->name;
    for (size_t j = i; j-- > 0;) {
      Queued& q = queued[j];
      if (q.rows) {
        if (q.rows->def->name == table) return &*q.rows;
      } else if (q.table.empty() || q.table == table) {
        return nullptr;
      }
    }
    return nullptr;
  }

  // Runs a statement with text parameters, together with the writes that wait.
  ResultPtr run(const std::string& sqlText, const std::vector<Value>& params, bool prepare) {
    return run(statement(sqlText, params, prepare));
  }
  ResultPtr run(const Statement& st) {
    if (queued.empty()) return runNow(st);
    return std::move(sendQueued({&st}).back());
  }

  // Several statements together with the writes that wait, in one round trip.
  std::vector<ResultPtr> runAll(const std::vector<Statement>& statements) {
    std::vector<const Statement*> finals;
    finals.reserve(statements.size());
    for (const Statement& st : statements) finals.push_back(&st);
    // The numbers the transaction is expected to take are reserved in the same round trip.
    const std::vector<Reserve*> which = depth > 0 ? expectedReserves() : std::vector<Reserve*>{};
    std::optional<Statement> reservation;
    if (!which.empty()) finals.push_back(&reservation.emplace(reservationStatement(which)));
    std::vector<ResultPtr> out = queued.empty() ? runPipeline(finals) : sendQueued(finals);
    if (reservation) {
      takeReserved(which, out.back().get());
      out.pop_back();
    }
    return out;
  }

  // A write that needs no answer: inside a transaction it waits for the next round trip.
  void write(std::string sqlText, const std::vector<Value>& params, std::string table = {}) {
    Statement st = statement(std::move(sqlText), params, true);
    if (depth == 0) {
      runNow(st);
      return;
    }
    queued.push_back({std::move(st), std::nullopt, 0, false, std::move(table)});
    if (queued.size() >= kMaxQueued) flush();
  }

  // A text run as it stands (several statements, structure), after what waits.
  void exec(const std::string& sqlText) {
    flush();
    check(ResultPtr(PQexec(pg(), sqlText.c_str())));
  }

  // After a change of structure the prepared statements may name what is gone.
  void forgetStatements() {
    // A table made afresh numbers its rows from the start again.
    reserves.clear();
    insertTexts.clear();
    if (prepared.empty()) return;
    exec("DEALLOCATE ALL");
    prepared.clear();
  }

  // ---- tables as the server has them ------------------------------------------------

  struct TableInfo {
    std::shared_ptr<const TableDef> def;
    std::vector<int> fieldOfColumn;  // by column number (attnum); -1: not a field
    int rowIdColumn = -1;
    bool sequencesKnown = false;
    std::string rowIdSequence;
    std::string autoIncSequence;
    int autoIncField = -1;
  };
  std::unordered_map<Oid, TableInfo> byOid;
  std::unordered_map<std::string, Oid> oidByName;
  // Whether a table exists and its columns, as this connection was told; forgotten with
  // the rest when the schema is read again after a change of structure.
  std::unordered_map<std::string, bool> tablesKnown;
  std::unordered_map<std::string, std::vector<std::string>> columnsKnown;

  TableInfo& info(const TableDef& def) {
    auto it = oidByName.find(def.name);
    if (it == oidByName.end()) throw StoreError("Table " + def.name + " does not exist");
    TableInfo& t = byOid.at(it->second);
    if (!t.sequencesKnown) {
      t.autoIncField = -1;
      for (size_t i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::AutoInc) t.autoIncField = static_cast<int>(i);
      const std::string qualified = quoteIdent(schemaName) + "." + quoteIdent(def.name);
      const std::string autoName =
          t.autoIncField >= 0 ? def.fields[static_cast<size_t>(t.autoIncField)].name : kRowId;
      auto r = run("SELECT pg_get_serial_sequence($1, $2), pg_get_serial_sequence($1, $3)",
                   {Value(qualified), Value(kRowId), Value(autoName)}, true);
      t.rowIdSequence = PQgetisnull(r.get(), 0, 0) ? "" : PQgetvalue(r.get(), 0, 0);
      t.autoIncSequence =
          t.autoIncField < 0 || PQgetisnull(r.get(), 0, 1) ? "" : PQgetvalue(r.get(), 0, 1);
      if (t.rowIdSequence.empty()) throw StoreError("Table " + def.name + " has no row numbers");
      t.sequencesKnown = true;
    }
    return t;
  }

  // ---- batched inserts --------------------------------------------------------------

  // Numbers reserved for rows yet to come in this transaction: row identities and,
  // for a table with an AutoInc field, its values, taken in pairs.
  struct Reserve {
    std::deque<std::int64_t> rowIds;
    std::deque<std::int64_t> autoIds;
    std::int64_t nextBlock = 1;
    std::string rowIdSequence;
    std::string autoIncSequence;
    // AutoInc values taken in this transaction.
    std::int64_t taken = 0;
    // AutoInc values were taken in the transaction before: this one will likely take
    // them too, and they are reserved together with the first numbers it asks for.
    bool expected = false;
  };
  std::map<std::string, Reserve> reserves;

  // Reserves the next numbers of the table's rows, and those of every table the
  // transaction is expected to number, in one round trip.
  void reserve(Reserve& res, const TableInfo& t) {
    res.rowIdSequence = t.rowIdSequence;
    res.autoIncSequence = t.autoIncSequence;
    std::vector<Reserve*> which{&res};
    for (Reserve* other : expectedReserves())
      if (other != &res) which.push_back(other);
    takeReserved(which, run(reservationStatement(which)).get());
  }

  // The tables whose numbers the transaction will likely take and has not reserved yet.
  std::vector<Reserve*> expectedReserves() {
    std::vector<Reserve*> out;
    for (auto& entry : reserves)
      if (Reserve& r = entry.second; r.expected && r.rowIds.empty() && !r.rowIdSequence.empty())
        out.push_back(&r);
    return out;
  }

  // The statement that reserves the next block of numbers of each table given. Its text
  // depends only on how many tables it numbers, so that the server plans it once for each
  // count and not again at every transaction.
  static Statement reservationStatement(const std::vector<Reserve*>& which) {
    std::string sqlText = "SELECT x.i, nextval(x.r), nextval(x.a) FROM (VALUES ";
    std::vector<Value> params;
    for (size_t k = 0; k < which.size(); ++k) {
      Reserve& r = *which[k];
      r.expected = false;
      const size_t at = params.size();
      sqlText += (k ? ", (" : "(") + std::to_string(k + 1) + ", $" + std::to_string(at + 1) +
                 "::regclass, $" + std::to_string(at + 2) + "::regclass, $" +
                 std::to_string(at + 3) + "::integer)";
      params.emplace_back(r.rowIdSequence);
      params.push_back(r.autoIncSequence.empty() ? Value() : Value(r.autoIncSequence));
      params.emplace_back(r.nextBlock);
      r.nextBlock = std::min(r.nextBlock * 2, kMaxReserve);
    }
    sqlText += ") AS x(i, r, a, n), generate_series(1, x.n)";
    return statement(std::move(sqlText), params, true);
  }

  // The numbers the reservation statement handed out, to the tables they belong to.
  static void takeReserved(const std::vector<Reserve*>& which, const PGresult* r) {
    const int rows = PQntuples(r);
    for (int i = 0; i < rows; ++i) {
      const std::int64_t k = parseInt(PQgetvalue(r, i, 0)).value_or(0);
      if (k < 1 || k > static_cast<std::int64_t>(which.size()))
        throw StoreError("The server numbered rows of an unknown table");
      Reserve& into = *which[static_cast<size_t>(k - 1)];
      into.rowIds.push_back(parseInt(PQgetvalue(r, i, 1)).value_or(0));
      if (!PQgetisnull(r, i, 2)) into.autoIds.push_back(parseInt(PQgetvalue(r, i, 2)).value_or(0));
    }
  }

  // The waiting rows of the record's table, unless a statement waits after them: rows
  // of different tables may travel in any order, a row and a statement may not.
  Rows& rowsFor(const Record& record) {
    for (auto it = queued.rbegin(); it != queued.rend() && it->rows; ++it)
      if (it->rows->def->name == record.table().name) return *it->rows;
    Rows rows;
    rows.def = record.tablePtr();
    queued.push_back({std::nullopt, std::move(rows), 0, false, {}});
    return *queued.back().rows;
  }

  void queue(Record& record) {
    const TableDef& def = record.table();
    TableInfo& t = info(def);
    Reserve& res = reserves[def.name];
    if (res.rowIds.empty()) reserve(res, t);
    const std::int64_t rowId = res.rowIds.front();
    res.rowIds.pop_front();
    std::optional<std::int64_t> autoId;
    if (!res.autoIds.empty()) {
      autoId = res.autoIds.front();
      res.autoIds.pop_front();
      ++res.taken;
    }

    std::vector<std::optional<std::string>> row;
    row.reserve(def.fields.size() + 1);
    row.emplace_back(std::to_string(rowId));
    std::int64_t handWritten = 0;
    size_t bytes = 0;
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const FieldDef& f = def.fields[i];
      if (f.type == FieldType::AutoInc && t.autoIncField == static_cast<int>(i)) {
        if (record[i].isNull() || record[i].toInt() == 0) {
          record[i] = Value(autoId.value_or(0));
        } else {
          handWritten = record[i].toInt();
        }
      }
      row.push_back(serverText(sql::storageValue(f, record[i])));
      bytes += row.back() ? row.back()->size() + 1 : 3;
    }
    Rows& rows = rowsFor(record);
    rows.autoIncSequence = t.autoIncSequence;
    rows.maxHandWritten = std::max(rows.maxHandWritten, handWritten);
    rows.rows.push_back(std::move(row));
    rows.bytes += bytes;
    record.setRowId(rowId);
    if (rows.rows.size() >= kBatchRows || rows.bytes >= kBatchBytes) flush();
  }

  static Statement advanceStatement(const std::string& sequence, std::int64_t value) {
    return {
        "SELECT setval($1::regclass, GREATEST($2::bigint, "
        "COALESCE(pg_sequence_last_value($1::regclass), 0)))",
        {sequence, std::to_string(value)},
        true};
  }

  // Keeps an AutoInc sequence ahead of a number written by hand, so that the numbers
  // it hands out later do not meet it.
  void advanceSequence(const std::string& sequence, std::int64_t value) {
    if (sequence.empty() || value <= 0) return;
    runNow(advanceStatement(sequence, value));
  }

  // The text of a multi-row INSERT of `n` rows into a table, made once.
  std::unordered_map<std::string, std::string> insertTexts;
  const std::string& insertText(const TableDef& def, size_t n) {
    std::string& text = insertTexts[def.name + '\x1f' + std::to_string(n)];
    if (!text.empty()) return text;
    text = "INSERT INTO " + quoteIdent(def.name) + " (" + quoteIdent(kRowId);
    for (const auto& f : def.fields) text += ", " + quoteIdent(f.name);
    text += ") VALUES ";
    const size_t width = def.fields.size() + 1;
    for (size_t r = 0; r < n; ++r) {
      text += r ? ", (" : "(";
      for (size_t c = 0; c < width; ++c) {
        if (c) text += ", ";
        text += "$" + std::to_string(r * width + c + 1);
      }
      text += ')';
    }
    return text;
  }

  // A few rows as multi-row INSERTs of 1, 2, 4 ... kInsertRows rows, so that a handful
  // of prepared texts per table serves any number of rows.
  void insertStatements(const Rows& rows, std::deque<Statement>& out) {
    const TableDef& def = *rows.def;
    size_t next = 0;
    while (next < rows.rows.size()) {
      size_t n = kInsertRows;
      while (n > rows.rows.size() - next) n /= 2;
      Statement st{insertText(def, n), {}, true};
      st.params.reserve(n * (def.fields.size() + 1));
      for (size_t r = 0; r < n; ++r)
        st.params.insert(st.params.end(), rows.rows[next + r].begin(), rows.rows[next + r].end());
      next += n;
      out.push_back(std::move(st));
    }
    if (rows.maxHandWritten > 0 && !rows.autoIncSequence.empty())
      out.push_back(advanceStatement(rows.autoIncSequence, rows.maxHandWritten));
  }

  // Many rows of one table in one COPY.
  void copy(const Rows& rows) {
    const TableDef& def = *rows.def;
    std::string copySql = "COPY " + quoteIdent(def.name) + " (" + quoteIdent(kRowId);
    for (const auto& f : def.fields) copySql += ", " + quoteIdent(f.name);
    copySql += ") FROM STDIN";
    std::string data;
    data.reserve(rows.bytes + rows.rows.size() * 16);
    for (const auto& row : rows.rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) data += '\t';
        appendCopyField(data, row[c]);
      }
      data += '\n';
    }
    ResultPtr start(PQexec(pg(), copySql.c_str()));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) fail(start.get());
    start.reset();
    bool sent = PQputCopyData(pg(), data.data(), static_cast<int>(data.size())) == 1;
    sent = PQputCopyEnd(pg(), sent ? nullptr : "the rows could not be sent") == 1 && sent;
    ResultPtr bad;
    while (PGresult* r = PQgetResult(pg())) {
      ResultPtr res(r);
      if (!bad && PQresultStatus(r) != PGRES_COMMAND_OK) bad = std::move(res);
    }
    if (bad || !sent) fail(bad.get());
  }

  void endTransaction() {
    queued.clear();
    ended = 0;
    // Row identities are seen by nobody: those left over serve the next transactions.
    // AutoInc values are seen, and are not kept back from other workstations beyond the
    // transaction; the next one reserves at first as many as this one took, so that a
    // run of like transactions (one asset saved after the other) asks once each.
    for (auto& entry : reserves) {
      Reserve& res = entry.second;
      if (res.autoIncSequence.empty()) continue;
      res.rowIds.clear();
      res.autoIds.clear();
      res.nextBlock = std::clamp<std::int64_t>(res.taken, 1, kMaxReserve);
      res.expected = res.taken > 0;
      res.taken = 0;
    }
    failure.clear();
    failureWasKey = false;
    failureWasConflict = false;
    overlap = false;
    lateFailure.clear();
    conn->setInTransaction(false);
    conn->releaseDeferred();
  }
};

PgStore::PgStore(std::string schemaName, const Schema& schema)
    : schemaName_(std::move(schemaName)), schema_(schema), impl_(std::make_unique<Impl>()) {
  impl_->schemaName = schemaName_;
}

PgStore::~PgStore() {
  if (!impl_->conn) return;
  // Table locks may keep the connection: leave it out of any transaction.
  impl_->answerPending();
  if (PQtransactionStatus(impl_->conn->get()) != PQTRANS_IDLE) {
    ResultPtr r(PQexec(impl_->conn->get(), "ROLLBACK"));
  }
  impl_->conn->releaseDeferred();
}

std::string PgStore::connectionInfo(const std::string& host, const std::string& port,
                                    const std::string& database, const std::string& user) {
  std::string out;
  for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"host", host},
                                   {"port", port},
                                   {"dbname", database},
                                   {"user", user}}) {
    if (value.empty()) continue;
    if (!out.empty()) out += ' ';
    out += key;
    out += "='";
    for (char c : value) {
      if (c == '\\' || c == '\'') out += '\\';
      out += c;
    }
    out += '\'';
  }
  return out;
}

std::string PgStore::schemaNameFor(std::string_view companyCode) {
  std::string name = text::lower(text::trim(companyCode));
  if (!validSchemaName(name))
    throw StoreError("Company code " + std::string(companyCode) +
                     " cannot name a schema on the server");
  return name;
}

bool PgStore::schemaExists(const std::string& connectionInfo, const std::string& schemaName) {
  auto conn = connect(connectionInfo);
  const char* values[] = {schemaName.c_str()};
  ResultPtr r(PQexecParams(conn->get(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr,
                           values, nullptr, nullptr, 0));
  if (!resultOk(r.get())) throw StoreError(errorText(conn->get(), r.get()));
  return PQntuples(r.get()) > 0;
}

void PgStore::dropSchema(const std::string& connectionInfo, const std::string& schemaName) {
  if (!validSchemaName(schemaName)) throw StoreError("Invalid schema name " + schemaName);
  auto conn = connect(connectionInfo);
  run(conn->get(), "DROP SCHEMA IF EXISTS " + quoteIdent(schemaName) + " CASCADE");
}

namespace {

// A named lock on a connection of its own. It is given back explicitly: the server drops
// the locks of a closed connection only a moment after the close, and a workstation that
// asks in that moment would be told the lock is held. A workstation that dies loses it
// with its connection.
class NamedLock final : public TableLock {
 public:
  NamedLock(std::shared_ptr<Connection> conn, std::int64_t key, bool exclusive)
      : conn_(std::move(conn)), key_(key), exclusive_(exclusive) {}
  ~NamedLock() override {
    const std::string k = std::to_string(key_);
    const char* values[] = {k.c_str()};
    ResultPtr r(PQexecParams(conn_->get(),
                             exclusive_ ? "SELECT pg_advisory_unlock($1::bigint)"
                                        : "SELECT pg_advisory_unlock_shared($1::bigint)",
                             1, nullptr, values, nullptr, nullptr, 0));
    // Should this fail, closing the connection releases it all the same.
  }

 private:
  std::shared_ptr<Connection> conn_;
  std::int64_t key_;
  bool exclusive_;
};

}  // namespace

std::unique_ptr<TableLock> PgStore::tryLockName(const std::string& connectionInfo,
                                                std::string_view name, bool exclusive) {
  auto conn = connect(connectionInfo);
  const std::int64_t key = lockKey(name);
  const std::string k = std::to_string(key);
  const char* values[] = {k.c_str()};
  ResultPtr r(PQexecParams(conn->get(),
                           exclusive ? "SELECT pg_try_advisory_lock($1::bigint)"
                                     : "SELECT pg_try_advisory_lock_shared($1::bigint)",
                           1, nullptr, values, nullptr, nullptr, 0));
  if (!resultOk(r.get())) throw StoreError(errorText(conn->get(), r.get()));
  if (PQntuples(r.get()) == 0 || std::strcmp(PQgetvalue(r.get(), 0, 0), "t") != 0) return nullptr;
  return std::make_unique<NamedLock>(std::move(conn), key, exclusive);
}

std::unique_ptr<PgStore> PgStore::open(const std::string& connectionInfo,
                                       const std::string& schemaName, const Schema& schema,
                                       Mode mode) {
  if (!validSchemaName(schemaName)) throw StoreError("Invalid schema name " + schemaName);
  std::unique_ptr<PgStore> store(new PgStore(schemaName, schema));
  Impl& impl = *store->impl_;
  impl.conn = connect(connectionInfo);
  // Dates as ISO text, doubles with every digit they need, and unqualified names in
  // the company's schema only. A writer waits for another workstation's row lock as
  // long as the embedded store waits for its file lock, then fails instead of hanging.
  std::string setup =
      "SET client_min_messages TO warning; SET DateStyle TO ISO, YMD; "
      "SET extra_float_digits TO 3; SET lock_timeout TO '30s'; SET search_path TO " +
      quoteIdent(schemaName);
  if (mode == Mode::ReadOnly) setup += "; SET default_transaction_read_only TO on";
  impl.exec(setup);

  auto r = impl.run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {Value(schemaName)}, false);
  const bool exists = PQntuples(r.get()) > 0;
  if (mode == Mode::Create) {
    if (exists) throw StoreError("Database " + schemaName + " already exists");
    impl.exec("CREATE SCHEMA " + quoteIdent(schemaName));
  } else {
    if (!exists) throw StoreError("Database " + schemaName + " not found");
    store->syncSchema();
  }
  return store;
}

std::string PgStore::engineVersion() const {
  const char* v = PQparameterStatus(impl_->conn->get(), "server_version");
  return v ? v : "";
}

// Brings the table definitions in line with the columns the server really has, and
// learns the tables' identities so that query results can be typed by their origin.
void PgStore::syncSchema() {
  impl_->byOid.clear();
  impl_->oidByName.clear();
  impl_->tablesKnown.clear();
  impl_->columnsKnown.clear();
  // A table made anew has new counters: numbers reserved from the old ones must not
  // be used for it.
  impl_->reserves.clear();
  auto r = impl_->run(
      "SELECT c.oid, c.relname, a.attnum, a.attname FROM pg_class c "
      "JOIN pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_attribute a ON a.attrelid = c.oid "
      "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND a.attnum > 0 "
      "AND NOT a.attisdropped ORDER BY c.relname, a.attnum",
      {Value(schemaName_)}, false);
  const int n = PQntuples(r.get());
  int i = 0;
  while (i < n) {
    const Oid oid = static_cast<Oid>(std::strtoul(PQgetvalue(r.get(), i, 0), nullptr, 10));
    const std::string name = PQgetvalue(r.get(), i, 1);
    std::vector<std::pair<int, std::string>> cols;
    for (; i < n && std::strcmp(PQgetvalue(r.get(), i, 1), name.c_str()) == 0; ++i)
      cols.emplace_back(std::atoi(PQgetvalue(r.get(), i, 2)), PQgetvalue(r.get(), i, 3));

    std::vector<std::string> actual;
    int rowIdColumn = -1;
    for (const auto& [num, col] : cols) {
      if (col == kRowId) {
        rowIdColumn = num;
      } else {
        actual.push_back(col);
      }
    }
    const TableDef* def = schema_.find(name);
    TableDef copy;
    copy.name = def ? def->name : name;
    copy.optional = def ? def->optional : false;
    bool same = def && def->fields.size() == actual.size();
    for (size_t k = 0; k < actual.size(); ++k) {
      const FieldDef* f = def ? def->field(actual[k]) : nullptr;
      if (f) {
        copy.fields.push_back(*f);
        same = same && def->fields[k].name == f->name;
      } else {
        copy.fields.push_back({actual[k], FieldType::Memo, 0});
        same = false;
      }
    }
    if (!same) {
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

    Impl::TableInfo t;
    t.def = schema_.share(name);
    t.rowIdColumn = rowIdColumn;
    int maxNum = 0;
    for (const auto& c : cols) maxNum = std::max(maxNum, c.first);
    t.fieldOfColumn.assign(static_cast<size_t>(maxNum) + 1, -1);
    for (const auto& [num, col] : cols)
      if (col != kRowId) t.fieldOfColumn[static_cast<size_t>(num)] = t.def->fieldIndex(col);
    impl_->oidByName[t.def->name] = oid;
    impl_->byOid.emplace(oid, std::move(t));
  }
}

bool PgStore::tableExists(std::string_view name) {
  const std::string table = canonicalTableName(name);
  if (auto it = impl_->tablesKnown.find(table); it != impl_->tablesKnown.end()) return it->second;
  auto r = impl_->run(
      "SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND upper(c.relname) = $2",
      {Value(schemaName_), Value(table)}, true);
  return impl_->tablesKnown[table] = PQntuples(r.get()) > 0;
}

std::vector<std::string> PgStore::columns(std::string_view table) {
  const std::string name = canonicalTableName(table);
  auto it = impl_->columnsKnown.find(name);
  if (it == impl_->columnsKnown.end())
    it = impl_->columnsKnown.emplace(name, readColumns(table)).first;
  return it->second;
}

std::vector<std::string> PgStore::readColumns(std::string_view table) {
  auto r = impl_->run(
      "SELECT a.attname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_attribute a ON a.attrelid = c.oid "
      "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND upper(c.relname) = $2 "
      "AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> $3 ORDER BY a.attnum",
      {Value(schemaName_), Value(canonicalTableName(table)), Value(kRowId)}, true);
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(PQntuples(r.get())));
  for (int i = 0; i < PQntuples(r.get()); ++i) out.emplace_back(PQgetvalue(r.get(), i, 0));
  return out;
}

namespace {

// The records of a table read's result, in turn, until `visit` says stop.
void visitRecords(const std::shared_ptr<const TableDef>& def, const PGresult* r,
                  const std::function<bool(Record&)>& visit) {
  const int rows = PQntuples(r);
  const size_t n = def->fields.size();
  for (int row = 0; row < rows; ++row) {
    std::vector<Value> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i)
      values.push_back(fieldCell(def->fields[i], r, row, static_cast<int>(i + 1)));
    Record rec(def, std::move(values), parseInt(PQgetvalue(r, row, 0)).value_or(0));
    if (!visit(rec)) return;
  }
}

}  // namespace

void PgStore::each(const Read& read, const std::function<bool(const Record&)>& visit) {
  auto def = table(read.table);
  const sql::Statement st = sql::select(*def, read, quoteIdent(kRowId), SqlFlavor::Postgres);
  auto r = impl_->run(positional(st.sql), st.params, true);
  visitRecords(def, r.get(), [&](Record& rec) { return visit(rec); });
}

std::vector<Record> PgStore::read(const Read& read) {
  return std::move(readAll({read}).front());
}

std::vector<std::vector<Record>> PgStore::readAll(const std::vector<Read>& reads) {
  std::vector<std::shared_ptr<const TableDef>> defs;
  std::vector<Impl::Statement> statements;
  for (const Read& read : reads) {
    defs.push_back(table(read.table));
    const sql::Statement st =
        sql::select(*defs.back(), read, quoteIdent(kRowId), SqlFlavor::Postgres);
    statements.push_back(impl_->statement(positional(st.sql), st.params, true));
  }
  std::vector<std::vector<Record>> out(reads.size());
  if (reads.empty()) return out;
  const std::vector<ResultPtr> answers = impl_->runAll(statements);
  for (size_t i = 0; i < reads.size(); ++i)
    visitRecords(defs[i], answers[i].get(), [&](Record& rec) {
      out[i].push_back(std::move(rec));
      return true;
    });
  return out;
}

std::int64_t PgStore::count(std::string_view table, const std::vector<Condition>& where) {
  auto def = this->table(table);
  std::vector<Value> params;
  const std::string sqlText =
      "SELECT COUNT(*) FROM " + quoteIdent(def->name) + sql::where(*def, where, params);
  auto r = impl_->run(positional(sqlText), params, true);
  return parseInt(PQgetvalue(r.get(), 0, 0)).value_or(0);
}

void PgStore::insert(Record& record) {
  const TableDef& def = record.table();
  if (impl_->depth > 0) {
    impl_->queue(record);
  } else {
    std::string cols, vals;
    std::vector<Value> params;
    int autoInc = -1;
    bool handWritten = false;
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const FieldDef& f = def.fields[i];
      if (f.type == FieldType::AutoInc) {
        autoInc = static_cast<int>(i);
        if (record[i].isNull() || record[i].toInt() == 0) continue;
        handWritten = true;
      }
      if (!cols.empty()) {
        cols += ", ";
        vals += ", ";
      }
      cols += quoteIdent(f.name);
      params.push_back(sql::storageValue(f, record[i]));
      vals += "$" + std::to_string(params.size());
    }
    std::string sqlText = "INSERT INTO " + quoteIdent(def.name);
    sqlText += cols.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + vals + ")";
    sqlText += " RETURNING " + quoteIdent(kRowId);
    if (autoInc >= 0) sqlText += ", " + quoteIdent(def.fields[static_cast<size_t>(autoInc)].name);
    auto r = impl_->run(sqlText, params, true);
    record.setRowId(parseInt(PQgetvalue(r.get(), 0, 0)).value_or(0));
    if (autoInc >= 0) {
      const std::int64_t id = parseInt(PQgetvalue(r.get(), 0, 1)).value_or(0);
      record[static_cast<size_t>(autoInc)] = Value(id);
      if (handWritten) impl_->advanceSequence(impl_->info(def).autoIncSequence, id);
    }
  }
  // What was written is what a read gives back: trimmed and cut text.
  for (size_t i = 0; i < def.fields.size(); ++i) {
    if (def.fields[i].type == FieldType::Char)
      record[i] = sql::fieldValue(def.fields[i], sql::storageValue(def.fields[i], record[i]));
  }
}

void PgStore::update(const Record& record) {
  if (!record.stored()) throw StoreError("Record of " + record.table().name + " not stored");
  const TableDef& def = record.table();
  std::string sets;
  std::vector<Value> params;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    if (f.type == FieldType::AutoInc) continue;
    if (!sets.empty()) sets += ", ";
    params.push_back(sql::storageValue(f, record[i]));
    sets += quoteIdent(f.name) + " = $" + std::to_string(params.size());
  }
  if (sets.empty()) return;
  params.push_back(Value(record.rowId()));
  // Inside a transaction it waits with the other writes: a row that breaks a unique tag
  // is reported by the call that sends it, at the latest the commit.
  impl_->write("UPDATE " + quoteIdent(def.name) + " SET " + sets + " WHERE " + quoteIdent(kRowId) +
                   " = $" + std::to_string(params.size()),
               params, def.name);
}

void PgStore::remove(const Record& record) {
  if (!record.stored()) throw StoreError("Record of " + record.table().name + " not stored");
  impl_->write(
      "DELETE FROM " + quoteIdent(record.table().name) + " WHERE " + quoteIdent(kRowId) + " = $1",
      {Value(record.rowId())}, record.table().name);
}

std::string PgStore::deleteText(std::string_view table, const std::vector<Condition>& where,
                                std::vector<Value>& params) const {
  auto def = this->table(table);
  return positional("DELETE FROM " + quoteIdent(def->name) + sql::where(*def, where, params));
}

std::int64_t PgStore::removeWhere(std::string_view table, const std::vector<Condition>& where) {
  std::vector<Value> params;
  const std::string sqlText = deleteText(table, where, params);
  auto r = impl_->run(sqlText, params, true);
  return parseInt(PQcmdTuples(r.get())).value_or(0);
}

void PgStore::eraseWhere(std::string_view table, const std::vector<Condition>& where) {
  std::vector<Value> params;
  std::string sqlText = deleteText(table, where, params);
  impl_->write(std::move(sqlText), params, this->table(table)->name);
}

void PgStore::emptyTable(std::string_view table) {
  const std::string name = this->table(table)->name;
  impl_->run("DELETE FROM " + quoteIdent(name), {}, true);
}

void PgStore::createTable(const TableDef& def) {
  impl_->flush();
  std::string ddl = sql::createTable(def, SqlFlavor::Postgres);
  for (const auto& tag : def.tags) ddl += ";\n" + sql::createIndex(def, tag, SqlFlavor::Postgres);
  impl_->exec(ddl);
  TableDef copy = def;
  copy.index();
  schema_.add(std::move(copy));
  syncSchema();
}

void PgStore::createSchemaTables() {
  std::string ddl;
  for (const auto& t : schema_.tables()) {
    if (t->optional) continue;
    ddl += sql::createTable(*t, SqlFlavor::Postgres) + ";\n";
    for (const auto& tag : t->tags) ddl += sql::createIndex(*t, tag, SqlFlavor::Postgres) + ";\n";
  }
  Transaction tx(*this);
  impl_->exec(ddl);
  tx.commit();
  syncSchema();
}

void PgStore::dropTable(std::string_view table) {
  impl_->flush();
  const TableDef* def = schema_.find(table);
  const std::string name = def ? def->name : canonicalTableName(table);
  impl_->exec("DROP TABLE IF EXISTS " + quoteIdent(name));
  impl_->forgetStatements();
  syncSchema();
}

void PgStore::createTag(std::string_view table, const TagDef& tag) {
  impl_->flush();
  impl_->exec(sql::createIndex(*this->table(table), tag, SqlFlavor::Postgres));
}

void PgStore::dropTag(std::string_view table, std::string_view tag) {
  TagDef t;
  t.name = std::string(tag);
  const std::string index = sql::indexName(*this->table(table), t);
  impl_->flush();
  impl_->exec("DROP INDEX IF EXISTS " + quoteIdent(schemaName_) + "." + quoteIdent(index));
  impl_->forgetStatements();
}

std::vector<std::string> PgStore::tags(std::string_view table) {
  const std::string name = this->table(table)->name;
  auto r = impl_->run(
      "SELECT indexname FROM pg_indexes WHERE schemaname = $1 AND tablename = $2 "
      "ORDER BY indexname",
      {Value(schemaName_), Value(name)}, true);
  const std::string prefix = name + "$";
  std::vector<std::string> out;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    std::string idx = PQgetvalue(r.get(), i, 0);
    if (idx.starts_with(prefix)) out.push_back(idx.substr(prefix.size()));
  }
  return out;
}

void PgStore::rebuildTags(std::string_view table) {
  Store::rebuildTags(table);
  impl_->flush();
  impl_->exec("REINDEX TABLE " + quoteIdent(schemaName_) + "." +
              quoteIdent(this->table(table)->name));
  impl_->forgetStatements();
}

// The server keeps its indexes whole through its own log; what it can be left with is an
// index whose building was cut short, which it marks as not valid.
std::string PgStore::checkIntegrity() {
  auto r = impl_->run(
      "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND NOT i.indisvalid "
      "ORDER BY c.relname",
      {Value(schemaName_)}, false);
  std::string out;
  for (int i = 0; i < PQntuples(r.get()); ++i)
    out += std::string(out.empty() ? "" : "\n") + "index " + PQgetvalue(r.get(), i, 0) +
           " is not valid";
  return out.empty() ? "ok" : out;
}

std::unique_ptr<TableLock> PgStore::lockExclusive(std::string_view table) {
  const std::string name = this->table(table)->name;
  const AdvisoryKey key{false, lockKey(schemaName_ + "." + name), 0};
  const std::string refused = "Table " + name + " is in use by another user";
  if (impl_->conn->holds(key)) throw StoreError(refused);
  auto r = impl_->run("SELECT pg_try_advisory_lock($1::bigint)", {Value(key.first)}, true);
  if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") != 0) throw StoreError(refused);
  impl_->conn->hold(key);
  return std::make_unique<AdvisoryLock>(impl_->conn, key);
}

std::unique_ptr<TableLock> PgStore::tryLockRow(std::string_view table, std::int64_t rowId) {
  const std::string name = this->table(table)->name;
  if (rowId <= 0) throw StoreError("A row of " + name + " that is not stored cannot be locked");
  const AdvisoryKey key = rowLockKey(schemaName_ + "." + name, rowId);
  // The server grants a session its own lock again; a second edit here is refused too.
  if (impl_->conn->holds(key)) return nullptr;
  auto r = impl_->run("SELECT pg_try_advisory_lock($1::int4, $2::int4)",
                      {Value(key.first), Value(key.second)}, true);
  if (std::strcmp(PQgetvalue(r.get(), 0, 0), "t") != 0) return nullptr;
  impl_->conn->hold(key);
  return std::make_unique<AdvisoryLock>(impl_->conn, key);
}

std::vector<std::unique_ptr<TableLock>> PgStore::tryLockRows(
    std::string_view table, const std::vector<std::int64_t>& rowIds) {
  const std::string name = this->table(table)->name;
  std::vector<std::unique_ptr<TableLock>> out(rowIds.size());
  // One statement for the rows not held here already (each asked once).
  std::vector<std::pair<size_t, AdvisoryKey>> asked;
  std::set<AdvisoryKey> seen;
  std::vector<std::int64_t> firsts, seconds;
  for (size_t i = 0; i < rowIds.size(); ++i) {
    if (rowIds[i] <= 0)
      throw StoreError("A row of " + name + " that is not stored cannot be locked");
    const AdvisoryKey key = rowLockKey(schemaName_ + "." + name, rowIds[i]);
    if (impl_->conn->holds(key) || !seen.insert(key).second) continue;
    asked.emplace_back(i, key);
    firsts.push_back(key.first);
    seconds.push_back(key.second);
  }
  if (asked.empty()) return out;
  auto r = impl_->run(
      "SELECT pg_try_advisory_lock(k.a, k.b) FROM unnest($1::int4[], $2::int4[]) WITH "
      "ORDINALITY AS k(a, b, n) ORDER BY k.n",
      {Value(arrayText(firsts)), Value(arrayText(seconds))}, true);
  if (PQntuples(r.get()) != static_cast<int>(asked.size()))
    throw StoreError("The server answered the row locks of " + name + " in part");
  for (size_t j = 0; j < asked.size(); ++j) {
    if (std::strcmp(PQgetvalue(r.get(), static_cast<int>(j), 0), "t") != 0) continue;
    impl_->conn->hold(asked[j].second);
    out[asked[j].first] = std::make_unique<AdvisoryLock>(impl_->conn, asked[j].second);
  }
  return out;
}

void PgStore::lockRows(const Read& read) {
  auto def = table(read.table);
  impl_->flush();
  std::vector<Value> params;
  const std::string sqlText = "SELECT 1 FROM " + quoteIdent(def->name) +
                              sql::where(*def, read.where, params) +
                              sql::orderBy(*def, read.orderBy, SqlFlavor::Postgres) + " FOR UPDATE";
  impl_->run(positional(sqlText), params, true);
}

namespace {
std::vector<Value> bindByName(const TranslatedSql& tr, const Params& params) {
  std::vector<Value> values;
  for (const auto& wanted : tr.params) {
    const Value* found = nullptr;
    for (const auto& [name, value] : params)
      if (text::iequals(name, wanted)) found = &value;
    if (!found) throw StoreError("Parameter " + wanted + " has no value");
    values.push_back(*found);
  }
  return values;
}
}  // namespace

ResultSet PgStore::query(std::string_view sqlText, const Params& params) {
  const TranslatedSql tr = translateSql(sqlText, schema_, SqlFlavor::Postgres);
  const std::vector<Value> values = bindByName(tr, params);
  auto r = impl_->run(tr.sql, values, false);
  const PGresult* res = r.get();

  ResultSet rs;
  std::vector<int> shown;
  const int n = PQnfields(res);
  for (int i = 0; i < n; ++i) {
    const FieldDef* origin = nullptr;
    const auto it = impl_->byOid.find(PQftable(res, i));
    if (it != impl_->byOid.end()) {
      const Impl::TableInfo& t = it->second;
      const int col = PQftablecol(res, i);
      // The row identity is the store's business: SELECT * shows the fields only.
      if (col == t.rowIdColumn) continue;
      if (col > 0 && static_cast<size_t>(col) < t.fieldOfColumn.size()) {
        const int f = t.fieldOfColumn[static_cast<size_t>(col)];
        if (f >= 0) origin = &t.def->fields[static_cast<size_t>(f)];
      }
    }
    shown.push_back(i);
    std::string name = PQfname(res, i);
    for (const auto& alias : tr.aliases)
      if (text::iequals(alias, name)) name = alias;
    rs.columns.push_back(std::move(name));
    rs.origins.push_back(origin);
  }
  const int rows = PQntuples(res);
  rs.rows.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    std::vector<Value> out;
    out.reserve(shown.size());
    for (size_t k = 0; k < shown.size(); ++k) {
      const FieldDef* origin = rs.origins[k];
      out.push_back(origin ? fieldCell(*origin, res, row, shown[k]) : cell(res, row, shown[k]));
    }
    rs.rows.push_back(std::move(out));
  }
  return rs;
}

ResultSet PgStore::userQuery(std::string_view sqlText) {
  checkUserQuery(sqlText);
  if (impl_->depth > 0) throw StoreError("A typed query cannot run inside a transaction.");
  if (!translateSql(sqlText, schema_, SqlFlavor::Postgres).params.empty())
    throw StoreError("A typed query cannot have parameters.");
  impl_->flush();
  // The query runs under a role of its own that may read this schema's tables and no
  // other object: the server itself keeps it from other companies, the catalogue schema
  // and the hidden fields (granted field by field), whatever the text says. The grants
  // are renewed on every run so that tables added since are covered.
  const std::string role = quoteIdent("asset8_read_" + schemaName_);
  const std::string schema = quoteIdent(schemaName_);
  auto rollback = [&] {
    try {
      impl_->exec("ROLLBACK");
    } catch (const StoreError&) {
      // The connection is gone; the server has rolled back already.
    }
  };
  impl_->exec("BEGIN READ WRITE");
  try {
    auto r = impl_->run("SELECT 1 FROM pg_roles WHERE rolname = $1",
                        {Value("asset8_read_" + schemaName_)}, false);
    if (PQntuples(r.get()) == 0) impl_->exec("CREATE ROLE " + role + " NOLOGIN");
    impl_->exec("GRANT " + role + " TO CURRENT_USER");
    impl_->exec("REVOKE ALL ON ALL TABLES IN SCHEMA " + schema + " FROM " + role);
    impl_->exec("GRANT USAGE ON SCHEMA " + schema + " TO " + role);
    impl_->exec("GRANT SELECT ON ALL TABLES IN SCHEMA " + schema + " TO " + role);
    for (const auto& [table, field] : hiddenFields()) {
      const TableDef* def = schema_.find(table);
      if (!def || !impl_->oidByName.count(def->name)) continue;
      std::string columns;
      for (const auto& f : def->fields)
        if (!isHiddenField(def->name, f.name))
          columns += (columns.empty() ? "" : ", ") + quoteIdent(f.name);
      const std::string target = schema + "." + quoteIdent(def->name);
      impl_->exec("REVOKE SELECT ON TABLE " + target + " FROM " + role);
      impl_->exec("GRANT SELECT (" + columns + ") ON TABLE " + target + " TO " + role);
    }
    impl_->exec("COMMIT");
  } catch (...) {
    rollback();
    throw;
  }
  impl_->exec("BEGIN READ ONLY");
  try {
    impl_->exec("SET LOCAL ROLE " + role);
    ResultSet rs = query(sqlText);
    rollback();
    return rs;
  } catch (...) {
    rollback();
    throw;
  }
}

std::int64_t PgStore::execute(std::string_view sqlText, const Params& params) {
  const TranslatedSql tr = translateSql(sqlText, schema_, SqlFlavor::Postgres);
  const std::vector<Value> values = bindByName(tr, params);
  auto r = impl_->run(tr.sql, values, false);
  const std::int64_t changed = parseInt(PQcmdTuples(r.get())).value_or(0);
  const std::string head = text::upper(text::trim(tr.sql).substr(0, 6));
  if (head == "ALTER " || head == "CREATE" || head == "DROP T") {
    impl_->forgetStatements();
    syncSchema();
  }
  return changed;
}

void PgStore::overlapNestedScopes() {
  if (impl_->depth > 0) impl_->overlap = true;
}

void PgStore::executeQueued(std::string_view sqlText, const Params& params) {
  const TranslatedSql tr = translateSql(sqlText, schema_, SqlFlavor::Postgres);
  const std::string head = text::upper(text::trim(tr.sql).substr(0, 6));
  if (head != "UPDATE" && head != "INSERT" && head != "DELETE") {
    execute(sqlText, params);
    return;
  }
  impl_->write(tr.sql, bindByName(tr, params));
}

void PgStore::begin() {
  // The writes of the scope around are answered before a savepoint opens inside it, so
  // that a failure among them is told to that scope and not to the inner one.
  if (impl_->unsafeQueued()) impl_->flush();
  const std::string savepoint = "SAVEPOINT a8_sp" + std::to_string(impl_->depth);
  if (impl_->depth == 0) {
    // The transaction opens with the first statement that reaches the server.
    impl_->queued.push_back({Impl::Statement{"BEGIN", {}, false}, std::nullopt, 0, true, {}});
    impl_->conn->setInTransaction(true);
  } else if (PQtransactionStatus(impl_->conn->get()) == PQTRANS_INERROR) {
    // A spoilt transaction refuses the savepoint: say so now, as the scope opens.
    impl_->exec(savepoint);
  } else {
    impl_->queued.push_back(
        {Impl::Statement{savepoint, {}, false}, std::nullopt, impl_->depth, true, {}});
  }
  ++impl_->depth;
}

void PgStore::commit() {
  // The depth only drops once the commit went through, so that a failed commit is
  // still rolled back by the transaction's scope.
  const int d = impl_->depth - 1;
  if (d > 0) {
    auto& q = impl_->queued;
    const size_t opened = impl_->queuedSavepoint(d);
    if (opened != std::string::npos && opened + 1 == q.size()) {
      // Nothing happened in the savepoint: it need not reach the server at all.
      q.pop_back();
      impl_->ended = std::min(impl_->ended, q.size());
    } else {
      const bool inError = PQtransactionStatus(impl_->pg()) == PQTRANS_INERROR;
      const bool overlapping = impl_->overlap && !inError;
      if (overlapping) {
        // A refused write spoils the whole transaction anyway: a savepoint the server has
        // not seen yet is left out, and the scope's writes go as writes of the scope
        // around it, without waiting for their answers.
        size_t from = impl_->ended;
        if (opened != std::string::npos) {
          q.erase(q.begin() + static_cast<std::ptrdiff_t>(opened));
          from = opened;
        } else {
          impl_->queueRelease(d, false);
        }
        impl_->endOverlapping(from);
      } else {
        // Releasing the savepoint of a sound transaction whose writes were all answered
        // cannot fail, and waits too; otherwise the scope's writes are answered now.
        const bool sound = !inError && !impl_->unsafeQueued();
        impl_->queueRelease(d, sound);
        if (!sound) impl_->flush();
      }
    }
    impl_->depth = d;
    return;
  }
  // A transaction that sent nothing has nothing to commit.
  if (impl_->queued.size() == 1 && impl_->queued.front().statement &&
      impl_->queued.front().statement->sql == "BEGIN") {
    impl_->depth = 0;
    impl_->endTransaction();
    return;
  }
  // The server answers COMMIT of a spoilt transaction by rolling it back without an
  // error; the caller must hear that its work is lost.
  if (PQtransactionStatus(impl_->pg()) == PQTRANS_INERROR) {
    impl_->queued.clear();
    if (impl_->failureWasKey) throw KeyViolation();
    if (impl_->failureWasConflict) throw StoreConflict();
    throw StoreError(impl_->failure.empty() ? "The transaction failed and was rolled back"
                                            : impl_->failure);
  }
  auto r = impl_->run("COMMIT", {}, false);
  if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
    throw StoreError("The transaction failed and was rolled back");
  impl_->depth = 0;
  impl_->endTransaction();
}

void PgStore::rollback() {
  // Writes still waiting from the opening of the savepoint on belong to the scope being
  // rolled back; a savepoint still waiting was never opened, and there is nothing to
  // undo on the server.
  auto& q = impl_->queued;
  --impl_->depth;
  impl_->answerPending();
  PGconn* pg = impl_->conn->get();
  const size_t opened = impl_->depth > 0 ? impl_->queuedSavepoint(impl_->depth) : std::string::npos;
  q.erase(opened == std::string::npos ? q.begin() : q.begin() + static_cast<std::ptrdiff_t>(opened),
          q.end());
  impl_->ended = std::min(impl_->ended, q.size());
  if (impl_->depth == 0) {
    // A transaction whose BEGIN was never sent is not open on the server.
    ResultPtr r;
    if (PQtransactionStatus(pg) != PQTRANS_IDLE) r.reset(PQexec(pg, "ROLLBACK"));
    impl_->endTransaction();
    if (r && !resultOk(r.get())) throw StoreError(errorText(pg, r.get()));
  } else if (impl_->lateFailure.empty()) {
    // After a write refused late the whole transaction is spoilt, and only its own
    // rollback goes to the server.
    if (opened == std::string::npos) {
      const std::string sp = "a8_sp" + std::to_string(impl_->depth);
      impl_->exec("ROLLBACK TO " + sp + "; RELEASE " + sp);
    }
    // The savepoint took the failed statement with it; the transaction is sound again.
    impl_->failure.clear();
    impl_->failureWasKey = false;
    impl_->failureWasConflict = false;
  }
}

}  // namespace asset8::db
