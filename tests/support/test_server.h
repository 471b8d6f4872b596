#pragma once

// The private PostgreSQL server of the test run (scripts/test starts it and exports its
// libpq connection string as ASSET8_TEST_PG; scripts/pg-test-server run CMD does the
// same for one command) and databases of their own on it, one per test.

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace asset8::testing {

// The connection string of the test server; nullopt when the run has none.
inline std::optional<std::string> testServerInfo() {
  const char* s = std::getenv("ASSET8_TEST_PG");
  if (!s || !*s) return std::nullopt;
  return std::string(s);
}

// The parts of a connection string that ORVEX.ini's [SERVER] section names.
struct ServerParts {
  std::string host;
  std::string port;
  std::string database;
  std::string user;
};

inline ServerParts parseServerInfo(const std::string& info) {
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(info.c_str(), &err);
  if (!options) {
    const std::string why = err ? err : "bad connection string";
    PQfreemem(err);
    throw std::runtime_error(why);
  }
  ServerParts parts;
  for (auto* o = options; o->keyword; ++o) {
    if (!o->val) continue;
    const std::string key = o->keyword;
    if (key == "host" || key == "hostaddr") parts.host = o->val;
    if (key == "port") parts.port = o->val;
    if (key == "dbname") parts.database = o->val;
    if (key == "user") parts.user = o->val;
  }
  PQconninfoFree(options);
  return parts;
}

// A fresh database on the test server, dropped with everything in it (and any
// connection a test left open to it) at the end. Each test gets its own, so that tests
// that run at once never see each other's catalogue or companies.
class ServerDatabase {
 public:
  explicit ServerDatabase(const std::string& serverInfo) : parts_(parseServerInfo(serverInfo)) {
    static std::atomic<int> counter{0};
    name_ = "asset8_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    run(serverInfo, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    run(serverInfo, "CREATE DATABASE " + name_ + " STRATEGY FILE_COPY");
    admin_ = serverInfo;
    parts_.database = name_;
  }
  ~ServerDatabase() {
    try {
      run(admin_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
      // The server went away; the whole cluster is thrown away after the run anyway.
    }
  }
  ServerDatabase(const ServerDatabase&) = delete;
  ServerDatabase& operator=(const ServerDatabase&) = delete;

  const std::string& name() const { return name_; }
  // The server's parts with this database.
  const ServerParts& parts() const { return parts_; }
  // A connection string to this database.
  std::string connectionInfo() const {
    return "host='" + parts_.host + "' port='" + parts_.port + "' dbname='" + name_ + "' user='" +
           parts_.user + "'";
  }

  // Runs one statement on a connection of its own.
  static void run(const std::string& info, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(info.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    const auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
  }

 private:
  ServerParts parts_;
  std::string admin_;
  std::string name_;
};

}  // namespace asset8::testing
