/*
 * Turns an installation's home folder and its ORVEX.ini into the folders, settings and company
 * stores the program uses. open makes the home's COMPANY and image folders, writes an all-empty
 * ini when there is none, loads it, and copies any missing template archive from the program's
 * folder. Every later query reads the loaded ini: the connection type decides between server
 * schemas and company folders, and DIR and RMTDIR decide where those folders are. Temporary files
 * go in a folder kept per user id.
 */
#include "app/installation.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "core/private_files.h"
#include "core/text.h"
#include "db/company_stores.h"
#include "db/company_template.h"

namespace asset8::app {

namespace fs = std::filesystem;

// Backslashes become forward slashes, so "\\srv\data" is read as "//srv/data".
fs::path settingPath(const std::string& value) {
  std::string v = value;
  for (char& c : v)
    if (c == '\\') c = '/';
  return fs::path(v);
}

fs::path Installation::defaultHome() {
  // A non-empty ASSET8_HOME wins. Otherwise the home is $HOME/.local/share/asset8, with /tmp
  // standing in for an unset or empty HOME.
  if (const char* h = std::getenv("ASSET8_HOME"); h && *h) return fs::path(h);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "asset8";
}

fs::path Installation::programFolder() {
  std::error_code ec;
  // On Linux, /proc/self/exe links to the running program. If reading it fails, the working
  // directory is used instead.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

Installation Installation::open(const fs::path& home) {
  Installation inst;
  inst.home_ = fs::absolute(home);
  files::createPrivateFolders(inst.home_ / "COMPANY");
  files::createPrivateFolders(inst.home_ / "image");
  const fs::path ini = inst.home_ / "ORVEX.ini";
  if (!fs::exists(ini)) {
    // Every key defaults to empty: companies are SQLite files in this folder.
    IniFile fresh = IniFile::parse("[PATH]\nDICTIONARY=\nDIR=\nRMTDIR=\n[SETTING]\nCONNTYPE=\n");
    fresh.save(ini);
    files::makeOwnerOnly(ini);
  }
  inst.ini_ = IniFile::load(ini);
  // An archive already in the home is never overwritten, and a failed copy is ignored through ec.
  for (auto name : {db::company_template::kDataArchive, db::company_template::kDictionaryArchive}) {
    const fs::path target = inst.home_ / name;
    const fs::path shipped = programFolder() / name;
    std::error_code ec;
    if (!fs::exists(target) && fs::exists(shipped)) fs::copy_file(shipped, target, ec);
  }
  return inst;
}

bool Installation::dictionaryMode() const {
  // The comparison ignores case, so "yes" counts too.
  return text::upper(ini_.get("PATH", "DICTIONARY")) == "YES";
}

ServerType Installation::serverType() const {
  const std::string t = ini_.get("SETTING", "CONNTYPE");
  // Any other value, including the empty default, is Default.
  if (t == "1") return ServerType::Local;
  if (t == "2") return ServerType::Remote;
  if (t == "3") return ServerType::Internet;
  return ServerType::Default;
}

bool Installation::serverMode() const {
  const ServerType t = serverType();
  // Local counts as folder mode, like Default.
  return t == ServerType::Remote || t == ServerType::Internet;
}

std::string ServerSettings::connectionInfo() const {
  return db::serverConnectionInfo(host, port, database, user);
}

ServerSettings Installation::server() const {
  // A PASSWORD key makes this throw rather than be read.
  if (!ini_.get("SERVER", "PASSWORD").empty())
    throw StoreError(
        "ORVEX.ini must not hold the server password: remove PASSWORD from [SERVER] and give "
        "it in PGPASSWORD or a password file (PGPASSFILE, ~/.pgpass)");
  ServerSettings s;
  s.host = text::trim(ini_.get("SERVER", "HOST"));
  s.port = text::trim(ini_.get("SERVER", "PORT"));
  s.database = text::trim(ini_.get("SERVER", "DATABASE"));
  s.user = text::trim(ini_.get("SERVER", "USER"));
  return s;
}

std::unique_ptr<db::CompanyStores> Installation::companyStores() const {
  // Server mode skips the folder checks below.
  if (serverMode()) return db::companySchemas(server().connectionInfo(), tempFolder());
  // A folder named in ORVEX.ini is never made here: a mistyped or unmounted one would
  // otherwise open as an empty catalogue with no word of what went wrong.
  requireSettingFolders();
  return db::companyFolders(catalogueFolder(), home_ / "COMPANY", baseFolder() / "COMPANY",
                            dictionaryMode());
}

fs::path Installation::baseFolder() const {
  const std::string dir = ini_.get("PATH", "DIR");
  return dir.empty() ? home_ : settingPath(dir);
}

fs::path Installation::catalogueFolder() const {
  const std::string dir = ini_.get("PATH", "RMTDIR");
  // An empty RMTDIR falls back to DIR, and an empty DIR to the home.
  return dir.empty() ? baseFolder() : settingPath(dir);
}

void Installation::requireSettingFolders() const {
  for (const char* key : {"DIR", "RMTDIR"}) {
    const std::string dir = ini_.get("PATH", key);
    if (dir.empty()) continue;
    const fs::path folder = settingPath(dir);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
      throw StoreError("The folder " + folder.string() + " named by " + key + " in [PATH] of " +
                       (home_ / "ORVEX.ini").string() + " does not exist.");
  }
}

bool Installation::onNetworkShare() const {
  const std::string dir = ini_.get("PATH", "DIR");
  // A UNC path such as "\\srv" or "//srv" counts as a share; a drive or local path does not.
  return !dir.empty() && (dir[0] == '\\' || dir.starts_with("//"));
}

bool Installation::serviceUserEnabled() const {
  return text::upper(text::trim(ini_.get("SETTING", "SERVICEUSER"))) != "NO";
}

fs::path Installation::companyFolder(const std::string& code, bool forOpening) const {
  // forOpening picks the base folder from DIR; otherwise the company folder under the home is
  // used.
  return (forOpening ? baseFolder() : home_) / "COMPANY" / code;
}

fs::path Installation::templateArchive() const {
  return home_ / (dictionaryMode() && !serverMode() ? db::company_template::kDictionaryArchive
                                                    : db::company_template::kDataArchive);
}

fs::path Installation::tempFolder() const {
  // With user id 1000 this is ASTTMP-1000 under the system temp directory.
  return fs::temp_directory_path() / ("ASTTMP-" + std::to_string(getuid()));
}

void Installation::makeTempFolder() const {
  fs::create_directories(tempFolder());
}

std::vector<std::string> Installation::emptyTempFolder() const {
  std::vector<std::string> failures;
  std::error_code ec;
  const fs::path folder = tempFolder();
  if (!fs::exists(folder, ec)) return failures;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::error_code rm;
    // Only regular files are removed; subfolders stay. Each file that cannot be deleted is
    // reported by name, not thrown.
    if (!fs::remove(entry.path(), rm) || rm)
      failures.push_back("Unable to delete : " + folder.string() + "/" +
                         entry.path().filename().string());
  }
  return failures;
}

}  // namespace asset8::app
