#include "query/apply.h"

#include "core/error.h"
#include "query/queries.h"
#include "runs/current_values.h"

namespace asset8::query {

void applySavedQuery(app::Session& session, std::string_view code, Prompter& prompter,
                     Progress& progress) {
  const std::string c(code);
  if (c == kReservedAll) {
    session.applyQuery(c, {});
    return;
  }
  QueryBookStore book(session.store(), QueryBook::Saved);
  const auto header = book.header(c);
  if (!header) throw BusinessError(std::string(kInvalidQueryCode));
  Clause clause;
  try {
    clause = book.clause(c);
  } catch (const BusinessError&) {
    // The code shows, the selection keeps the period exclusions only.
    session.applyQuery(c, session.selection().queryName);
    throw;
  }
  if (clause.wantsCurrentValues &&
      prompter.confirm(kRecalculateQuestion, MessageKind::Confirmation))
    runs::runCurrentValues(session, prompter, progress);
  session.applyQuery(c, header->description, clause.text);
}

std::string presetCondition(db::Store& store, const std::string& userId, Prompter& prompter,
                            bool& wantsCurrentValues) {
  wantsCurrentValues = false;
  QueryBookStore book(store, QueryBook::Preset);
  const Clause clause = book.clause(userId);
  if (clause.empty()) return {};
  if (clause.wantsCurrentValues)
    wantsCurrentValues = prompter.confirm(kRecalculateQuestion, MessageKind::Confirmation);
  return " AND " + clause.text;
}

PresetAtLogin::PresetAtLogin() : wantsCurrentValues_(std::make_shared<bool>(false)) {}

std::function<std::string(db::Store&, const std::string&, Prompter&)> PresetAtLogin::builder()
    const {
  auto flag = wantsCurrentValues_;
  return [flag](db::Store& store, const std::string& userId, Prompter& prompter) {
    return presetCondition(store, userId, prompter, *flag);
  };
}

void PresetAtLogin::finish(app::Session& session, Prompter& prompter, Progress& progress) const {
  if (!*wantsCurrentValues_) return;
  *wantsCurrentValues_ = false;
  runs::runCurrentValues(session, prompter, progress);
  session.recount();
}

}  // namespace asset8::query
