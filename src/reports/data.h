#pragma once

// What a report's data builder hands to the engine: the figures of the report, already
// worked out and converted for the currency view, and the texts of its headings. Nothing
// here is formatted; the layout says how each value prints.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/money.h"

namespace asset8::reports {

// One value of a row: nothing (an amount that prints as zero, an empty text), a text or
// an amount.
using Value = std::variant<std::monostate, std::string, Money>;

// Rows printed under one group header and closed by one group footer. A table without
// groups has one group with empty header and footer.
struct DataGroup {
  std::string header;  // printed above the group's rows; empty: no group header
  std::string footer;  // caption of the group's totals line; empty: no group footer
  // Captions of this group's columns that differ from the layout's, by field. A column
  // whose caption comes out empty here is left out of the group when its layout says so.
  std::map<std::string, std::string> captions;
  std::vector<std::vector<Value>> rows;  // each row holds one value per field of the table
};

// The rows of one table of the layout, matched to it by id.
struct DataTable {
  std::string id;
  std::vector<std::string> fields;
  std::vector<DataGroup> groups;

  // The index of a field; throws std::logic_error when the table has none of that name.
  size_t field(const std::string& name) const;
  // A group with the given header and footer, appended.
  DataGroup& addGroup(std::string header = {}, std::string footer = {});
};

struct ReportData {
  // Texts the layout's headings name in braces: {COMPANY}, {PERIOD}, {QUERY}, ...
  std::map<std::string, std::string> params;
  // In the order they print. A table of the layout without data here is left out.
  std::vector<DataTable> tables;

  DataTable& addTable(std::string id, std::vector<std::string> fields);
};

}  // namespace asset8::reports
