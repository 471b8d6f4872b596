/*
 * Runs the maintenance actions an administrator starts on a company from the list. optimizeCompany
 * and rebuildIndexesAt both lead into rebuildIndexes, which walks kRebuildTables in order,
 * rebuilding each table's tags and stepping progress, then asks the engine for a whole-database
 * integrity check. releaseLogins first zeroes the catalogue's open-login count, then unlocks every
 * PASS row and audits the release inside the company store. requireNobodyInside and
 * superModeAllowed are the guards for backup, restore and the hidden super mode.
 */
#include "utilities/data_maintenance.h"

#include <chrono>

#include "core/error.h"
#include "db/company_template.h"
#include "db/sqlite_store.h"
#include "security/audit.h"
#include "security/passwords.h"
#include "utilities/company_archive.h"

namespace asset8::utilities {

std::string rebuildFileText(std::size_t position) {
  // Position is 1-based, so the caller passes the loop index plus one: with 62 tables, index 4
  // gives "File 5/62".
  return "File " + std::to_string(position) + "/" + std::to_string(kRebuildTables.size());
}

std::string rebuildTableText(std::string_view table) {
  return "Table Name: " + std::string(table) + ".ADT";
}

std::string rebuildIndexes(db::Store& store, Progress& progress) {
  progress.start(static_cast<long>(kRebuildTables.size()), kProcessing);
  for (std::size_t i = 0; i < kRebuildTables.size(); ++i) {
    const std::string_view table = kRebuildTables[i];
    // A table the company does not have is the engine's "table not found" for the
    // administrator to see, and ends the rebuild there.
    if (!store.tableExists(table)) throw StoreError("Table " + std::string(table) + " not found");
    store.rebuildTags(table);
    // Progress steps only after a table's tags are rebuilt, so when a table fails, the count shows
    // only the tables before it.
    progress.step(rebuildFileText(i + 1) + "\n" + rebuildTableText(table));
  }
  progress.finish();
  std::string check = store.checkIntegrity();
  // Any check result other than "ok" is thrown with the engine's text, so a returned value is
  // always "ok".
  if (check != "ok") throw StoreError(check);
  return check;
}

std::string rebuildIndexesAt(const std::filesystem::path& folder, Progress& progress) {
  auto store =
      db::SqliteStore::open(folder / db::company_template::kDatabaseFile, db::companySchema());
  return rebuildIndexes(*store, progress);
}

bool optimizeCompany(app::Catalogue& catalogue, const std::string& code, Prompter& prompter,
                     Progress& progress) {
  if (!prompter.confirm(kEnsureAllUsersLogout, MessageKind::Warning)) return false;
  auto company = catalogue.openCompany(code, false);
  rebuildIndexes(*company.store, progress);
  return true;
}

bool releaseLogins(app::Catalogue& catalogue, const std::string& code, Prompter& prompter,
                   const std::string& administrator) {
  if (!prompter.confirm(kEnsureAllUsersLogout, MessageKind::Warning)) return false;
  // The count is cleared in the catalogue store before the company is opened and outside the
  // company transaction below, so a later failure still leaves it at 0.
  catalogue.store().execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"PAYROLL_ACCESS_NO\" = 0 WHERE \"COMPANY_CODE\" = :CODE",
      {{"CODE", code}});
  auto company = catalogue.openCompany(code, false);
  db::Store& store = *company.store;
  {
    // The PASS unlock and the audit entry are committed together by the single commit below.
    db::Transaction tx(store);
    store.execute("UPDATE \"PASS.ADT\" SET \"LOCK\" = 'F'");
    security::logLoginEvent(store, administrator, "", kReuserAudit,
                            std::chrono::system_clock::now());
    tx.commit();
  }
  prompter.message(kReuserCompleted, MessageKind::Information);
  return true;
}

void requireNobodyInside(app::Catalogue& catalogue, const std::string& code) {
  const auto row = catalogue.find(code);
  // An unknown code is refused with its own message before the login count is looked at.
  if (!row) throw BusinessError("Company " + code + " is not in the catalogue.");
  if (row->openLogins != 0) throw BusinessError(std::string(kSomeUserStillUsing));
}

bool superModeAllowed(app::Catalogue& catalogue, const std::string& code, std::string_view typed) {
  // An empty answer is refused without opening the company.
  if (typed.empty()) return false;
  auto company = catalogue.openCompany(code, false, true);
  return security::verifyMasterPassword(*company.store, typed,
                                        catalogue.installation().serviceUserEnabled());
}

}  // namespace asset8::utilities
