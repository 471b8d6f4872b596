#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/date.h"
#include "core/money.h"
#include "core/prompter.h"
#include "db/store.h"
#include "query/queries.h"
#include "register/bulk_edit.h"

// Putting a query in force: the session's selection (and with it the register's pick
// list, the reports and the runs over the selected assets) follows it.
namespace asset8::query {

// Applies a saved query, or "ALL" for none, to the session: the query code is recorded
// first, the selection rebuilt with the query's condition, and the name recorded and the
// selection counted once the condition is built. A query on run-time values asks whether
// to run the current-values run first. A line that does not fit its field stops the
// building with its message (BusinessError), leaving the code recorded and only the
// period exclusions in force.
void applySavedQuery(app::Session& session, std::string_view code, Prompter& prompter,
                     Progress& progress);

// The saved query a global change is limited to, its condition built as the control centre
// builds it (asking for the current-values run when its lines need it). nullopt for "ALL"
// or no code; an unknown code is refused with "Invalid Query Code".
std::optional<reg::QueryLimit> queryLimit(app::Session& session, std::string_view code,
                                          Prompter& prompter, Progress& progress);

// The preset condition of a user (" AND " + clause + marker), empty when the user has no
// preset lines. `wantsCurrentValues` tells whether the user agreed to the current-values
// run that the condition needs.
std::string presetCondition(db::Store& store, const std::string& userId, Prompter& prompter,
                            bool& wantsCurrentValues);

// A row of the preview of a query.
struct PreviewRow {
  std::string assetNo;
  std::string name;
  Date purchaseDate;
  Money totalCost;
};

// The assets a query's lines select, by asset number, each once (also when several of its
// maintenance rows match). Lines on run-time values ask for the current-values run first.
// A query without lines previews nothing.
std::vector<PreviewRow> previewQuery(app::Session& session, const std::vector<QueryLine>& lines,
                                     Prompter& prompter, Progress& progress);

// The preset query at login: the builder the login calls for a user flagged for a preset
// query, and, once the session is shown, the current-values run the user agreed to,
// followed by a recount of the selection.
class PresetAtLogin {
 public:
  PresetAtLogin();
  std::function<std::string(db::Store&, const std::string&, Prompter&)> builder() const;
  void finish(app::Session& session, Prompter& prompter, Progress& progress) const;

 private:
  std::shared_ptr<bool> wantsCurrentValues_;
};

}  // namespace asset8::query
