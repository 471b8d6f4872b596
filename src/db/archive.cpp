/*
 * Packs and unpacks AES-256 encrypted ZIP archives through libzip. Every function opens its
 * archive with openZip, which turns libzip's error code into a StoreError, and holds it in a
 * ZipPtr that discards it on any exit, so only pack's own zip_close writes a file. unpack checks
 * each entry name before writing under the target folder and removes its files when any entry
 * fails. readEntry caps what it gathers.
 */
#include "db/archive.h"

#include <zip.h>

#include <fstream>
#include <memory>

#include "core/error.h"
#include "core/private_files.h"

namespace asset8::db::archive {

namespace {
struct ZipCloser {
  // zip_discard frees the archive without writing it, so an exception in pack writes nothing.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;

ZipPtr openZip(const std::filesystem::path& file, int flags) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), flags, &err);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = "Cannot open archive " + file.string() + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw StoreError(msg);
  }
  return ZipPtr(z);
}

// Checks that the entry name cannot escape the target folder.
bool safeEntryName(const std::string& name) {
  // Absolute names, backslashes and any ".." component are refused: "a/../b" and "/x" fail, "a/b"
  // passes.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(name))
    if (part == "..") return false;
  return true;
}
// Why an entry could not be opened: a wrong password has an error of its own.
[[noreturn]] void failOpening(zip_t* z, const std::string& name) {
  if (zip_error_code_zip(zip_get_error(z)) == ZIP_ER_WRONGPASSWD) throw WrongPassword();
  throw StoreError(std::string("Cannot read ") + name + ": " + zip_strerror(z));
}
}  // namespace

void pack(const std::filesystem::path& zipFile, const std::vector<Entry>& entries,
          const std::string& password) {
  ZipPtr z = openZip(zipFile, ZIP_CREATE | ZIP_TRUNCATE);
  for (const auto& e : entries) {
    zip_source_t* src = zip_source_file(z.get(), e.source.c_str(), 0, -1);
    if (!src) throw StoreError(std::string("Cannot read ") + e.source.string());
    const zip_int64_t idx = zip_file_add(z.get(), e.name.c_str(), src, ZIP_FL_OVERWRITE);
    if (idx < 0) {
      // zip_file_add takes the source only when it succeeds, so after a failure it is freed here.
      zip_source_free(src);
      throw StoreError(zip_strerror(z.get()));
    }
    if (zip_file_set_encryption(z.get(), static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256,
                                password.c_str()) != 0)
      throw StoreError(zip_strerror(z.get()));
  }
  // zip_close frees the archive only on success, so the pointer leaves ZipPtr first and is
  // discarded by hand after its error text is copied.
  zip_t* raw = z.release();
  if (zip_close(raw) != 0) {
    std::string msg = zip_strerror(raw);
    zip_discard(raw);
    throw StoreError("Cannot write archive " + zipFile.string() + ": " + msg);
  }
}

void unpack(const std::filesystem::path& zipFile, const std::filesystem::path& folder,
            const std::string& password) {
  ZipPtr z = openZip(zipFile, ZIP_RDONLY);
  if (zip_set_default_password(z.get(), password.c_str()) != 0)
    throw StoreError(zip_strerror(z.get()));
  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  std::vector<std::filesystem::path> written;
  try {
    for (zip_int64_t i = 0; i < n; ++i) {
      const auto idx = static_cast<zip_uint64_t>(i);
      const std::string name = zip_get_name(z.get(), idx, 0);
      if (!safeEntryName(name)) throw StoreError("Archive entry " + name + " is not allowed");
      // Folder entries are skipped; the folders a file needs are made for it below.
      if (name.back() == '/') continue;
      ZipFilePtr f(zip_fopen_index(z.get(), idx, 0));
      if (!f) failOpening(z.get(), name);
      const auto target = folder / name;
      files::createPrivateFolders(target.parent_path());
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      // The path is recorded as soon as the file exists, so a failure while filling it still
      // removes it.
      written.push_back(target);
      char buf[65536];
      zip_int64_t got;
      while ((got = zip_fread(f.get(), buf, sizeof buf)) > 0)
        out.write(buf, static_cast<std::streamsize>(got));
      if (got < 0)
        throw StoreError(std::string("Cannot read ") + name + ": " + zip_file_strerror(f.get()));
      // Checked before closing, the stream state covers every write of the loop.
      if (!out) throw StoreError("Cannot write " + target.string());
      out.close();
      // A company's tables, unpacked from a template or a backup, are its owner's only.
      files::makeOwnerOnly(target);
    }
  } catch (...) {
    // Removal errors are ignored so that the exception rethrown is the one that stopped the
    // unpacking.
    std::error_code ec;
    for (const auto& p : written) std::filesystem::remove(p, ec);
    throw;
  }
}

std::string readEntry(const std::filesystem::path& zipFile, const std::string& name,
                      const std::string& password, std::size_t maxSize) {
  ZipPtr z = openZip(zipFile, ZIP_RDONLY);
  if (zip_set_default_password(z.get(), password.c_str()) != 0)
    throw StoreError(zip_strerror(z.get()));
  const zip_int64_t idx = zip_name_locate(z.get(), name.c_str(), 0);
  // zip_name_locate gives -1 when no entry has exactly this name.
  if (idx < 0) throw StoreError("The archive holds no " + name);
  ZipFilePtr f(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(idx), 0));
  if (!f) failOpening(z.get(), name);
  std::string out;
  char buf[65536];
  zip_int64_t got;
  while ((got = zip_fread(f.get(), buf, sizeof buf)) > 0) {
    out.append(buf, static_cast<size_t>(got));
    // The size is checked after each block, so at most 65536 bytes beyond maxSize are held before
    // the entry is refused.
    if (out.size() > maxSize) throw StoreError("Entry " + name + " is too large");
  }
  if (got < 0)
    throw StoreError(std::string("Cannot read ") + name + ": " + zip_file_strerror(f.get()));
  return out;
}

std::vector<std::string> entryNames(const std::filesystem::path& zipFile) {
  ZipPtr z = openZip(zipFile, ZIP_RDONLY);
  std::vector<std::string> out;
  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i)
    out.emplace_back(zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0));
  return out;
}

}  // namespace asset8::db::archive
