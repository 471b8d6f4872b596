#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace asset8::db {

enum class FieldType {
  Char,      // fixed width text; trailing blanks trimmed on write, cut to the width
  Memo,      // text without a fixed width
  Date,      // calendar date, may be empty
  DateTime,  // date and time of day
  Money,     // exact ten-thousandths
  Double,
  Integer,
  Short,
  AutoInc,  // assigned by the store on insert
  Logical,
  Blob,
};

std::string_view fieldTypeName(FieldType t);
bool isIntegerType(FieldType t);

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Char;
  int width = 0;  // Char: characters; 0 elsewhere
};

// One index tag. Segments are field names or UPPER(field) (case-insensitive).
struct TagSegment {
  std::string field;
  bool upper = false;
};

struct TagDef {
  std::string name;
  std::vector<TagSegment> segments;
  bool unique = false;
  // "UPPER(CATEGORY);UPPER(CODE)"
  std::string expression() const;
};

// Hash and equality of names without regard to ASCII case, for lookups by a string_view
// that need no upper-case copy of the name.
constexpr unsigned char upperAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}
struct ExactHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept {
    size_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ upperAscii(c)) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
  }
};

struct TableDef {
  std::string name;
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;
  // Tables that a company does not get unless somebody adds them (CUSTOM).
  bool optional = false;

  // Field index by name, any case; -1 when the table has no such field.
  int fieldIndex(std::string_view field) const;
  // The same for a field the table must have: StoreError when it has none.
  size_t position(std::string_view field) const;
  const FieldDef* field(std::string_view name) const;
  const TagDef* tag(std::string_view name) const;
  // Builds the name lookup; called once the fields are complete.
  void index();

 private:
  // Names as the schema spells them (what the code almost always asks for), then any case.
  std::unordered_map<std::string, int, ExactHash, std::equal_to<>> byName_;
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> byNameNoCase_;
};

// A set of tables held as data: the company schema or the catalogue schema.
class Schema {
 public:
  // Parses the schema text format (see data/schema/*.schema).
  static Schema parse(std::string_view text);

  const std::vector<std::shared_ptr<TableDef>>& tables() const { return tables_; }
  // Resolves a table name in any case, with or without ".ADT"; nullptr when unknown.
  const TableDef* find(std::string_view name) const;
  std::shared_ptr<const TableDef> share(std::string_view name) const;
  // Adds a table (e.g. a run-time work table); replaces one of the same name.
  void add(TableDef def);

 private:
  std::vector<std::shared_ptr<TableDef>> tables_;
  std::unordered_map<std::string, size_t> byUpperName_;
};

// The canonical name of a table reference: upper case, ".ADT" dropped, quotes dropped.
std::string canonicalTableName(std::string_view name);

const Schema& companySchema();
const Schema& catalogueSchema();

}  // namespace asset8::db
