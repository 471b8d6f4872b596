#pragma once

// The financial report by category (FINREP, parts I and II) and the detail listing by
// category (CAT), the two reports of the screen TFmEnterCategory.

#include "core/prompter.h"
#include "reports/data.h"
#include "reports/request.h"

namespace asset8::app {
class Session;
}

namespace asset8::reports {

inline constexpr size_t kMaxFinrepCategories = 12;

ReportData buildFINREP(const app::Session& session, const ReportRequest& request,
                       Progress& progress);
ReportData buildCAT(const app::Session& session, const ReportRequest& request, Progress& progress);

}  // namespace asset8::reports
