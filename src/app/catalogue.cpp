#include "app/catalogue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/server.h"
#include "core/error.h"
#include "core/password_hash.h"
#include "core/private_files.h"
#include "core/text.h"
#include "db/archive.h"
#include "db/company_template.h"
#include "db/dialect.h"
#include "db/pg_store.h"
#include "db/sqlite_store.h"
#include "periods/calendar.h"

namespace asset8::app {

namespace fs = std::filesystem;
using db::Value;

namespace {

constexpr const char* kCatalogueFile = "catalogue.db";
// The master password of a new company.
constexpr std::string_view kFirstMasterPassword = "9468";
// Held shared by every open connection and exclusively by a deletion.
constexpr const char* kInUseFile = ".in-use";

class InUseLock final : public db::TableLock {
 public:
  explicit InUseLock(int fd) : fd_(fd) {}
  ~InUseLock() override {
    flock(fd_, LOCK_UN);
    close(fd_);
  }

 private:
  int fd_;
};

std::unique_ptr<db::TableLock> lockFolder(const fs::path& folder, bool exclusive) {
  const fs::path file = folder / kInUseFile;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreError("Cannot open " + file.string());
  if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    close(fd);
    throw StoreError("The company is in use by another user.");
  }
  return std::make_unique<InUseLock>(fd);
}

// The defaults of the first company parameter row.
void writeParameterDefaults(db::Record& fasys, int year) {
  const std::string y = std::to_string(year);
  fasys.set("YEAR", y);
  fasys.set("START_USE", y);
  // Kept as a hash from the first moment, as every later master password is.
  fasys.set("MASTER", passwords::hashPassword(kFirstMasterPassword));
  fasys.set("DEFAULT_DEPR", "SLM");
  fasys.set("DEF_DEPR_PERIOD_OPT", "1");
  fasys.set("DEF_REV_PERIOD_OPT", "1");
  fasys.set("DEP_FACTOR", 60.0);
  fasys.set("RESIDUAL_BY", "1");
  fasys.set("RESIDUAL", Money::fromCents(100));
  fasys.set("DATE_FORMAT", "DD/MM/YYYY");
  fasys.set("STD_ISPRORATE_FULL", "P");
  fasys.set("STD_CURRENCY", "SGD");
  fasys.set("ALT_CURRENCY", "SGD");
  fasys.set("CA_METHOD", "L");
  fasys.set("CA_FACTOR", "L");
  fasys.set("CA_INITIAL_PERCENT", Money::fromCents(1000));
  fasys.set("CA_ALLW_FACTOR", Money::fromCents(1000));
}

// What every new company gets on top of the template, whichever store holds it: its
// name and the defaults in the first FASYS row, and the calendar of its first year.
void initialiseCompany(db::Store& company, const std::string& name, Date start, Date end) {
  db::Transaction tx(company);
  auto fasys = company.first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  if (!fasys) throw StoreError("The template has no FASYS row");
  fasys->set("COMPANY", name);
  const int firstYear = periods::setupFinancialPeriods(company, start, end);
  writeParameterDefaults(*fasys, firstYear);
  company.update(*fasys);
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

}  // namespace

fs::path companyDatabase(const fs::path& folder, const std::string& code, bool dictionaryMode) {
  if (!dictionaryMode) return folder / db::company_template::kDatabaseFile;
  // The dictionary file is the code + ".ADD"; the extension's case varies with who
  // renamed it.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (text::iequals(name, code + ".ADD"))
      return db::company_template::databaseOfDictionary(entry.path());
  }
  throw StoreError("Dictionary " + (folder / (code + ".ADD")).string() + " not found");
}

Catalogue::Catalogue(Installation installation) : installation_(std::move(installation)) {
  if (installation_.serverMode()) {
    server_ = installation_.server().connectionInfo();
    store_ = server::openCatalogue(server_);
    installation_.makeTempFolder();
    return;
  }
  // A folder named in ORVEX.ini is never made here: a mistyped or unmounted one would
  // otherwise open as an empty catalogue with no word of what went wrong.
  installation_.requireSettingFolders();
  const fs::path folder = installation_.catalogueFolder();
  files::createPrivateFolders(folder);
  const fs::path file = folder / kCatalogueFile;
  if (!fs::exists(file)) {
    auto created =
        db::SqliteStore::open(file, db::catalogueSchema(), db::SqliteStore::Mode::Create);
    created->createSchemaTables();
    store_ = std::move(created);
  } else {
    store_ = db::SqliteStore::open(file, db::catalogueSchema());
  }
  installation_.makeTempFolder();
}

