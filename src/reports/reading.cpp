/*
 * Helpers shared by the report data builders: lookup keys, running a query so that its errors
 * carry the SQL, finding a column by name, formatting a rate, and a guard for the progress window.
 * ReportProgress starts the window when constructed and finishes it when destroyed, unless step()
 * has seen the window ask to stop and thrown Stopped.
 */
#include "reports/reading.h"

#include "core/error.h"
#include "reports/catalog.h"

namespace asset8::reports {

std::string recordKey(std::string_view assetNo, Date disposeDate) {
  return std::string(assetNo) + '\x1f' + std::to_string(disposeDate.serial());
}

std::string deprKey(std::string_view assetNo, Date disposeDate, std::string_view disposePeriod) {
  return recordKey(assetNo, disposeDate) + '\x1f' + std::string(disposePeriod);
}

db::ResultSet runQuery(db::Store& store, const std::string& sql, const db::Params& params) {
  try {
    return store.query(sql, params);
  } catch (const StoreError& e) {
    // The new StoreError's text is the engine's message, a newline, then the statement.
    throw StoreError(std::string(e.what()) + "\n" + sql);
  }
}

size_t column(const db::ResultSet& rs, std::string_view name) {
  const int i = rs.column(name);
  if (i < 0) throw StoreError("The report's query returned no column " + std::string(name));
  return static_cast<size_t>(i);
}

std::string rateText(Money rate) {
  std::string s = rate.toString(4);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

ReportProgress::ReportProgress(Progress& progress, long total, std::string_view text)
    : progress_(progress) {
  progress_.start(total, text);
}

ReportProgress::~ReportProgress() {
  if (!stopped_) progress_.finish();
}

void ReportProgress::step(std::string_view text) {
  if (!progress_.step(text)) {
    stopped_ = true;
    throw Stopped{};
  }
}

}  // namespace asset8::reports
