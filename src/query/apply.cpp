/*
 * Puts saved and previewed query conditions to work against the session. A saved code is looked up
 * in the saved book, its lines are rebuilt into a clause, and the clause is handed to the session;
 * a preview runs the clause straight against ASSET. When a clause reads run-time columns, each
 * path asks whether to run the current-values run before using it. PresetAtLogin keeps one heap
 * flag that the login builder's closure and finish both see, so the answer given while the preset
 * condition is built is acted on once the session exists.
 */
#include "query/apply.h"

#include "core/error.h"
#include "core/text.h"
#include "query/queries.h"
#include "runs/current_values.h"

namespace asset8::query {

void applySavedQuery(app::Session& session, std::string_view code, Prompter& prompter,
                     Progress& progress) {
  const std::string c(code);
  // ALL is compared exactly as given, with no trimming or case folding, and is applied without
  // reading either query book.
  if (c == kReservedAll) {
    session.applyQuery(c, {});
    return;
  }
  QueryBookStore book(session.store(), QueryBook::Saved);
  const auto header = book.header(c);
  // An unknown code is refused before the session is touched.
  if (!header) throw BusinessError(std::string(kInvalidQueryCode));
  Clause clause;
  // checkLine's refusals surface here as BusinessError; the code is recorded before the error is
  // passed on.
  try {
    clause = book.clause(c);
  } catch (const BusinessError&) {
    // The code shows, the selection keeps the period exclusions only.
    session.applyQuery(c, session.selection().queryName);
    throw;
  }
  // The question is asked only when a line reads one of the run-time columns; declining still
  // applies the condition on the stored values.
  if (clause.wantsCurrentValues &&
      prompter.confirm(kRecalculateQuestion, MessageKind::Confirmation))
    runs::runCurrentValues(session, prompter, progress);
  session.applyQuery(c, header->description, clause.text);
}

std::optional<reg::QueryLimit> queryLimit(app::Session& session, std::string_view code,
                                          Prompter& prompter, Progress& progress) {
  // Unlike applySavedQuery, the code is trimmed, and an empty code means no limit rather than a
  // refusal.
  const std::string c = text::trim(code);
  if (c.empty() || c == kReservedAll) return std::nullopt;
  QueryBookStore book(session.store(), QueryBook::Saved);
  const auto header = book.header(c);
  if (!header) throw BusinessError(std::string(kInvalidQueryCode));
  // A refused line propagates from here with nothing recorded in the session.
  const Clause clause = book.clause(c);
  if (clause.wantsCurrentValues &&
      prompter.confirm(kRecalculateQuestion, MessageKind::Confirmation))
    runs::runCurrentValues(session, prompter, progress);
  return reg::QueryLimit{c, header->description, clause.text};
}

std::vector<PreviewRow> previewQuery(app::Session& session, const std::vector<QueryLine>& lines,
                                     Prompter& prompter, Progress& progress) {
  // Each line is checked again, so a refusal stops the preview before any question is asked or any
  // SQL is run.
  const Clause clause = buildClause(session.store(), lines);
  // A clause holding no more than its marker means no lines, so nothing is asked or queried.
  if (clause.empty()) return {};
  if (clause.wantsCurrentValues &&
      prompter.confirm(kRecalculateQuestion, MessageKind::Confirmation))
    runs::runCurrentValues(session, prompter, progress);
  // The marker still on the text decides the join; DISTINCT keeps an asset once when several
  // MAINTAIN rows match it.
  const std::string from =
      app::needsMaintain(clause.text)
          ? " FROM \"ASSET.ADT\" ASSET, \"MAINTAIN.ADT\" MAINTAIN WHERE (ASSET.ASSET_NO = "
            "MAINTAIN.ASSET_CODE) AND ("
          : " FROM \"ASSET.ADT\" ASSET WHERE (";
  const auto rs = session.store().query(
      "SELECT DISTINCT ASSET.ASSET_NO, ASSET.ASSET_NAME, ASSET.PURCHASE_DATE, ASSET.TOTAL_COST" +
      from + clause.withoutMarker() + ") ORDER BY ASSET.ASSET_NO");
  std::vector<PreviewRow> out;
  out.reserve(rs.size());
  for (size_t i = 0; i < rs.size(); ++i)
    out.push_back({text::trim(rs.at(i, "ASSET_NO").toString()),
                   text::trim(rs.at(i, "ASSET_NAME").toString()),
                   rs.at(i, "PURCHASE_DATE").toDate(), rs.at(i, "TOTAL_COST").toMoney()});
  return out;
}

std::string presetCondition(db::Store& store, const std::string& userId, Prompter& prompter,
                            bool& wantsCurrentValues) {
  // Reset first, so the caller sees false when the user has no preset lines or the lines need no
  // run.
  wantsCurrentValues = false;
  QueryBookStore book(store, QueryBook::Preset);
  // The preset book is keyed by the user id in place of a query code.
  const Clause clause = book.clause(userId);
  if (clause.empty()) return {};
  if (clause.wantsCurrentValues)
    wantsCurrentValues = prompter.confirm(kRecalculateQuestion, MessageKind::Confirmation);
  // The leading AND lets the caller append the result to a WHERE it already has; the clause text
  // keeps its marker.
  return " AND " + clause.text;
}

// The flag lives on the heap so that every copy of the builder's closure and this object share one
// value.
PresetAtLogin::PresetAtLogin() : wantsCurrentValues_(std::make_shared<bool>(false)) {}

std::function<std::string(db::Store&, const std::string&, Prompter&)> PresetAtLogin::builder()
    const {
  // The closure captures the shared pointer, so the flag stays alive for as long as the login
  // keeps the builder.
  auto flag = wantsCurrentValues_;
  return [flag](db::Store& store, const std::string& userId, Prompter& prompter) {
    return presetCondition(store, userId, prompter, *flag);
  };
}

void PresetAtLogin::finish(app::Session& session, Prompter& prompter, Progress& progress) const {
  // The flag is cleared before the run, so a second call to finish does not run it again.
  if (!*wantsCurrentValues_) return;
  *wantsCurrentValues_ = false;
  runs::runCurrentValues(session, prompter, progress);
  // The selection is recounted once the run has rewritten the run-time values.
  session.recount();
}

}  // namespace asset8::query
