#pragma once

// The depreciation report by asset (NDEPR) and the report of new additions (NEADD), the
// two reports of the print dialog TFmDeprFa.

#include "core/prompter.h"
#include "reports/data.h"
#include "reports/request.h"

namespace asset8::app {
class Session;
}

namespace asset8::reports {

// The first and the last asset code of the register, in code order (both empty when the
// register is empty): the dialog's preset range.
std::pair<std::string, std::string> assetCodeRange(const app::Session& session);

ReportData buildNDEPR(const app::Session& session, const ReportRequest& request,
                      Progress& progress);
ReportData buildNEADD(const app::Session& session, const ReportRequest& request,
                      Progress& progress);

}  // namespace asset8::reports
