#pragma once

// The options of a report's print dialog, as the desktop and the command line give them.
// Each report reads the ones its dialog has.

#include <string>
#include <vector>

namespace asset8::reports {

struct ReportRequest {
  std::string code;  // NDEPR, NEADD, FINREP, CAT, ...
  // Asset range; empty: the first / the last asset code.
  std::string fromAsset;
  std::string toAsset;
  // Period range (YYYYMM); empty: the working year's first / last period.
  std::string fromPeriod;
  std::string toPeriod;
  // Category list, in print order; allCategories replaces it with every category code.
  std::vector<std::string> categories;
  bool allCategories = false;
  // The audit trail's range on USERID;DATE; empty: open. Dates are YYYY-MM-DD.
  std::string fromUser;
  std::string toUser;
  std::string fromDate;
  std::string toDate;
  // The two parts of the financial report.
  bool part1 = true;
  bool part2 = true;
};

}  // namespace asset8::reports
