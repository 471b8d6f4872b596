#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/field_name.h"
#include "db/schema.h"
#include "db/value.h"

namespace asset8::db {

// One row of a table, addressed by field name. Records read from the store carry
// the row identity the store needs to update or delete that row.
class Record {
 public:
  explicit Record(std::shared_ptr<const TableDef> table);
  // A row as a store read it: a value for each field of the table, in the table's order.
  Record(std::shared_ptr<const TableDef> table, std::vector<Value> values, std::int64_t rowId);

  const TableDef& table() const { return *table_; }
  const std::shared_ptr<const TableDef>& tablePtr() const { return table_; }
  std::int64_t rowId() const { return rowId_; }
  void setRowId(std::int64_t id) { rowId_ = id; }
  bool stored() const { return rowId_ != 0; }

  bool has(FieldName field) const { return find(field) >= 0; }
  // Throws StoreError for a field the table does not have.
  const Value& get(FieldName field) const;
  Value& at(FieldName field);
  void set(FieldName field, Value v) { at(field) = std::move(v); }

  const Value& operator[](size_t index) const { return values_[index]; }
  Value& operator[](size_t index) { return values_[index]; }
  const std::vector<Value>& values() const { return values_; }

  std::string str(FieldName f) const { return get(f).toString(); }
  Money money(FieldName f) const { return get(f).toMoney(); }
  Date date(FieldName f) const { return get(f).toDate(); }
  double dbl(FieldName f) const { return get(f).toDouble(); }
  std::int64_t integer(FieldName f) const { return get(f).toInt(); }
  bool logical(FieldName f) const { return get(f).toBool(); }
  bool isNull(FieldName f) const { return get(f).isNull(); }

 private:
  // The index of a field, -1 when the table has none of that name.
  int find(std::string_view field) const;
  size_t indexOf(std::string_view field) const;

  std::shared_ptr<const TableDef> table_;
  std::vector<Value> values_;
  std::int64_t rowId_ = 0;
};

// A row of an SQL result: columns by name (any case) or position.
class ResultSet {
 public:
  std::vector<std::string> columns;
  // For each column the schema type when it is read straight from a table column
  // (money, dates, ...), else nullopt.
  std::vector<const FieldDef*> origins;
  std::vector<std::vector<Value>> rows;

  int column(std::string_view name) const;  // -1 when absent
  const Value& at(size_t row, std::string_view column) const;
  size_t size() const { return rows.size(); }
  bool empty() const { return rows.empty(); }
};

}  // namespace asset8::db
