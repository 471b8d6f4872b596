#pragma once

// What the data builders of the reports share: reading a whole table in one query, the
// keys that tie a child row to its asset record, and the progress window.

#include <string>
#include <string_view>

#include "core/date.h"
#include "core/money.h"
#include "core/prompter.h"
#include "db/store.h"

namespace asset8::reports {

// A disposed record and the live record it came from share the asset number, so every
// figure is looked up by number and disposal date (and disposal period where the table
// keeps it). The parts are joined by a character no code holds.
std::string recordKey(std::string_view assetNo, Date disposeDate);
std::string deprKey(std::string_view assetNo, Date disposeDate, std::string_view disposePeriod);

// A report's query; a failure carries the statement with the engine's message.
db::ResultSet runQuery(db::Store& store, const std::string& sql, const db::Params& params = {});
// The index of a column of a result, found once for the whole loop.
size_t column(const db::ResultSet& rs, std::string_view name);

// A rate as it is written in a heading: without the zeros four decimals would add.
std::string rateText(Money rate);

// The progress window of a report: closed however the build ends, except when the window
// itself asked to stop (the report's one road closes it then); step() throws Stopped then.
class ReportProgress {
 public:
  ReportProgress(Progress& progress, long total, std::string_view text);
  ReportProgress(const ReportProgress&) = delete;
  ReportProgress& operator=(const ReportProgress&) = delete;
  ~ReportProgress();
  void step(std::string_view text = {});

 private:
  Progress& progress_;
  bool stopped_ = false;
};

}  // namespace asset8::reports
