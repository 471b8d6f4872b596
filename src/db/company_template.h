#pragma once

#include <filesystem>
#include <string_view>

namespace asset8::db {
class Store;
}

// The template of a new company: the empty company database with the rows every
// company starts with, packed into the two password-protected archives.
namespace asset8::db::company_template {

inline constexpr std::string_view kPassword = "7342wqmz65";
inline constexpr std::string_view kDataArchive = "astDATA8.ZIP";
inline constexpr std::string_view kDictionaryArchive = "astDICT8.ZIP";
// The company database inside a company folder.
inline constexpr std::string_view kDatabaseFile = "company.db";
// The dictionary files of the dictionary archive, renamed after the company code.
inline constexpr std::string_view kDictionaryBase = "ASTDICT8";

// Loads every <TABLE>.csv of the seed folder into its table.
void loadSeedRows(Store& store, const std::filesystem::path& seedFolder);

// Makes the empty company database file: every table and tag, one FASYS row, the
// seed rows.
void buildDatabase(const std::filesystem::path& file, const std::filesystem::path& seedFolder);

// Writes both archives into the folder.
void buildArchives(const std::filesystem::path& outFolder, const std::filesystem::path& seedFolder);

// In a dictionary-mode company folder, the database file named by the dictionary file.
std::filesystem::path databaseOfDictionary(const std::filesystem::path& dictionaryFile);

}  // namespace asset8::db::company_template
