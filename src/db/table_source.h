#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/value.h"

namespace asset8::db {

// A database file read as an outside source of rows, of any tables and columns, never
// written. Failures throw BusinessError with the engine's message.
class TableSource {
 public:
  struct Rows {
    std::vector<std::string> fields;
    std::vector<std::vector<Value>> rows;
  };

  virtual ~TableSource() = default;
  // The names of the tables (and views), in order of name.
  virtual std::vector<std::string> tables() = 0;
  // Every row of a table, each value as stored.
  virtual Rows read(const std::string& table) = 0;
};

// Whether the file is a database file openTableSource() reads.
bool isDatabaseFile(const std::filesystem::path& file);
// Opens a database file read-only.
std::unique_ptr<TableSource> openTableSource(const std::filesystem::path& file);

}  // namespace asset8::db
