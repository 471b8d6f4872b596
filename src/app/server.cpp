#include "app/server.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/error.h"
#include "db/pg_store.h"

namespace asset8::app::server {

namespace {

// A stable 64-bit key (FNV-1a), the same on every workstation and every build.
std::int64_t lockKey(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return static_cast<std::int64_t>(h);
}

// A session advisory lock on a connection of its own. It is given back explicitly: the
// server drops the locks of a closed connection only a moment after the close, and a
// workstation that asks in that moment would be told the company is in use. A
// workstation that dies loses it with its connection.
class CompanyLock final : public db::TableLock {
 public:
  CompanyLock(std::unique_ptr<db::Store> connection, std::int64_t key, bool exclusive)
      : connection_(std::move(connection)), key_(key), exclusive_(exclusive) {}
  ~CompanyLock() override {
    try {
      connection_->query(exclusive_
                             ? "SELECT pg_advisory_unlock(CAST(:K AS BIGINT)) AS DONE"
                             : "SELECT pg_advisory_unlock_shared(CAST(:K AS BIGINT)) AS DONE",
                         {{"K", db::Value(key_)}});
    } catch (...) {
      // Closing the connection below releases it all the same.
    }
  }

 private:
  std::unique_ptr<db::Store> connection_;
  std::int64_t key_;
  bool exclusive_;
};

}  // namespace

std::unique_ptr<db::Store> openCatalogue(const std::string& info) {
  const std::string name(kCatalogueSchema);
  if (!db::PgStore::schemaExists(info, name)) {
    try {
      auto created =
          db::PgStore::open(info, name, db::catalogueSchema(), db::PgStore::Mode::Create);
      created->createSchemaTables();
      return created;
    } catch (const StoreError&) {
      // Another workstation made it first; anything else shows again below.
      if (!db::PgStore::schemaExists(info, name)) throw;
    }
  }
  // A workstation that has just made the schema may still be making its tables.
  using namespace std::chrono_literals;
  for (int attempt = 0; attempt < 50; ++attempt) {
    auto store = db::PgStore::open(info, name, db::catalogueSchema());
    if (store->tableExists("MCOMPANY")) return store;
    std::this_thread::sleep_for(100ms);
  }
  // Left empty by a workstation that stopped half way.
  auto store = db::PgStore::open(info, name, db::catalogueSchema());
  store->createSchemaTables();
  return store;
}

std::unique_ptr<db::TableLock> lockCompany(const std::string& info,
                                           const std::string& companySchema, bool exclusive) {
  auto connection = db::PgStore::open(info, std::string(kCatalogueSchema), db::catalogueSchema());
  const std::int64_t key = lockKey("asset8 company in use " + companySchema);
  const auto got =
      connection->query(exclusive ? "SELECT pg_try_advisory_lock(CAST(:K AS BIGINT)) AS GOT"
                                  : "SELECT pg_try_advisory_lock_shared(CAST(:K AS BIGINT)) AS GOT",
                        {{"K", db::Value(key)}});
  if (got.empty() || got.rows[0][0].toInt() != 1)
    throw StoreError("The company is in use by another user.");
  return std::make_unique<CompanyLock>(std::move(connection), key, exclusive);
}

void copyRows(db::Store& from, db::Store& to) {
  db::Transaction tx(to);
  for (const auto& target : to.schema().tables()) {
    if (!from.tableExists(target->name) || !to.tableExists(target->name)) continue;
    const auto source = from.table(target->name);
    const auto into = to.table(target->name);
    std::vector<int> sourceField;
    for (const auto& f : into->fields) sourceField.push_back(source->fieldIndex(f.name));
    from.each(db::Read{db::TableName::runtime(into->name)}, [&](const db::Record& row) {
      db::Record copy(into);
      for (size_t i = 0; i < sourceField.size(); ++i)
        if (sourceField[i] >= 0) copy[i] = row[static_cast<size_t>(sourceField[i])];
      to.insert(copy);
      return true;
    });
  }
  tx.commit();
}

}  // namespace asset8::app::server