Catalogue::~Catalogue() = default;

std::vector<Catalogue::Company> Catalogue::list() {
  std::vector<Company> out;
  store_->each(db::Read{"MCOMPANY", {}, {"COMPANY_CODE"}, {}}, [&](const db::Record& r) {
    out.push_back({r.str("COMPANY_CODE"), r.str("COMPANY_NAME"), r.integer("TOTAL_STAFF"),
                   r.integer("PAYROLL_ACCESS_NO")});
    return true;
  });
  return out;
}

std::optional<Catalogue::Company> Catalogue::find(const std::string& code) {
  auto r = store_->seek("MCOMPANY", "PRIMARY", {Value(text::upper(code))});
  if (!r) return std::nullopt;
  return Company{r->str("COMPANY_CODE"), r->str("COMPANY_NAME"), r->integer("TOTAL_STAFF"),
                 r->integer("PAYROLL_ACCESS_NO")};
}

std::int64_t Catalogue::totalAssets() {
  const auto rs = store_->query("SELECT SUM(\"TOTAL_STAFF\") AS N FROM \"MCOMPANY.ADT\" M");
  return rs.empty() ? 0 : rs.rows[0][0].toInt();
}

void Catalogue::updateCompany(const std::string& code, const std::string& name,
                              std::int64_t totalAssets) {
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"COMPANY_NAME\" = :NAME, \"TOTAL_STAFF\" = :N "
      "WHERE \"COMPANY_CODE\" = :CODE",
      {{"NAME", Value(name)}, {"N", Value(totalAssets)}, {"CODE", Value(text::upper(code))}});
}

std::string Catalogue::normalizeCode(const std::string& typed) {
  const std::string code = text::upper(text::trim(typed));
  if (code.empty()) throw BusinessError("Invalid Blank Code !");
  bool ok = code.size() <= 8;
  for (char c : code)
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  if (!ok)
    throw BusinessError("Invalid company code \"" + typed +
                        "\": use 1 to 8 letters, digits, _ or -.");
  return code;
}

std::string Catalogue::createCompany(const std::string& typedCode, const std::string& name,
                                     const FinancialYearChoice& year) {
  const std::string code = normalizeCode(typedCode);
  const fs::path folder = installation_.companyFolder(code, false);
  if (find(code) || (!installation_.serverMode() && fs::exists(folder)) ||
      (installation_.serverMode() &&
       db::PgStore::schemaExists(server_, db::PgStore::schemaNameFor(code))))
    throw BusinessError("Company already exist");
  const fs::path archivePath = installation_.templateArchive();
  if (!fs::exists(archivePath)) throw BusinessError("Database File Asset-Data not exist");

  // The financial year is checked before anything is written.
  Date start, end;
  if (year.start) {
    start = *year.start;
    end = year.end ? *year.end : periods::endOfFinancialYear(start);
    periods::validateFinancialYear(start, end);
  } else {
    const periods::FinancialYear fy = periods::defaultFinancialYear(Date::today());
    start = fy.start;
    end = fy.end;
  }
  if (installation_.serverMode()) {
    createOnServer(code, name, start, end);
    return "Create Company completed ! ";
  }

  // The company is made in a staging folder and moved into place only when complete,
  // so a failure at any step leaves nothing behind.
  const fs::path staging =
      folder.parent_path() / (".creating-" + code + "-" + std::to_string(getpid()));
  fs::remove_all(staging);
  files::createPrivateFolders(staging);
  try {
    db::archive::unpack(archivePath, staging, std::string(db::company_template::kPassword));
    const std::string base(db::company_template::kDictionaryBase);
    for (const char* ext : {".add", ".ai", ".am"}) {
      std::error_code ec;
      if (fs::exists(staging / (base + ext)))
        fs::rename(staging / (base + ext), staging / (code + ext));
    }
    {
      auto company = db::SqliteStore::open(
          companyDatabase(staging, code, installation_.dictionaryMode()), db::companySchema());
      initialiseCompany(*company, name, start, end);
    }
    files::makeTreeOwnerOnly(staging);
    db::Transaction tx(*store_);
    db::Record row = store_->newRecord("MCOMPANY");
    row.set("COMPANY_CODE", code);
    row.set("COMPANY_NAME", name);
    row.set("TOTAL_STAFF", 0);
    row.set("PAYROLL_ACCESS_NO", 0);
    try {
      store_->insert(row);
    } catch (const KeyViolation&) {
      throw BusinessError("Company already exist");
    }
    fs::rename(staging, folder);
    tx.commit();
  } catch (...) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    throw;
  }
  return "Create Company completed ! ";
}

