#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/store.h"

// The pieces of the catalogue that only a server-mode installation needs: where the
// catalogue tables live on the server, and the mark that keeps a company from being
// deleted (or created twice) while somebody works in it.
namespace asset8::app::server {

// The schema of the catalogue tables. Company schemas are named after company codes,
// which have at most 8 characters, so no company can take this name.
inline constexpr std::string_view kCatalogueSchema = "asset8_catalogue";

// A company being created is built in a schema of this prefix + its own name and
// renamed into place only when complete, so that a creation that dies half way never
// leaves a company that looks usable. The prefix makes the name longer than any code.
inline constexpr std::string_view kCreatingPrefix = "creating-";

// The catalogue store on the server, making the catalogue schema and its tables on
// first use. Several workstations may start at once on a fresh server: whoever loses
// the race to create the schema opens what the winner made.
std::unique_ptr<db::Store> openCatalogue(const std::string& connectionInfo);

// The in-use mark of a company: a session-level advisory lock of the server, taken
// shared by every open connection to the company and exclusively by its deletion and
// creation. It is held on a connection of its own, so it lasts exactly as long as the
// returned object, and the server lets it go when a workstation dies. Throws
// StoreError "The company is in use by another user." when it cannot be had.
std::unique_ptr<db::TableLock> lockCompany(const std::string& connectionInfo,
                                           const std::string& companySchema, bool exclusive);

// Copies every row of every table of `from` that `to` has, field by field by name,
// in one transaction of `to`. AutoInc values are copied as they are.
void copyRows(db::Store& from, db::Store& to);

}  // namespace asset8::app::server
