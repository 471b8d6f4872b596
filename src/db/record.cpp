#include "db/record.h"

#include "core/error.h"
#include "core/text.h"

namespace asset8::db {

Record::Record(std::shared_ptr<const TableDef> table)
    : table_(std::move(table)), values_(table_->fields.size()) {}

size_t Record::indexOf(std::string_view field) const {
  const int i = table_->fieldIndex(field);
  if (i < 0) throw StoreError("Field " + std::string(field) + " not found in " + table_->name);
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
