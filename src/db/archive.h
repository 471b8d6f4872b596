#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Password-protected ZIP archives (AES-256 entries): the company templates, and the
// backups of a company.
namespace asset8::db::archive {

struct Entry {
  std::string name;              // name inside the archive
  std::filesystem::path source;  // file on disk
};

// Writes a new archive (replacing an existing file) with every entry encrypted.
void pack(const std::filesystem::path& zipFile, const std::vector<Entry>& entries,
          const std::string& password);

// Extracts every entry into the folder. Throws StoreError when the archive cannot be
// read or the password is wrong; nothing is left behind in that case.
void unpack(const std::filesystem::path& zipFile, const std::filesystem::path& folder,
            const std::string& password);

std::vector<std::string> entryNames(const std::filesystem::path& zipFile);

}  // namespace asset8::db::archive
