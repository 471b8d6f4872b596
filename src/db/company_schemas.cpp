#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "db/archive.h"
#include "db/company_stores.h"
#include "db/company_template.h"
#include "db/dialect.h"
#include "db/pg_store.h"
#include "db/sqlite_store.h"

namespace asset8::db {

namespace fs = std::filesystem;

namespace {

// The schema of the catalogue tables. Company schemas are named after company codes,
// which have at most 8 characters, so no company can take this name.
constexpr std::string_view kCatalogueSchema = "asset8_catalogue";

// A company being created is built in a schema of this prefix + its own name and
// renamed into place only when complete. The prefix makes the name longer than any code.
constexpr std::string_view kCreatingPrefix = "creating-";

// The in-use mark of a company: taken shared by every open connection to the company and
// exclusively by its deletion and creation.
std::unique_ptr<TableLock> lockCompany(const std::string& info, const std::string& companySchema,
                                       bool exclusive) {
  auto lock = PgStore::tryLockName(info, "asset8 company in use " + companySchema, exclusive);
  if (!lock) throw StoreError("The company is in use by another user.");
  return lock;
}

// Copies every row of every table of `from` that `to` has, field by field by name, in
// one transaction of `to`. AutoInc values are copied as they are.
void copyRows(Store& from, Store& to) {
  Transaction tx(to);
  for (const auto& target : to.schema().tables()) {
    if (!from.tableExists(target->name) || !to.tableExists(target->name)) continue;
    const auto source = from.table(target->name);
    const auto into = to.table(target->name);
    std::vector<int> sourceField;
    for (const auto& f : into->fields) sourceField.push_back(source->fieldIndex(f.name));
    from.each(Read{TableName::runtime(into->name)}, [&](const Record& row) {
      Record copy(into);
      for (size_t i = 0; i < sourceField.size(); ++i)
        if (sourceField[i] >= 0) copy[i] = row[static_cast<size_t>(sourceField[i])];
      to.insert(copy);
      return true;
    });
  }
  tx.commit();
}

// A folder of the scratch folder for unpacking a template, removed with its contents.
class ScratchFolder {
 public:
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A company built in a staging schema, under the exclusive in-use mark for the whole
// creation: a second workstation creating the same code is told the company exists, and
// nobody opens it before it is complete.
class StagedSchema final : public StagedCompany {
 public:
  StagedSchema(std::string info, std::string schema, std::string staging,
               std::unique_ptr<TableLock> creating)
      : info_(std::move(info)),
        schema_(std::move(schema)),
        staging_(std::move(staging)),
        creating_(std::move(creating)) {}
  ~StagedSchema() override {
    store_.reset();
    if (published_) return;
    try {
      PgStore::dropSchema(info_, staging_);
    } catch (...) {
      // The server is gone; the first error is the one to tell.
    }
  }

  // The template's own database is the source of the seed rows, so that a company on the
  // server starts with exactly what a company in a folder starts with.
  void fill(const fs::path& templateArchive, const fs::path& scratch) {
    const ScratchFolder unpacked(scratch);
    archive::unpack(templateArchive, unpacked.path(), std::string(company_template::kPassword));
    auto source = SqliteStore::open(unpacked.path() / company_template::kDatabaseFile,
                                    companySchema(), SqliteStore::Mode::ReadOnly);
    store_ = PgStore::open(info_, staging_, companySchema(), PgStore::Mode::Create);
    store_->createSchemaTables();
    copyRows(*source, *store_);
  }

  Store& store() override { return *store_; }

  // The row goes in before the schema takes the company's name: should this workstation
  // die in between, what stays is a row without a company, which the catalogue deletes
  // without questions, never a company nobody can see.
  void publish(Store& /*catalogue*/, const std::function<void()>& list,
               const std::function<void()>& unlist) override {
    list();
    try {
      store_->execute("ALTER SCHEMA " + quoteIdent(staging_) + " RENAME TO " + quoteIdent(schema_));
    } catch (...) {
      try {
        unlist();
      } catch (const StoreError&) {
        // As above: the server is gone.
      }
      throw;
    }
    published_ = true;
  }

 private:
  std::string info_;
  std::string schema_;
  std::string staging_;
  std::unique_ptr<TableLock> creating_;
  std::unique_ptr<PgStore> store_;
  bool published_ = false;
};

// A replacement built in a schema of its own and renamed into place in one transaction of
// the server, which either renames both schemas or neither.
class ReplacementSchema final : public CompanyReplacement {
 public:
  ReplacementSchema(std::string info, std::string schema, std::unique_ptr<TableLock> inUse)
      : info_(std::move(info)),
        schema_(std::move(schema)),
        staging_(std::string(kReplacingPrefix) + schema_),
        old_(std::string(kReplacedPrefix) + schema_),
        inUse_(std::move(inUse)) {
    // Under the exclusive mark: anything of these names was left by a replacement that
    // died half way.
    PgStore::dropSchema(info_, staging_);
    PgStore::dropSchema(info_, old_);
    store_ = PgStore::open(info_, staging_, companySchema(), PgStore::Mode::Create);
    store_->createSchemaTables();
  }
  ~ReplacementSchema() override {
    store_.reset();
    try {
      if (!replaced_) PgStore::dropSchema(info_, staging_);
      PgStore::dropSchema(info_, old_);
    } catch (...) {
      // The server is gone; what is left is removed by the next replacement.
    }
  }

  Store& store() override { return *store_; }

