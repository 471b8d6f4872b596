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

// One line per asset record of the range and the selection, in code order, for the
// working period: table DETAIL with ASSET_NO, ASSET_NAME, CATEGORY, STD_METHOD, DEP_FACTOR
// (the factor as it prints: "5Yrs", "20%", "60Mths" or empty), START_DEPR, START_REV_DEP,
// DISPOSE_PERIOD and the amounts TOTAL&REV (cost adjusted by the revaluation and
// adjustment transactions, with the revaluation once its depreciation has started),
// STD_REVALUE, ACCDEP, YTDDEP, TOTALDEP, CURRDEP, NETTBV, ADJUSTEDTOTALCOST, converted for
// the currency view. Headings: COMPANY, RANGE, PERIOD, QUERY, CURRENCY.
ReportData buildNDEPR(const app::Session& session, const ReportRequest& request,
                      Progress& progress);
// The asset records of the range and the selection purchased within the period range:
// table DETAIL with ASSET_NO, ASSET_NAME, DESC1, REFERENCE, CATEGORY, CatDesc, LOCATION,
// COST_CTR, DEPT, SUPPLIER, PURCHASE_DATE (in the company's date format), QUANTITY and the
// converted amounts PURCHASE_COST, INSTALL_COST, TOTAL_COST, ADJUSTEDTOTALCOST. Headings:
// COMPANY, RANGE, PERIODFROM, PERIODTO, QUERY, CURRENCY. A period the calendar lacks
// throws BusinessError "Financial Period " + period + " no yet define.".
ReportData buildNEADD(const app::Session& session, const ReportRequest& request,
                      Progress& progress);

}  // namespace asset8::reports
