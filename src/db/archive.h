#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

// Password-protected ZIP archives (AES-256 entries): the company templates, and the
// backups of a company.
namespace asset8::db::archive {

// The archive's entries are encrypted under another password than the one given.
class WrongPassword : public StoreError {
 public:
  WrongPassword() : StoreError("Wrong password provided") {}
};

struct Entry {
  std::string name;              // name inside the archive
  std::filesystem::path source;  // file on disk
};

// Writes a new archive (replacing an existing file) with every entry encrypted.
void pack(const std::filesystem::path& zipFile, const std::vector<Entry>& entries,
          const std::string& password);

// Extracts every entry into the folder. Throws StoreError when the archive cannot be
// read (WrongPassword when the password is wrong); nothing is left behind in that case.
void unpack(const std::filesystem::path& zipFile, const std::filesystem::path& folder,
            const std::string& password);

// The content of one entry, refused (StoreError) when larger than maxSize bytes.
std::string readEntry(const std::filesystem::path& zipFile, const std::string& name,
                      const std::string& password, std::size_t maxSize);

std::vector<std::string> entryNames(const std::filesystem::path& zipFile);

}  // namespace asset8::db::archive
