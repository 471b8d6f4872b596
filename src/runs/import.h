#pragma once

// The import run: asset records appended from an outside table whose columns bear the
// names of ASSET fields, each saved through the register like an asset keyed in. The
// source is a CSV file (a header row of field names, then one asset per line) or a table
// of an SQLite database file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "db/value.h"

namespace asset8::runs {

// Rows of an outside table, read whole when it is opened.
class ImportSource {
 public:
  virtual ~ImportSource() = default;
  // The column names, in order.
  virtual const std::vector<std::string>& fields() const = 0;
  virtual std::int64_t rowCount() const = 0;
  // Row r, counted from 1: one value per column (text for a CSV file, the stored value
  // for a database table).
  virtual const std::vector<db::Value>& row(std::int64_t r) const = 0;
  // Where the rows come from, for messages.
  virtual std::string name() const = 0;
};

// A CSV file; a line with fewer or more fields than the header is refused with its line
// number.
std::unique_ptr<ImportSource> openCsvSource(const std::filesystem::path& file);
// A table of an SQLite database, opened read-only.
std::unique_ptr<ImportSource> openSqliteSource(const std::filesystem::path& file,
                                               const std::string& table);
// The tables of an SQLite database file, to choose from; empty for any other file.
std::vector<std::string> importTables(const std::filesystem::path& file);
// The file by its content: an SQLite database needs the table (or holds exactly one),
// anything else is read as CSV.
std::unique_ptr<ImportSource> openImportSource(const std::filesystem::path& file,
                                               const std::string& table = {});

struct ImportOptions {
  // At most this many rows (0, or more than the source holds: to the end of the source).
  std::int64_t limit = 0;
  // "Recalculate Accm.Depr ?" for every imported asset.
  bool history = false;
};

// The source row that ended a run: its number, the asset number it gave, the field whose
// value was refused (empty when the save refused the asset) and why.
struct ImportRefusal {
  std::int64_t row = 0;
  std::string assetNo;
  std::string field;
  std::string reason;
};

struct ImportResult {
  // The first source row taken: one after as many rows as the register holds.
  std::int64_t firstRow = 0;
  // The source rows passed over for that reason (told to the user when there are any).
  std::int64_t skipped = 0;
  std::int64_t imported = 0;
  // The failure that ended the run, naming the row (and the field when a value did not
  // convert); the assets imported before it stay.
  std::optional<std::string> error;
  // The row behind the error, when a row was refused (not when imported assets could not
  // be kept).
  std::optional<ImportRefusal> refused;
  bool ok() const { return !error; }
};

// Runs the import. Questions the save would ask are not asked. Each row is taken as an
// asset keyed in: the values read strictly by their field's type, the codes checked as the
// register checks them, the start period from the purchase date unless the source gives
// one, and nothing of a disposal.
ImportResult runImport(app::Session& session, Prompter& prompter, Progress& progress,
                       const ImportSource& source, const ImportOptions& options);

// "Import Data": the record limit ("Enter the number of records to processs", empty for
// no limit), "Import Data From c:?" and "Recalculate the Accumulated Depreciation ?".
// nullopt when the import was not confirmed.
std::optional<ImportResult> importData(app::Session& session, Prompter& prompter,
                                       Progress& progress, const ImportSource& source);

}  // namespace asset8::runs