  void replace() override {
    {
      Transaction tx(*store_);
      store_->execute("ALTER SCHEMA " + quoteIdent(schema_) + " RENAME TO " + quoteIdent(old_));
      store_->execute("ALTER SCHEMA " + quoteIdent(staging_) + " RENAME TO " + quoteIdent(schema_));
      tx.commit();
    }
    replaced_ = true;
    store_.reset();
  }

 private:
  static constexpr std::string_view kReplacingPrefix = "replacing-";
  static constexpr std::string_view kReplacedPrefix = "replaced-";
  std::string info_;
  std::string schema_;
  std::string staging_;
  std::string old_;
  std::unique_ptr<TableLock> inUse_;
  std::unique_ptr<PgStore> store_;
  bool replaced_ = false;
};

class CompanySchemas final : public CompanyStores {
 public:
  CompanySchemas(std::string info, fs::path scratch)
      : info_(std::move(info)), scratch_(std::move(scratch)) {}

  // Several workstations may start at once on a fresh server: whoever loses the race to
  // create the catalogue schema opens what the winner made.
  std::unique_ptr<Store> openCatalogue() override {
    const std::string name(kCatalogueSchema);
    if (!PgStore::schemaExists(info_, name)) {
      try {
        auto created = PgStore::open(info_, name, catalogueSchema(), PgStore::Mode::Create);
        created->createSchemaTables();
        return created;
      } catch (const StoreError&) {
        // Another workstation made it first; anything else shows again below.
        if (!PgStore::schemaExists(info_, name)) throw;
      }
    }
    // A workstation that has just made the schema may still be making its tables.
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto store = PgStore::open(info_, name, catalogueSchema());
      if (store->tableExists("MCOMPANY")) return store;
      std::this_thread::sleep_for(100ms);
    }
    // Left empty by a workstation that stopped half way.
    auto store = PgStore::open(info_, name, catalogueSchema());
    store->createSchemaTables();
    return store;
  }

  bool exists(const std::string& code) override {
    std::string schema;
    try {
      schema = PgStore::schemaNameFor(code);
    } catch (const StoreError&) {
      return false;  // a code no schema can have: there is nothing on the server
    }
    return PgStore::schemaExists(info_, schema);
  }

  std::unique_ptr<StagedCompany> stage(const std::string& code,
                                       const fs::path& templateArchive) override {
    const std::string schema = PgStore::schemaNameFor(code);
    std::unique_ptr<TableLock> creating;
    try {
      creating = lockCompany(info_, schema, true);
    } catch (const StoreError&) {
      return nullptr;
    }
    if (PgStore::schemaExists(info_, schema)) return nullptr;
    // Only this workstation, under the lock, builds in the staging schema: what is there
    // is what a creation that died half way left.
    std::string staging = std::string(kCreatingPrefix) + schema;
    PgStore::dropSchema(info_, staging);
    auto staged =
        std::make_unique<StagedSchema>(info_, schema, std::move(staging), std::move(creating));
    staged->fill(templateArchive, scratch_ / ("template-" + code + "-" + std::to_string(getpid())));
    return staged;
  }

  OpenCompany open(const std::string& code, bool /*forOpening*/, bool readOnly) override {
    const std::string schema = PgStore::schemaNameFor(code);
    OpenCompany c;
    c.inUse = lockCompany(info_, schema, false);
    if (!PgStore::schemaExists(info_, schema))
      throw StoreError("Company " + code + " not found on the server");
    c.store = PgStore::open(info_, schema, companySchema(),
                            readOnly ? PgStore::Mode::ReadOnly : PgStore::Mode::ReadWrite);
    return c;
  }

  OpenCompany openToDrop(const std::string& code) override {
    const std::string schema = PgStore::schemaNameFor(code);
    OpenCompany c;
    c.inUse = lockCompany(info_, schema, true);
    c.store = PgStore::open(info_, schema, companySchema());
    return c;
  }

  OpenCompany openExclusive(const std::string& code) override {
    const std::string schema = PgStore::schemaNameFor(code);
    OpenCompany c;
    c.inUse = lockCompany(info_, schema, true);
    if (!PgStore::schemaExists(info_, schema))
      throw StoreError("Company " + code + " not found on the server");
    c.store = PgStore::open(info_, schema, companySchema());
    return c;
  }

  std::unique_ptr<CompanyReplacement> stageReplacement(const std::string& code) override {
    const std::string schema = PgStore::schemaNameFor(code);
    auto inUse = lockCompany(info_, schema, true);
    if (!PgStore::schemaExists(info_, schema))
      throw StoreError("Company " + code + " not found on the server");
    return std::make_unique<ReplacementSchema>(info_, schema, std::move(inUse));
  }

  bool drop(const std::string& code, OpenCompany company,
            const std::function<void(const std::string&)>& /*failure*/) override {
    company.store.reset();
    PgStore::dropSchema(info_, PgStore::schemaNameFor(code));
    return true;
  }

 private:
  std::string info_;
  fs::path scratch_;
};

}  // namespace

std::unique_ptr<CompanyStores> companySchemas(const std::string& connectionInfo,
                                              const fs::path& scratchFolder) {
  return std::make_unique<CompanySchemas>(connectionInfo, scratchFolder);
}

std::string serverConnectionInfo(const std::string& host, const std::string& port,
                                 const std::string& database, const std::string& user) {
  return PgStore::connectionInfo(host, port, database, user);
}

}  // namespace asset8::db