void Catalogue::createOnServer(const std::string& code, const std::string& name, Date start,
                               Date end) {
  const std::string schema = db::PgStore::schemaNameFor(code);
  // Held for the whole creation: a second workstation creating the same code is told
  // the company exists, and nobody opens it before it is complete.
  std::unique_ptr<db::TableLock> creating;
  try {
    creating = server::lockCompany(server_, schema, true);
  } catch (const StoreError&) {
    throw BusinessError("Company already exist");
  }
  if (db::PgStore::schemaExists(server_, schema)) throw BusinessError("Company already exist");

  // Only this workstation, under the lock, builds in the staging schema: what is there
  // is what a creation that died half way left.
  const std::string staging = std::string(server::kCreatingPrefix) + schema;
  db::PgStore::dropSchema(server_, staging);
  bool listed = false;
  try {
    // The template's own database is the source of the seed rows, so that a company
    // on the server starts with exactly what a company in a folder starts with.
    const ScratchFolder unpacked(installation_.tempFolder() /
                                 ("template-" + code + "-" + std::to_string(getpid())));
    db::archive::unpack(installation_.templateArchive(), unpacked.path(),
                        std::string(db::company_template::kPassword));
    auto source = db::SqliteStore::open(unpacked.path() / db::company_template::kDatabaseFile,
                                        db::companySchema(), db::SqliteStore::Mode::ReadOnly);
    auto company =
        db::PgStore::open(server_, staging, db::companySchema(), db::PgStore::Mode::Create);
    company->createSchemaTables();
    server::copyRows(*source, *company);
    initialiseCompany(*company, name, start, end);

    // The row goes in before the schema takes the company's name: should this
    // workstation die in between, what stays is a row without a company, which the
    // catalogue deletes without questions, never a company nobody can see.
    db::Record row = store_->newRecord("MCOMPANY");
    row.set("COMPANY_CODE", code);
    row.set("COMPANY_NAME", name);
    row.set("TOTAL_STAFF", 0);
    row.set("PAYROLL_ACCESS_NO", 0);
    try {
      store_->insert(row);
    } catch (const KeyViolation&) {
      throw BusinessError("Company already exist");
    }
    listed = true;
    company->execute("ALTER SCHEMA " + db::quoteIdent(staging) + " RENAME TO " +
                     db::quoteIdent(schema));
  } catch (...) {
    try {
      if (listed) store_->removeWhere("MCOMPANY", {db::eq("COMPANY_CODE", code)});
      db::PgStore::dropSchema(server_, staging);
    } catch (const StoreError&) {
      // The server is gone; the first error is the one to tell.
    }
    throw;
  }
}

void Catalogue::deleteCompany(const std::string& typedCode, Prompter& prompter,
                              const std::function<bool(db::Store&)>& masterPassword) {
  if (installation_.onNetworkShare())
    throw BusinessError("Companies on a network share cannot be deleted here.");
  const std::string code = text::upper(text::trim(typedCode));
  if (code.empty()) throw BusinessError("Invalid Blank Code !");
  if (installation_.serverMode()) {
    deleteOnServer(code, prompter, masterPassword);
    return;
  }
  const fs::path folder = installation_.companyFolder(code, false);
  auto removeRow = [&] { store_->removeWhere("MCOMPANY", {db::eq("COMPANY_CODE", code)}); };
  if (code.find('/') != std::string::npos || code.find("..") != std::string::npos ||
      !fs::exists(folder)) {
    removeRow();
    return;
  }
  // Nobody may be inside the company while it goes.
  auto exclusive = lockFolder(folder, true);
  {
    auto company = db::SqliteStore::open(
        companyDatabase(folder, code, installation_.dictionaryMode()), db::companySchema());
    if (!masterPassword(*company))
      throw BusinessError("Sorry You don't have the right to delete !");
    if (!prompter.confirm("Warning !,Please backup Database before proceed, are you really SURE ? ",
                          MessageKind::Warning) ||
        !prompter.confirm("Warning !,are you Sure to proceed ? ", MessageKind::Warning))
      return;
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::error_code rm;
    if (!fs::remove(entry.path(), rm) || rm)
      prompter.message(
          "Unable to delete : " + folder.string() + "/" + entry.path().filename().string(),
          MessageKind::Error);
  }
  exclusive.reset();
  std::error_code rmdir;
  if (!fs::remove(folder, rmdir) || rmdir)
    prompter.message("Unable to delete directory : " + folder.string(), MessageKind::Error);
  if (!fs::exists(folder)) removeRow();
}

