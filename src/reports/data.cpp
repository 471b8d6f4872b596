/*
 * Builds report data in place. addTable and addGroup append an element and return a reference to
 * it; field finds a column by linear search.
 */
#include "reports/data.h"

#include <stdexcept>

namespace asset8::reports {

size_t DataTable::field(const std::string& name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == name) return i;
  throw std::logic_error("report table " + id + " has no field " + name);
}

DataGroup& DataTable::addGroup(std::string header, std::string footer) {
  // The reference points into a vector, so appending another group to this table invalidates it.
  DataGroup& g = groups.emplace_back();
  g.header = std::move(header);
  g.footer = std::move(footer);
  return g;
}

DataTable& ReportData::addTable(std::string id, std::vector<std::string> fields) {
  DataTable& t = tables.emplace_back();
  t.id = std::move(id);
  t.fields = std::move(fields);
  return t;
}

}  // namespace asset8::reports
