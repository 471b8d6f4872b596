#pragma once

// Backup and restore of a company: every table of the company saved as rows into one
// password-protected archive (AES-256 entries), and brought back from it. The archive
// holds data, not database files, so it reads the same on both stores: a company saved
// from a company folder can be restored onto the database server and back.
//
// Inside the archive: "MANIFEST" (format, company code, schema version, and per table its
// row count and checksum) and one entry "tables/<TABLE>" per table. A restore reads and
// checks the whole archive before it touches the company, builds the company's new tables
// where nobody sees them, counts their rows against the manifest, and only then lets them
// take the company's place; any failure, or an abort, leaves the company as it was.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "core/error.h"
#include "core/prompter.h"

namespace asset8::utilities {

inline constexpr int kArchiveFormat = 1;
inline constexpr std::size_t kMinArchivePasswordLength = 12;
// The password every archive of earlier versions was written under; read, never written.
inline constexpr std::string_view kFixedArchivePassword = "QUILB7305";

inline constexpr std::string_view kSomeUserStillUsing =
    "Some User still using this system , Abort process";
inline constexpr std::string_view kShortArchivePassword =
    "The archive password must have at least twelve characters.";
inline constexpr std::string_view kWrongArchivePassword =
    "The password is not the password of this archive.";
inline constexpr std::string_view kProcessAborted = "Process aborted.";

inline constexpr std::string_view kArchiveExists =
    "Zip file already exists,Do you wish to overwrite it?";
inline constexpr std::string_view kFileNameDiffers =
    "File name is different with the company code, continue restore ?";
inline constexpr std::string_view kRestoreQuestion =
    "Do you wish to restore database ?\rIt will overwrite all data file !";
inline constexpr std::string_view kAddCompleted = "Add operation completed. ";

// The questions before a backup: an existing archive is replaced only when the user says
// so. Returns whether to go on.
bool askBeforeBackup(const std::filesystem::path& archive, Prompter& prompter);
// The questions before a restore: an archive not named after the company (code + ".ZIP",
// any case) is asked about first, then the overwrite. Returns whether to go on.
bool askBeforeRestore(const std::string& code, const std::filesystem::path& archive,
                      Prompter& prompter);

struct ArchivedTable {
  std::string name;
  std::int64_t rows = 0;
  std::string checksum;  // BLAKE2b-256 of the table's entry, hex
};

struct Manifest {
  int format = 0;
  std::string company;
  std::string schemaVersion;
  std::vector<ArchivedTable> tables;
};

// A fingerprint of the company schema (tables, fields, types, widths).
std::string schemaVersion();

// Saves the company into `archive` (written beside it first and renamed into place, so an
// existing archive is replaced only by a complete one). Refused with kSomeUserStillUsing
// while the catalogue counts anybody inside the company, with kShortArchivePassword for a
// password shorter than twelve characters or the fixed one, and by the store while
// anybody has the company open. Progress steps once per table; a stop request throws
// BusinessError(kProcessAborted) and writes nothing.
Manifest backupCompany(app::Catalogue& catalogue, const std::string& code,
                       const std::filesystem::path& archive, const std::string& password,
                       Progress& progress);

// Seals an archive written by db::archive::pack as a backup is sealed: a checksum of all
// its bytes, keyed by the password, in the archive's comment. A restore refuses an archive
// whose seal does not match.
void sealArchive(const std::filesystem::path& archive, const std::string& password);

// Reads and checks the manifest only. Throws BusinessError for a wrong password, a
// damaged archive or an archive of a newer format.
Manifest readManifest(const std::filesystem::path& archive, const std::string& password);

// Restores the company from `archive`, replacing all its tables. Refused, with the
// company untouched, for a wrong password, a damaged, truncated or altered archive, an
// archive of another company or of a newer format, and while anybody is inside the
// company. Progress steps once per table; a stop request before the replacement throws
// BusinessError(kProcessAborted) and leaves the company as it was.
Manifest restoreCompany(app::Catalogue& catalogue, const std::string& code,
                        const std::filesystem::path& archive, const std::string& password,
                        Progress& progress);

}  // namespace asset8::utilities
