#include "db/record.h"

#include <array>
#include <cstdint>

#include "core/error.h"
#include "core/text.h"

namespace asset8::db {

Record::Record(std::shared_ptr<const TableDef> table)
    : table_(std::move(table)), values_(table_->fields.size()) {}

size_t Record::indexOf(std::string_view field) const {
  // The code asks for the same few fields of the same tables over and over, by names that
  // mostly sit at one address: the last answer for a table and an address is kept, and
  // taken only when the field at that index still has exactly that name.
  struct Recent {
    const TableDef* table = nullptr;
    const char* name = nullptr;
    size_t index = 0;
  };
  thread_local std::array<Recent, 512> recent;
  const auto slot = (reinterpret_cast<std::uintptr_t>(table_.get()) / 64 ^
                     reinterpret_cast<std::uintptr_t>(field.data())) %
                    recent.size();
  Recent& r = recent[slot];
  if (r.table == table_.get() && r.name == field.data() && r.index < table_->fields.size() &&
      table_->fields[r.index].name == field)
    return r.index;
  const int i = table_->fieldIndex(field);
  if (i < 0) throw StoreError("Field " + std::string(field) + " not found in " + table_->name);
  r = {table_.get(), field.data(), static_cast<size_t>(i)};
  return static_cast<size_t>(i);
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
