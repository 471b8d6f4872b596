/*
 * Sets owner-only modes with std::filesystem, replacing the whole mode so the umask plays no part.
 * Each failure is reported as a StoreError naming the path.
 */
#include "core/private_files.h"

#include <vector>

#include "core/error.h"

namespace asset8::files {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kFolder = fs::perms::owner_all;
constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;

void setMode(const fs::path& path, fs::perms mode) {
  std::error_code ec;
  fs::permissions(path, mode, fs::perm_options::replace, ec);
  if (ec) throw StoreError("Cannot restrict access to " + path.string() + ": " + ec.message());
}

}  // namespace

void createPrivateFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  // Collects each level that does not exist yet before creating them, so only folders made here
  // get 0700. The root check stops the walk where parent_path returns the same path.
  for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder);
  for (const auto& p : missing) setMode(p, kFolder);
}

void makeOwnerOnly(const fs::path& file) {
  setMode(file, kFile);
}

void makeTreeOwnerOnly(const fs::path& folder) {
  setMode(folder, kFolder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) continue;
    setMode(entry.path(), entry.is_directory() ? kFolder : kFile);
  }
}

}  // namespace asset8::files
