#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "db/pg_store.h"
#include "db/sqlite_store.h"
#include "support/temp_dir.h"

namespace asset8::db::testing {

// The connection string of the test server that scripts/test starts; nullopt when
// there is none, and the server tests skip.
inline std::optional<std::string> testServer() {
  const char* s = std::getenv("ASSET8_TEST_PG");
  if (!s || !*s) return std::nullopt;
  return std::string(s);
}

// One fresh company database on one of the stores, removed at the end.
class Backing {
 public:
  virtual ~Backing() = default;
  // The database, made with every table of the schema.
  virtual std::unique_ptr<Store> create(const Schema& schema) = 0;
  // Another connection to the same database, as a second workstation has.
  virtual std::unique_ptr<Store> connect(const Schema& schema) = 0;
};

class SqliteBacking final : public Backing {
 public:
  std::unique_ptr<Store> create(const Schema& schema) override {
    auto store = SqliteStore::open(dir_ / "company.db", schema, SqliteStore::Mode::Create);
    store->createSchemaTables();
    return store;
  }
  std::unique_ptr<Store> connect(const Schema& schema) override {
    return SqliteStore::open(dir_ / "company.db", schema);
  }

 private:
  asset8::testing::TempDir dir_;
};

// A schema of its own on the test server for each test, so that tests may run at once.
class PgBacking final : public Backing {
 public:
  explicit PgBacking(std::string server) : server_(std::move(server)) {
    static std::atomic<int> counter{0};
    schemaName_ = "test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    PgStore::dropSchema(server_, schemaName_);
  }
  ~PgBacking() override {
    try {
      PgStore::dropSchema(server_, schemaName_);
    } catch (...) {
      // The server went away; the whole cluster is thrown away after the run anyway.
    }
  }
  std::unique_ptr<Store> create(const Schema& schema) override {
    auto store = PgStore::open(server_, schemaName_, schema, PgStore::Mode::Create);
    store->createSchemaTables();
    return store;
  }
  std::unique_ptr<Store> connect(const Schema& schema) override {
    return PgStore::open(server_, schemaName_, schema);
  }
  const std::string& server() const { return server_; }
  const std::string& schemaName() const { return schemaName_; }

 private:
  std::string server_;
  std::string schemaName_;
};

}  // namespace asset8::db::testing
