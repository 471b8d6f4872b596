/*
 * Provides the code-list grid dialog for one category and the look-up path other screens use to
 * pick a code from it. openCodeList runs a TFormCode modally and returns its result. codeColumn
 * wraps openCodeList in a column look-up, so text typed in another grid arrives here as the
 * prefilled code.
 */
#include "gui/setup/form_code.h"

#include <QTableWidget>

#include "gui/common/message_prompter.h"

namespace asset8::gui {

TFormCode::TFormCode(app::Session& session, std::string_view category, Prompter& prompter,
                     const std::string& prefilled, QWidget* parent)
    : GridDialog("TFormCode", qs(setup::kCodeSetupCaption), prompter, parent),
      list_(session, category),
      source_(list_, list_.readOnly()) {
  setWindowTitle(qs(list_.title()));
  std::vector<GridColumn> columns(2);
  columns[0].field = "CODE";
  columns[0].title = "Code";
  columns[0].key = true;
  columns[0].maxLength = 8;
  columns[0].searchLabel = "Search Code :";
  columns[1].field = "DESC";
  columns[1].title = "Description";
  columns[1].maxLength = 30;
  columns[1].searchLabel = "Search Desc :";
  auto* grid = new TableGrid(source_, std::move(columns), prompter, this);
  setGrid(grid, nullptr,
          "<F4>/<Right Click> - Delete code   <Insert>/<Double Click> - Add Code   <Esc> - Cancel");
  // With a prefilled code the grid reloads on it; if no row ends up current, or the current row
  // holds another code, a new row starts with the typed code.
  if (!prefilled.empty()) {
    grid->reload(prefilled);
    const auto current = grid->currentRecord();
    if (!current || current->str("CODE") != prefilled) grid->startInsert(qs(prefilled));
  }
}

std::optional<std::string> TFormCode::result() const {
  if (!closedWithClose()) return std::nullopt;
  const auto row = grid()->currentRecord();
  if (!row) return std::nullopt;
  return row->str("CODE");
}

std::optional<std::string> openCodeList(app::Session& session, std::string_view category,
                                        Prompter& prompter, const std::string& prefilled,
                                        QWidget* parent) {
  TFormCode screen(session, category, prompter, prefilled, parent);
  screen.exec();
  return screen.result();
}

GridColumn codeColumn(app::Session& session, Prompter& prompter, QWidget* parent, std::string field,
                      QString title, std::string_view category) {
  GridColumn c;
  c.field = std::move(field);
  c.title = std::move(title);
  c.maxLength = 8;
  // The lambda keeps references to session and prompter but copies the category, so the session
  // and prompter must outlive the column.
  c.lookup = [&session, &prompter, parent, cat = std::string(category)](const std::string& typed) {
    return openCodeList(session, cat, prompter, typed, parent);
  };
  return c;
}

}  // namespace asset8::gui
