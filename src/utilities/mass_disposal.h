#pragma once

// "Mass Dispose Asset" (TformMassDispose): lists of assets disposed of in bulk, whole and
// prorated, on one date and period, each re-created as a new asset in a destination
// company at its net book value, with the export rows and files for the receiving system.
// Two preparatory steps convert business-area or cost-centre codes in the open company and
// copy the code tables into the destination companies; a utility works out every asset's
// retirement period again.
//
// A mass disposal writes one asset at a time: the disposal in the open company is one
// transaction (a savepoint inside a batch), the new asset in the destination another, and
// the destination's part always commits after the open company's. An asset that fails is
// listed with its reason and the others go on. The disposal row of every asset carries the
// destination company in its remarks, so the open company records what was sent where: a
// run stopped, failed or killed half-way is run again with the same list, and an asset
// already disposed by it is skipped as disposed while its new asset (if the destination
// does not hold it yet) and its export row are made from the stored disposal.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/date.h"
#include "core/money.h"
#include "core/prompter.h"

namespace asset8::utilities {

inline constexpr std::string_view kMassDisposeCaption = "Mass Dispose Asset";
inline constexpr std::string_view kWholeDisposeOnly =
    "Only Support Whole Dispose in prorated method";
inline constexpr std::string_view kLifeSpanNote =
    "This process will re-calculate the life span of all the assets";
inline constexpr std::string_view kTickDestination =
    "Tick the Process column for the destination company";
// The most destination companies one run takes (the screen's "Company Code" boxes).
inline constexpr int kMaxDestinations = 5;

// One line of the process log ("Process Information").
using ProcessLog = std::function<void(const std::string&)>;

// ---- Input files ------------------------------------------------------------------------

// A code conversion file: columns OldCode and NewCode.
class CodeConversion {
 public:
  CodeConversion() = default;
  explicit CodeConversion(std::vector<std::pair<std::string, std::string>> rows)
      : rows_(std::move(rows)) {}
  // Reads the file; throws BusinessError naming the file when it cannot be read or lacks
  // a column.
  static CodeConversion read(const std::filesystem::path& file);
  // The NewCode of the first row whose OldCode equals the value; the value itself when
  // none does.
  std::string convert(std::string_view value) const;
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> rows_;
};

// A line of the asset list: columns Company_code and Asset_No.
struct AssetLine {
  std::string company;
  std::string assetNo;
};
// Reads the list up to the first line without a company code.
std::vector<AssetLine> readAssetList(const std::filesystem::path& file);

// ---- Step 1: code conversion ---------------------------------------------------------------

enum class ConversionKind { BusinessArea, CostCentre };

// Converts the codes of the open company in ASSET, TRANSFER, CODE and PRECOST, in one
// transaction. Returns the number of rows changed. A code of the code table converted into
// one that exists already is merged into it.
std::int64_t convertCodes(app::Session& session, const CodeConversion& conversion,
                          ConversionKind kind, const ProcessLog& log);

// ---- Step 2: copy code tables ----------------------------------------------------------------

// The tables copied, in order.
const std::vector<std::string_view>& codeTables();

// Empties each code table of every destination and fills it with the open company's rows,
// one transaction per company. The users come with their rights (PASS with PASSTBL) and
// without the login state of the open company. Throws BusinessError for the open company
// as a destination and for a company that cannot be opened, before anything is written.
void copyCodeTables(app::Session& session, app::Catalogue& catalogue,
                    const std::vector<std::string>& companies, const ProcessLog& log);

// ---- Step 3: mass disposal ---------------------------------------------------------------

struct MassDisposeRequest {
  struct Destination {
    std::string code;
    // "To Database": the assets are re-created in the company; without it only the
    // disposal and the export rows are written.
    bool toDatabase = true;
  };
  std::vector<AssetLine> lines;
  Date date;
  std::string period;
  // "Input CC Conversion File": the cost centre written into the disposal's remarks.
  CodeConversion ccConversion;
  std::vector<Destination> destinations;
  // Where the export files go (the installation folder by default).
  std::filesystem::path outDir;
};

// What a run will do, for the question before it starts.
struct MassDisposePlan {
  struct Company {
    std::string code;
    bool toDatabase = true;
    std::int64_t assets = 0;     // lines of the list
    std::int64_t toDispose = 0;  // live assets among them that the run will dispose of
  };
  std::vector<Company> companies;
  std::int64_t assets = 0;
  std::int64_t toDispose = 0;
  // The text asked before the run.
  std::string question;
};

struct MassDisposeResult {
  std::int64_t disposed = 0;
  std::int64_t created = 0;
  // Assets of an earlier run of the list whose new asset was made now.
  std::int64_t completed = 0;
  std::int64_t skipped = 0;
  // "ASSET_NO: why" for every asset that could not be disposed or re-created.
  std::vector<std::string> failures;
  std::vector<std::filesystem::path> files;
  // The run was stopped before the end of the list.
  bool stopped = false;
  // Answered No to the question: nothing was done.
  bool declined = false;
};

// Checks the request (date, period, destinations, period lock) and counts the work.
// Throws BusinessError when it cannot start.
MassDisposePlan planMassDispose(app::Session& session, app::Catalogue& catalogue,
                                const MassDisposeRequest& request);

// "Process" on the mass disposal tab: asks the plan's question, then disposes. The
// progress counts the asset lines; when it asks to stop, the run ends after the asset it
// is on with what was done kept.
MassDisposeResult massDispose(app::Session& session, app::Catalogue& catalogue,
                              const MassDisposeRequest& request, Prompter& prompter,
                              Progress& progress, const ProcessLog& log);

// The figures of a disposed asset that its new asset and export row are made of.
struct MassDisposalFigures {
  Money startYearAdjustment;
  Money broughtForward;  // accumulated brought forward, with the start-year adjustment
  Money yearToDate;
  Money adjustedTotalCost;
  Money netBookValue;
  int remainingLife = 0;
};
// Worked out from the disposed record's rows under its disposal key.
MassDisposalFigures massDisposalFigures(db::Store& store, const db::Record& disposed);

// ---- Utility 1: recalculate life span -----------------------------------------------------

// RETIRE_DATE of every asset that is not disposed worked out again from its start period
// (prorated), factor and method; a non-capitalised asset retires its factor in months
// after its purchase. Returns the number of assets changed.
std::int64_t recalculateLifeSpan(app::Session& session, Progress& progress, const ProcessLog& log);

}  // namespace asset8::utilities
