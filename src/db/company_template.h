#pragma once

#include <filesystem>
#include <functional>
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

// Rows that come from elsewhere than the seed files (the built-in report layouts), written
// after them.
using MoreRows = std::function<void(Store&)>;

// Makes the empty company database file: every table and tag, one FASYS row, the
// seed rows.
void buildDatabase(const std::filesystem::path& file, const std::filesystem::path& seedFolder,
                   const MoreRows& moreRows = {});

// Writes both archives into the folder.
void buildArchives(const std::filesystem::path& outFolder, const std::filesystem::path& seedFolder,
                   const MoreRows& moreRows = {});

// In a dictionary-mode company folder, the database file named by the dictionary file.
std::filesystem::path databaseOfDictionary(const std::filesystem::path& dictionaryFile);

}  // namespace asset8::db::company_template
