#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/installation.h"
#include "core/date.h"
#include "core/prompter.h"
#include "db/company_stores.h"
#include "db/store.h"

namespace asset8::app {

// An open company: its store, and the mark that keeps the company from being deleted
// while anybody works in it.
struct CompanyConnection {
  std::string code;
  std::unique_ptr<db::Store> store;
  std::unique_ptr<db::TableLock> inUse;
};

// The first financial year of a new company: the current calendar year when no dates
// are given ("Default"), else the given start and end.
struct FinancialYearChoice {
  std::optional<Date> start;
  std::optional<Date> end;
};

// The company catalogue (MCOMPANY) and the life of the companies in it. Where the
// catalogue and the companies live (company folders, or schemas of the database server in
// server mode) is the installation's choice (Installation::companyStores()); every
// operation below behaves alike in both.
class Catalogue {
 public:
  struct Company {
    std::string code;
    std::string name;
    std::int64_t totalAssets = 0;
    std::int64_t openLogins = 0;
  };

  explicit Catalogue(Installation installation);
  ~Catalogue();

  const Installation& installation() const { return installation_; }
  db::Store& store() { return *store_; }

  std::vector<Company> list();
  std::optional<Company> find(const std::string& code);
  // Whether the code is taken: a catalogue row, or a company database (folder or schema)
  // whatever the catalogue says.
  bool companyExists(const std::string& code);
  // Sum of the asset counts shown beside "Total Asset".
  std::int64_t totalAssets();

  // An edit of a catalogue row in the grid: the name and the asset count.
  void updateCompany(const std::string& code, const std::string& name, std::int64_t totalAssets);

  // Upper-cases a typed code and refuses one that cannot name a folder.
  static std::string normalizeCode(const std::string& typed);

  // Creates a company from the template archive; returns the closing message
  // "Create Company completed ! ". Nothing is left behind when a step fails. On a
  // server the company's schema is made from the schema data and filled with the rows
  // of the template's database.
  std::string createCompany(const std::string& code, const std::string& name,
                            const FinancialYearChoice& year);

  // Deletes a company with its folder (or its schema). masterPassword is the master-password dialog
  // opened on the company; it returns true only when the master password was given.
  // Both warnings are asked through the prompter. Failures to delete files are told
  // through the prompter and leave the catalogue row in place.
  void deleteCompany(const std::string& code, Prompter& prompter,
                     const std::function<bool(db::Store&)>& masterPassword);

  // Connects to a company by the connection rule (folder or dictionary file, or the
  // company's schema on the server).
  CompanyConnection openCompany(const std::string& code, bool forOpening = true,
                                bool readOnly = false);

  // The company with nobody else in it for as long as the result lives (backup), and new
  // tables that take its place only when complete (restore): see db/company_stores.h.
  db::OpenCompany openExclusive(const std::string& code);
  std::unique_ptr<db::CompanyReplacement> stageReplacement(const std::string& code);

  // The open-login bookkeeping of a user entering and leaving a company, as atomic
  // updates so that workstations leaving together do not lose a count.
  void enter(const std::string& code);
  void leave(const std::string& code, db::Store& company, const std::string& userId,
             const std::string& companyName);
  // Takes off the count the login of a workstation that ended without leaving.
  void forgetStaleLogin(const std::string& code);

 private:
  Installation installation_;
  std::unique_ptr<db::CompanyStores> companies_;
  std::unique_ptr<db::Store> store_;
};

}  // namespace asset8::app
