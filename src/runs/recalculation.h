#pragma once

// The recalculation run: every asset of the company saved again through the register so
// that its depreciation schedule is posted for a target period, the working period or
// period 12 of a year just opened.
//
// Each asset is recomputed all or nothing (with its cost-centre copy and, for a new year,
// the purge of its stale accumulated row), and assets are committed in short batches of
// whole assets, so a run that stops for any reason leaves every asset either fully
// recomputed or as it was. An asset that fails does not
// stop the run; the run ends with the list of those that failed and why.
//
// Other workstations keep working meanwhile. Each asset is taken as every writer takes it
// (its edit lock, then its row, then its other rows, assets in key order), so the run and
// the others wait for each other rather than lock each other up; an asset whose work the
// server still breaks off for a conflict with another workstation is tried again a few
// times before it is listed. An asset that left the register while the run went on
// (disposed of, removed, renumbered) is counted, not failed. A re-run that finds an
// asset's rows as it would write them leaves them alone and counts the asset unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "register/rows.h"

namespace asset8::runs {

struct FailedAsset {
  reg::AssetKey key;
  std::string message;
};

struct RecalculationOptions {
  // The target period P; empty means the working period.
  std::string period;
  // Started by "Initialize New Year": the FAACCDEP rows of year(P) are rebuilt from
  // nothing.
  bool newYear = false;
};

struct RecalculationResult {
  std::string period;
  // Assets in the run's list, recomputed, left alone as "NC", failed.
  std::int64_t listed = 0;
  std::int64_t recalculated = 0;
  std::int64_t skipped = 0;
  std::vector<FailedAsset> failed;
  // Of the recomputed, those whose rows already stood as computed: nothing was written.
  std::int64_t unchanged = 0;
  // Assets of the list that were no longer in the register when the run reached them.
  std::int64_t gone = 0;
  // ASSET rows of the company at the end, for the status bar.
  std::int64_t assetCount = 0;

  bool ok() const { return failed.empty(); }
  // "Rec:" + the number of asset rows: the status-bar text the run leaves behind.
  std::string statusText() const;
  // What the run did, in one line: "Recalculated 3 of 5 assets for period 201012 (2
  // unchanged, 1 not capitalised). Rec:5".
  std::string summaryText() const;
};

// The progress text of the n-th asset of the list: "Rec:" + n + " of " + count.
std::string recordOfText(std::int64_t n, std::int64_t count);

// Runs the recalculation for the target period. The working period is P for the length
// of the run and is always given back. The run offers no cancelling: a stop asked of its
// progress is not heeded. Refused for view-only users ("View Data Only !")
// before anything is changed. The audit flag is left as it is: the entry points turn it
// off.
RecalculationResult runRecalculation(app::Session& session, Prompter& prompter, Progress& progress,
                                     const RecalculationOptions& options);

// "Recalculate Asset For Current Period": asks "Recalculate record for current period ?";
// on Yes writes the audit entry, turns the user's audit flag off for the run and gives it
// back afterwards, whatever happens. nullopt when answered No.
std::optional<RecalculationResult> recalculateCurrentPeriod(app::Session& session,
                                                            Prompter& prompter, Progress& progress);

// The audit flag of the session's user set to "N" for the length of a scope.
class AuditPause {
 public:
  explicit AuditPause(app::Session& session);
  AuditPause(const AuditPause&) = delete;
  AuditPause& operator=(const AuditPause&) = delete;
  ~AuditPause();

 private:
  app::Session& session_;
  std::string saved_;
};

}  // namespace asset8::runs
