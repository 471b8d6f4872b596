/*
 * Opens the financial year that follows the session's working year. initializeNewYear checks that
 * the user may write, asks for confirmation, logs the operation and calls copyCompanyParameters,
 * which copies the company parameter row of the latest year into the new year's FASYS row. It then
 * makes the new year's calendar and, after a second confirmation, recalculates the period formed
 * from the new year's text followed by 12. Each step's outcome is gathered in a NewYearResult.
 */
#include "utilities/year_end.h"

#include <algorithm>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "periods/calendar.h"
#include "security/audit.h"

namespace asset8::utilities {

bool copyCompanyParameters(db::Store& store, std::string_view newYear, Progress& progress) {
  // One progress step covers the whole copy, and the Finish guard below closes the progress bar on
  // every way out: the early false return, a thrown store error or success.
  progress.start(1, kInitializeCompanyParameter);
  struct Finish {
    Progress& p;
    ~Finish() { p.finish(); }
  } finish{progress};
  progress.step();

  // The latest year's row is the source, whichever year is being opened.
  const auto source = store.first(db::Read{"FASYS", {}, {"YEAR DESC", "CO_REG DESC"}, 1});
  if (!source) return false;
  // The transaction is opened only after a source row is known to exist, so a company with no
  // FASYS row returns false without starting one.
  db::Transaction tx(store);
  auto found =
      store.first(db::Read{"FASYS", {db::eq("YEAR", std::string(newYear))}, {"YEAR", "CO_REG"}, 1});
  // An existing row of the new year is overwritten field by field and keeps its own START_USE.
  // Only a row appended here gets YEAR and START_USE set to the new year.
  db::Record row = found ? *found : store.newRecord("FASYS");
  if (!found) {
    row.set("YEAR", std::string(newYear));
    row.set("START_USE", std::string(newYear));
  }
  // Only the fields the company's table really has: an older company may lack some.
  const std::vector<std::string> columns = store.columns("FASYS");
  // The loop walks the schema's fields but skips any name missing from the stored table (compared
  // case-insensitively). Setting a column the company's database does not have would fail the
  // write.
  for (const db::FieldDef& f : row.table().fields) {
    if (text::iequals(f.name, "YEAR") || text::iequals(f.name, "START_USE") ||
        f.type == db::FieldType::AutoInc)
      continue;
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const std::string& c) { return text::iequals(c, f.name); }))
      continue;
    // Values are copied as stored, with no conversion. The source is the newest row even when the
    // year being opened is not the one after it.
    row.set(db::FieldName::runtime(f.name), source->get(db::FieldName::runtime(f.name)));
  }
  if (found)
    store.update(row);
  else
    store.insert(row);
  tx.commit();
  return true;
}

std::optional<NewYearResult> initializeNewYear(app::Session& session, Prompter& prompter,
                                               Progress& progress) {
  // The parameters of a year are not for view-only users to write.
  session.requireWritable();
  if (!prompter.confirm(kInitializeNewYearQuestion, MessageKind::Warning)) return std::nullopt;
  // For example, a working year of 2010 opens 2011, and the recalculation below then runs for
  // period text "201112".
  const int year = period::yearOf(session.year()) + 1;
  NewYearResult result;
  result.newYear = period::yearText(year);
  security::logOperation(session, security::op::kInitializeNewPeriod);
  // The audit entry above is written before the copy, so it is logged even when the copy finds no
  // FASYS row and returns false.
  result.parametersWritten = copyCompanyParameters(session.store(), result.newYear, progress);
  result.calendarCreated = periods::ensureCalendarForYear(session.store(), year);
  if (prompter.confirm(kRecalculateNewPeriodQuestion, MessageKind::Confirmation)) {
    // The pause lives only inside this block, so auditing is back in force before the result is
    // returned or an exception leaves the block.
    runs::AuditPause pause(session);
    result.recalculation =
        runs::runRecalculation(session, prompter, progress, {result.newYear + "12", true});
  }
  return result;
}

}  // namespace asset8::utilities
