#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/error.h"
#include "core/private_files.h"
#include "core/text.h"
#include "db/archive.h"
#include "db/company_stores.h"
#include "db/company_template.h"
#include "db/sqlite_store.h"

namespace asset8::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCatalogueFile = "catalogue.db";
// Held shared by every open connection and exclusively by a deletion.
constexpr const char* kInUseFile = ".in-use";

class InUseLock final : public TableLock {
 public:
  explicit InUseLock(int fd) : fd_(fd) {}
  ~InUseLock() override {
    flock(fd_, LOCK_UN);
    close(fd_);
  }

 private:
  int fd_;
};

std::unique_ptr<TableLock> lockFolder(const fs::path& folder, bool exclusive) {
  const fs::path file = folder / kInUseFile;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreError("Cannot open " + file.string());
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    close(fd);
    throw StoreError("The company is in use by another user.");
  }
  return std::make_unique<InUseLock>(fd);
}

// The company database file of a company folder (free tables or dictionary mode).
fs::path companyDatabase(const fs::path& folder, const std::string& code, bool dictionaryMode) {
  if (!dictionaryMode) return folder / company_template::kDatabaseFile;
  // The dictionary file is the code + ".ADD"; the extension's case varies with who
  // renamed it.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (text::iequals(name, code + ".ADD"))
      return company_template::databaseOfDictionary(entry.path());
  }
  throw StoreError("Dictionary " + (folder / (code + ".ADD")).string() + " not found");
}

// A company made in a staging folder beside the company folders and moved into place
// only when complete.
class StagedFolder final : public StagedCompany {
 public:
  StagedFolder(fs::path staging, fs::path folder)
      : staging_(std::move(staging)), folder_(std::move(folder)) {}
  ~StagedFolder() override {
    store_.reset();
    std::error_code ec;
    if (!published_) fs::remove_all(staging_, ec);
  }

  void fill(const fs::path& templateArchive, const std::string& code, bool dictionaryMode) {
    archive::unpack(templateArchive, staging_, std::string(company_template::kPassword));
    const std::string base(company_template::kDictionaryBase);
    for (const char* ext : {".add", ".ai", ".am"}) {
      if (fs::exists(staging_ / (base + ext)))
        fs::rename(staging_ / (base + ext), staging_ / (code + ext));
    }
    store_ = SqliteStore::open(companyDatabase(staging_, code, dictionaryMode), companySchema());
  }

  Store& store() override { return *store_; }

  // The row and the folder go in together: the row is committed only once the folder
  // has its name.
  void publish(Store& catalogue, const std::function<void()>& list,
               const std::function<void()>& /*unlist*/) override {
    store_.reset();
    files::makeTreeOwnerOnly(staging_);
    Transaction tx(catalogue);
    list();
    fs::rename(staging_, folder_);
    tx.commit();
    published_ = true;
  }

 private:
  fs::path staging_;
  fs::path folder_;
  std::unique_ptr<Store> store_;
  bool published_ = false;
};

// A replacement database made in a folder beside the company folders, on the same file
// system, so that it takes the place of the company's database by one rename.
class ReplacementFolder final : public CompanyReplacement {
 public:
  ReplacementFolder(std::unique_ptr<TableLock> inUse, fs::path staging, fs::path database)
      : inUse_(std::move(inUse)), staging_(std::move(staging)), database_(std::move(database)) {
    fs::remove_all(staging_);
    files::createPrivateFolders(staging_);
    auto created = SqliteStore::open(staging_ / database_.filename(), companySchema(),
                                     SqliteStore::Mode::Create);
    created->createSchemaTables();
    store_ = std::move(created);
  }
  ~ReplacementFolder() override {
    store_.reset();
    std::error_code ec;
    fs::remove_all(staging_, ec);
  }

  Store& store() override { return *store_; }

  void replace() override {
    // Closing the last connection copies the log into the file and removes it, so the one
    // file holds everything.
    store_.reset();
    // A log left beside the old database by a workstation that died belongs to the old
    // file: it is taken in before the file goes, never read against the new one.
    const fs::path wal = database_.string() + "-wal";
    if (fs::exists(wal)) SqliteStore::open(database_, companySchema()).reset();
    std::error_code ec;
    fs::remove(database_.string() + "-shm", ec);
    fs::rename(staging_ / database_.filename(), database_);
  }

