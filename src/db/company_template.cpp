/*
 * Builds the template a new company starts from. Seed CSV files are loaded into a fresh SQLite
 * company database, and buildArchives() packs it into a data archive (database only) and a
 * dictionary archive (database plus three dictionary files), both under the shared password.
 * databaseOfDictionary() reads back the TABLES line that buildArchives() writes into the
 * dictionary file.
 */
#include "db/company_template.h"

#include <algorithm>
#include <fstream>

#include "core/csv.h"
#include "core/error.h"
#include "core/text.h"
#include "db/archive.h"
#include "db/sqlite_store.h"

namespace asset8::db::company_template {

namespace fs = std::filesystem;

void loadSeedRows(Store& store, const fs::path& seedFolder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(seedFolder))
    if (entry.path().extension() == ".csv") files.push_back(entry.path());
  // Files load in name order, all inside one transaction, so a bad record in any file throws
  // before commit() is reached.
  std::sort(files.begin(), files.end());
  Transaction tx(store);
  for (const auto& file : files) {
    const std::string table = file.stem().string();
    std::ifstream in(file);
    auto header = csv::readRecord(in);
    // A file with no header record at all adds nothing.
    if (!header) continue;
    size_t line = 1;
    while (auto rec = csv::readRecord(in)) {
      ++line;
      // A blank line comes back as one empty field and is passed over rather than failing the
      // field-count check.
      if (rec->size() == 1 && (*rec)[0].empty()) continue;
      if (rec->size() != header->size())
        throw StoreError(file.filename().string() + " line " + std::to_string(line) +
                         ": expected " + std::to_string(header->size()) + " fields");
      Record r = store.newRecord(TableName::runtime(table));
      for (size_t i = 0; i < header->size(); ++i)
        r.set(FieldName::runtime((*header)[i]), Value((*rec)[i]));
      store.insert(r);
    }
  }
  tx.commit();
}

void buildDatabase(const fs::path& file, const fs::path& seedFolder, const MoreRows& moreRows) {
  std::error_code ec;
  // The error code swallows the failure when there is no earlier file to remove.
  fs::remove(file, ec);
  auto store = SqliteStore::open(file, companySchema(), SqliteStore::Mode::Create);
  store->createSchemaTables();
  // FASYS gets exactly one row, written before the seed rows, with only the values newRecord()
  // gives it.
  Record fasys = store->newRecord("FASYS");
  store->insert(fasys);
  loadSeedRows(*store, seedFolder);
  if (moreRows) moreRows(*store);
  // A template is copied, never written in place: leave no journal beside it.
  store->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  store->execute("PRAGMA journal_mode=DELETE");
}

void buildArchives(const fs::path& outFolder, const fs::path& seedFolder,
                   const MoreRows& moreRows) {
  const fs::path work = outFolder / "template.work";
  // Clearing first removes a work folder left behind by an earlier build that threw before its
  // final remove_all().
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path db = work / kDatabaseFile;
  buildDatabase(db, seedFolder, moreRows);
  const std::string base(kDictionaryBase);
  {
    // This TABLES line is what databaseOfDictionary() later follows to find the database beside
    // the dictionary.
    std::ofstream(work / (base + ".add")) << "[DICTIONARY]\nTABLES=" << kDatabaseFile << "\n";
    std::ofstream(work / (base + ".ai")) << "";
    std::ofstream(work / (base + ".am")) << "";
  }
  const std::string password(kPassword);
  archive::pack(outFolder / kDataArchive, {{std::string(kDatabaseFile), db}}, password);
  // The dictionary archive repeats the database and adds the three dictionary files under the
  // dictionary base name.
  archive::pack(outFolder / kDictionaryArchive,
                {{std::string(kDatabaseFile), db},
                 {base + ".add", work / (base + ".add")},
                 {base + ".ai", work / (base + ".ai")},
                 {base + ".am", work / (base + ".am")}},
                password);
  fs::remove_all(work);
}

fs::path databaseOfDictionary(const fs::path& dictionaryFile) {
  std::ifstream in(dictionaryFile);
  if (!in) throw StoreError("Dictionary " + dictionaryFile.string() + " not found");
  std::string line;
  while (std::getline(in, line)) {
    line = text::trim(line);
    if (text::upper(line).starts_with("TABLES=")) {
      // The value starts after the seven characters of "TABLES=", and the key matches in any case,
      // so "tables=company.db" gives "company.db".
      const fs::path tables = line.substr(7);
      // Only a bare file name is accepted, so the result stays in the dictionary's own folder:
      // "../x.db" or an absolute path throws.
      if (tables.is_absolute() || tables.filename() != tables)
        throw StoreError("Dictionary " + dictionaryFile.string() + " names a foreign file");
      return dictionaryFile.parent_path() / tables;
    }
  }
  throw StoreError("Dictionary " + dictionaryFile.string() + " names no tables");
}

}  // namespace asset8::db::company_template
