#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ini.h"
#include "db/company_stores.h"

namespace asset8::app {

// How ORVEX.ini's CONNTYPE places the companies.
enum class ServerType { Default, Local, Remote, Internet };

// The database server of a server-mode installation, from the [SERVER] section of
// ORVEX.ini. There is no password here: libpq takes it from PGPASSWORD or from the
// password file (PGPASSFILE, else ~/.pgpass), so that it never lies in the ini.
struct ServerSettings {
  std::string host;
  std::string port;
  std::string database;
  std::string user;
  // A libpq connection string; parts left empty fall back to libpq's defaults and
  // environment (PGHOST, PGPORT, PGDATABASE, PGUSER).
  std::string connectionInfo() const;
};

// The installation folder: ORVEX.ini, the company catalogue, the folder COMPANY with
// one folder per company, the template archives and the asset pictures. It stands in
// for the program folder of the system's fixed locations.
class Installation {
 public:
  // $ASSET8_HOME, else ~/.local/share/asset8.
  static std::filesystem::path defaultHome();
  // The folder of the running program, where the template archives are shipped.
  static std::filesystem::path programFolder();

  // Opens the installation, making the folder on first use and copying the shipped
  // template archives into it when it has none.
  static Installation open(const std::filesystem::path& home);

  const std::filesystem::path& home() const { return home_; }
  const IniFile& ini() const { return ini_; }

  // ORVEX.ini.
  bool dictionaryMode() const;
  ServerType serverType() const;
  // CONNTYPE "2" (remote) or "3" (internet): the catalogue and every company live on
  // the database server of [SERVER], each company in a schema named after its code.
  bool serverMode() const;
  // [SERVER] HOST, PORT, DATABASE, USER. Throws StoreError when the section holds a
  // PASSWORD: a password kept in the ini would be readable by anyone who can read the
  // installation folder, so it is refused rather than used.
  ServerSettings server() const;
  // Where the catalogue and the companies live: the database server of [SERVER] in
  // server mode, else folders of this installation (refusing, as
  // requireSettingFolders() does, a folder setting that names no folder).
  std::unique_ptr<db::CompanyStores> companyStores() const;
  // DIR when set, else the installation folder.
  std::filesystem::path baseFolder() const;
  // RMTDIR when set, else the base folder: where the catalogue lives.
  std::filesystem::path catalogueFolder() const;
  // Refuses, naming the folder, a DIR or RMTDIR of ORVEX.ini that is not a folder.
  void requireSettingFolders() const;
  // A base folder on a network share disables deleting companies.
  bool onNetworkShare() const;
  // [SETTING] SERVICEUSER: "NO" switches the built-in service account off, so that
  // neither its ID nor its fixed password opens anything in this installation.
  bool serviceUserEnabled() const;

  // COMPANY/<code> below the installation folder (creating, deleting, diagnostics) or
  // below the base folder (opening).
  std::filesystem::path companyFolder(const std::string& code, bool forOpening) const;
  // The dictionary archive in dictionary mode, else the data archive. A server-mode
  // company is filled from the data archive's database whatever DICTIONARY says.
  std::filesystem::path templateArchive() const;

  // The scratch folder, made at start and emptied at exit.
  std::filesystem::path tempFolder() const;
  void makeTempFolder() const;
  // Deletes every plain file of the scratch folder; returns the failure messages.
  std::vector<std::string> emptyTempFolder() const;

 private:
  std::filesystem::path home_;
  IniFile ini_;
};

// A folder setting of ORVEX.ini as a path of this platform (backslashes are separators).
std::filesystem::path settingPath(const std::string& value);

}  // namespace asset8::app