 private:
  std::unique_ptr<TableLock> inUse_;
  fs::path staging_;
  fs::path database_;
  std::unique_ptr<Store> store_;
};

class CompanyFolders final : public CompanyStores {
 public:
  CompanyFolders(fs::path catalogueFolder, fs::path madeIn, fs::path openedFrom,
                 bool dictionaryMode)
      : catalogueFolder_(std::move(catalogueFolder)),
        madeIn_(std::move(madeIn)),
        openedFrom_(std::move(openedFrom)),
        dictionaryMode_(dictionaryMode) {}

  std::unique_ptr<Store> openCatalogue() override {
    files::createPrivateFolders(catalogueFolder_);
    const fs::path file = catalogueFolder_ / kCatalogueFile;
    if (fs::exists(file)) return SqliteStore::open(file, catalogueSchema());
    auto created = SqliteStore::open(file, catalogueSchema(), SqliteStore::Mode::Create);
    created->createSchemaTables();
    return created;
  }

  bool exists(const std::string& code) override {
    // A code that could reach outside the company folders names no company.
    if (code.find('/') != std::string::npos || code.find("..") != std::string::npos) return false;
    return fs::exists(madeIn_ / code);
  }

  std::unique_ptr<StagedCompany> stage(const std::string& code,
                                       const fs::path& templateArchive) override {
    const fs::path staging = madeIn_ / (".creating-" + code + "-" + std::to_string(getpid()));
    fs::remove_all(staging);
    files::createPrivateFolders(staging);
    auto staged = std::make_unique<StagedFolder>(staging, madeIn_ / code);
    staged->fill(templateArchive, code, dictionaryMode_);
    return staged;
  }

  OpenCompany open(const std::string& code, bool forOpening, bool readOnly) override {
    const fs::path folder = (forOpening ? openedFrom_ : madeIn_) / code;
    if (!fs::is_directory(folder))
      throw StoreError("Company folder " + folder.string() + " not found");
    OpenCompany c;
    c.inUse = lockFolder(folder, false);
    c.store =
        SqliteStore::open(companyDatabase(folder, code, dictionaryMode_), companySchema(),
                          readOnly ? SqliteStore::Mode::ReadOnly : SqliteStore::Mode::ReadWrite);
    return c;
  }

  OpenCompany openToDrop(const std::string& code) override {
    const fs::path folder = madeIn_ / code;
    OpenCompany c;
    c.inUse = lockFolder(folder, true);
    c.store = SqliteStore::open(companyDatabase(folder, code, dictionaryMode_), companySchema());
    return c;
  }

  OpenCompany openExclusive(const std::string& code) override {
    if (!exists(code))
      throw StoreError("Company folder " + (madeIn_ / code).string() + " not found");
    return openToDrop(code);
  }

  std::unique_ptr<CompanyReplacement> stageReplacement(const std::string& code) override {
    if (!exists(code))
      throw StoreError("Company folder " + (madeIn_ / code).string() + " not found");
    const fs::path folder = madeIn_ / code;
    auto inUse = lockFolder(folder, true);
    // One name per company: under the exclusive mark, what is there was left by a
    // replacement that died half way.
    return std::make_unique<ReplacementFolder>(std::move(inUse), madeIn_ / (".replacing-" + code),
                                               companyDatabase(folder, code, dictionaryMode_));
  }

  bool drop(const std::string& code, OpenCompany company,
            const std::function<void(const std::string&)>& failure) override {
    const fs::path folder = madeIn_ / code;
    company.store.reset();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file()) continue;
      std::error_code rm;
      if (!fs::remove(entry.path(), rm) || rm)
        failure("Unable to delete : " + folder.string() + "/" + entry.path().filename().string());
    }
    company.inUse.reset();
    std::error_code rmdir;
    if (!fs::remove(folder, rmdir) || rmdir)
      failure("Unable to delete directory : " + folder.string());
    return !fs::exists(folder);
  }

 private:
  fs::path catalogueFolder_;
  fs::path madeIn_;
  fs::path openedFrom_;
  bool dictionaryMode_;
};

}  // namespace

std::unique_ptr<CompanyStores> companyFolders(const fs::path& catalogueFolder,
                                              const fs::path& madeIn, const fs::path& openedFrom,
                                              bool dictionaryMode) {
  return std::make_unique<CompanyFolders>(catalogueFolder, madeIn, openedFrom, dictionaryMode);
}

}  // namespace asset8::db
