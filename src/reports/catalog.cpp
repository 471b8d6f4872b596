/*
 * Looks up a report by its code and runs it. produceReport finds the definition in a fixed table
 * and calls its data builder. It then makes a document from that data and from the layout that
 * layoutFor returns, given the store and the report's built-in layout parsed from the compiled-in
 * texts. Both the report table and the built-in file names are matched without regard to case. A
 * builder that throws Stopped ends the run with no document.
 */
#include "reports/catalog.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/session.h"
#include "reports/builtin_layouts.h"
#include "reports/depreciation_by_asset.h"
#include "reports/financial_by_category.h"
#include "reports/listings.h"

namespace asset8::reports {

namespace {

// std::ranges::equal also requires equal lengths, so "ndepr" matches "NDEPR" but "NDEP" does not.
bool sameCode(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

const std::vector<ReportDefinition>& standardReports() {
  // Built once on first call and kept for the program's life, so the pointers findReport hands out
  // stay valid. Only NEADD sets the period-range flag.
  static const std::vector<ReportDefinition> reports{
      {"NDEPR", "Depreciation by Asset", "STD : ASSET DEPRECIATION BY ASSETS CODE", "ByAsset1",
       ReportDialog::AssetRange, false, buildNDEPR},
      {"NEADD", "New Added Asset Report", "STD : NEW ADDED ASSET REPORT", "NewAddedAssetReport1",
       ReportDialog::AssetRange, true, buildNEADD},
      {"FINREP", "Financial Report", "STD : FINANCIAL REPORT", "FinancialReport1",
       ReportDialog::CategoryList, false, buildFINREP},
      {"CAT", "Detail by Category", "STD : DETAIL BY CATEGORY", "DetailsbyCategory1",
       ReportDialog::CategoryList, false, buildCAT},
      {"GLLIST", "GL Code Listing", "STD : GL CODE LISTING", "GL_Account_Setup",
       ReportDialog::OwnScreen, false, buildGLLIST},
      {"AUDIT", "Audit Trial Report", "STD : AUDIT TRIAL REPORT", "AuditReport1",
       ReportDialog::OwnScreen, false, buildAUDIT},
  };
  return reports;
}

const ReportDefinition* findReport(std::string_view code) {
  // A linear search in table order; the first match wins.
  for (const ReportDefinition& r : standardReports())
    if (sameCode(r.code, code)) return &r;
  return nullptr;
}

Layout builtInLayout(std::string_view code) {
  // The JSON is parsed anew on every call. A code with no compiled-in file is a std::logic_error,
  // not a BusinessError.
  for (const BuiltInLayoutText& t : builtInLayoutTexts())
    if (sameCode(t.file, code)) return parseLayout(t.json);
  throw std::logic_error("no built-in layout for report " + std::string(code));
}

std::optional<Document> produceReport(const app::Session& session, const ReportRequest& request,
                                      Progress& progress) {
  const ReportDefinition* report = findReport(request.code);
  // An unknown code is a std::logic_error; exceptions other than Stopped that the builder throws,
  // such as BusinessError, pass through to the caller.
  if (!report) throw std::logic_error("no report " + request.code);
  ReportData data;
  try {
    data = report->build(session, request, progress);
  } catch (const Stopped&) {
    // The progress is finished here only on the stop path, before returning nullopt.
    progress.finish();
    return std::nullopt;
  }
  // The built-in layout is parsed even when a stored one exists, because it is an argument to
  // layoutFor.
  return makeDocument(data, layoutFor(session.store(), builtInLayout(report->code)));
}

}  // namespace asset8::reports
