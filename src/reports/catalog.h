#pragma once

// The reports of the system, by their report codes, and the one road from a print
// dialog's options to a printed document: the report's data, its stored layout (or the
// built-in one), the document.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.h"
#include "reports/data.h"
#include "reports/document.h"
#include "reports/layout.h"
#include "reports/request.h"

namespace asset8::app {
class Session;
}

namespace asset8::reports {

// Thrown by a data builder when the progress window asks to stop.
struct Stopped {};

// The print dialog a report is chosen on, which decides the options it reads.
enum class ReportDialog {
  AssetRange,    // asset range (TFmDeprFa); with a period range for NEADD
  CategoryList,  // category list (TFmEnterCategory)
  OwnScreen,     // printed from the screen it lists (GL accounts, audit trail)
};

struct ReportDefinition {
  std::string code;        // "NDEPR"
  std::string title;       // what the menu and `report list` show
  std::string layoutName;  // the stored layout's name in REPORTS
  std::string menuItem;    // the control centre's item, whose rights decide who may run it
  ReportDialog dialog = ReportDialog::AssetRange;
  bool periodRange = false;  // the dialog shows the period range
  std::function<ReportData(const app::Session&, const ReportRequest&, Progress&)> build;
};

const std::vector<ReportDefinition>& standardReports();
// nullptr when no report has that code (compared without regard to case).
const ReportDefinition* findReport(std::string_view code);

// The layout shipped with the program for a report code, from data/layouts.
Layout builtInLayout(std::string_view code);

// Data, layout (stored, else built-in) and document; nullopt when the progress window
// asked to stop. Throws BusinessError with the report's own messages ("Financial Period
// 201113 no yet define.", "No Category Selected !", ...).
std::optional<Document> produceReport(const app::Session& session, const ReportRequest& request,
                                      Progress& progress);

}  // namespace asset8::reports