void Catalogue::deleteOnServer(const std::string& code, Prompter& prompter,
                               const std::function<bool(db::Store&)>& masterPassword) {
  auto removeRow = [&] { store_->removeWhere("MCOMPANY", {db::eq("COMPANY_CODE", code)}); };
  std::string schema;
  try {
    schema = db::PgStore::schemaNameFor(code);
  } catch (const StoreError&) {
    removeRow();  // a code no schema can have: there is nothing on the server
    return;
  }
  if (!db::PgStore::schemaExists(server_, schema)) {
    removeRow();
    return;
  }
  // Nobody may be inside the company while it goes.
  auto exclusive = server::lockCompany(server_, schema, true);
  {
    auto company = db::PgStore::open(server_, schema, db::companySchema());
    if (!masterPassword(*company))
      throw BusinessError("Sorry You don't have the right to delete !");
    if (!prompter.confirm("Warning !,Please backup Database before proceed, are you really SURE ? ",
                          MessageKind::Warning) ||
        !prompter.confirm("Warning !,are you Sure to proceed ? ", MessageKind::Warning))
      return;
  }
  db::PgStore::dropSchema(server_, schema);
  removeRow();
}

CompanyConnection Catalogue::openCompany(const std::string& typedCode, bool forOpening,
                                         bool readOnly) {
  CompanyConnection c;
  // The code names a folder (or a schema): one that could reach outside the
  // installation, such as "../../OUTSIDE", is refused before anything is opened.
  c.code = normalizeCode(typedCode);
  if (installation_.serverMode()) {
    const std::string schema = db::PgStore::schemaNameFor(c.code);
    c.inUse = server::lockCompany(server_, schema, false);
    if (!db::PgStore::schemaExists(server_, schema))
      throw StoreError("Company " + c.code + " not found on the server");
    c.store =
        db::PgStore::open(server_, schema, db::companySchema(),
                          readOnly ? db::PgStore::Mode::ReadOnly : db::PgStore::Mode::ReadWrite);
    return c;
  }
  const fs::path folder = installation_.companyFolder(c.code, forOpening);
  if (!fs::is_directory(folder))
    throw StoreError("Company folder " + folder.string() + " not found");
  c.inUse = lockFolder(folder, false);
  c.store = db::SqliteStore::open(
      companyDatabase(folder, c.code, installation_.dictionaryMode()), db::companySchema(),
      readOnly ? db::SqliteStore::Mode::ReadOnly : db::SqliteStore::Mode::ReadWrite);
  return c;
}

void Catalogue::enter(const std::string& code) {
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"PAYROLL_ACCESS_NO\" = COALESCE(\"PAYROLL_ACCESS_NO\", 0) + 1 "
      "WHERE \"COMPANY_CODE\" = :CODE",
      {{"CODE", Value(text::upper(code))}});
}

void Catalogue::leave(const std::string& code, db::Store& company, const std::string& userId,
                      const std::string& companyName) {
  company.execute("UPDATE \"PASS.ADT\" SET \"LOCK\" = '' WHERE \"ID\" = :ID",
                  {{"ID", Value(userId)}});
  const std::int64_t assets = company.count("ASSET", {});
  // Never below zero: a reset of stale logins may have come in between.
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"TOTAL_STAFF\" = :N, \"COMPANY_NAME\" = :NAME, "
      "\"PAYROLL_ACCESS_NO\" = CASE WHEN COALESCE(\"PAYROLL_ACCESS_NO\", 0) > 0 "
      "THEN \"PAYROLL_ACCESS_NO\" - 1 ELSE 0 END WHERE \"COMPANY_CODE\" = :CODE",
      {{"N", Value(assets)}, {"NAME", Value(companyName)}, {"CODE", Value(text::upper(code))}});
}

void Catalogue::forgetStaleLogin(const std::string& code) {
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"PAYROLL_ACCESS_NO\" = CASE WHEN "
      "COALESCE(\"PAYROLL_ACCESS_NO\", 0) > 0 THEN \"PAYROLL_ACCESS_NO\" - 1 ELSE 0 END "
      "WHERE \"COMPANY_CODE\" = :CODE",
      {{"CODE", Value(text::upper(code))}});
}

}  // namespace asset8::app
