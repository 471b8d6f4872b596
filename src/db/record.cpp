#include "db/record.h"

#include <array>
#include <cstdint>

#include "core/error.h"
#include "core/text.h"

namespace asset8::db {

Record::Record(std::shared_ptr<const TableDef> table)
    : table_(std::move(table)), values_(table_->fields.size()) {}

Record::Record(std::shared_ptr<const TableDef> table, std::vector<Value> values, std::int64_t rowId)
    : table_(std::move(table)), values_(std::move(values)), rowId_(rowId) {
  if (values_.size() != table_->fields.size())
    throw StoreError("A row of " + table_->name + " read with " + std::to_string(values_.size()) +
                     " values for " + std::to_string(table_->fields.size()) + " fields");
}

namespace {

// The index of a field, -1 when the table has none of that name. The code asks for the same
// few fields of the same tables over and over, by names that mostly sit at one address: the
// last answer for a table and an address is kept, and taken only when the field at that index
// still has exactly that name.
inline int cachedIndex(const TableDef& table, std::string_view field) {
  struct Recent {
    const TableDef* table = nullptr;
    const char* name = nullptr;
    size_t index = 0;
  };
  thread_local std::array<Recent, 512> recent;
  const auto slot = (reinterpret_cast<std::uintptr_t>(&table) / 64 ^
                     reinterpret_cast<std::uintptr_t>(field.data())) %
                    recent.size();
  Recent& r = recent[slot];
  if (r.table == &table && r.name == field.data() && r.index < table.fields.size() &&
      table.fields[r.index].name == field)
    return static_cast<int>(r.index);
  const int i = table.fieldIndex(field);
  if (i >= 0) r = {&table, field.data(), static_cast<size_t>(i)};
  return i;
}

}  // namespace

int Record::find(std::string_view field) const {
  return cachedIndex(*table_, field);
}

size_t Record::indexOf(std::string_view field) const {
  const int i = cachedIndex(*table_, field);
  return i < 0 ? table_->position(field) : static_cast<size_t>(i);
}

const Value& Record::get(FieldName field) const {
  return values_[indexOf(field)];
}

Value& Record::at(FieldName field) {
  return values_[indexOf(field)];
}

int ResultSet::column(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (text::iequals(columns[i], name)) return static_cast<int>(i);
  return -1;
}

const Value& ResultSet::at(size_t row, std::string_view name) const {
  const int i = column(name);
  if (i < 0) throw StoreError("Column " + std::string(name) + " not found");
  return rows.at(row)[static_cast<size_t>(i)];
}

}  // namespace asset8::db
