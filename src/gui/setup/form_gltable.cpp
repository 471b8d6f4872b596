/*
 * Provides the GL account grid dialog and glColumn, whose look-up runs that dialog modally with
 * the typed text and returns the account left current. A Print button runs the GLLIST report and
 * shows a preview when a document comes back.
 */
#include "gui/setup/form_gltable.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "gui/common/message_prompter.h"
#include "gui/reports/form_preview.h"
#include "gui/reports/report_run.h"

namespace asset8::gui {

TFormGLTABLE::TFormGLTABLE(app::Session& session, Prompter& prompter, const std::string& prefilled,
                           QWidget* parent)
    : GridDialog("TFormGLTABLE", qs(setup::kGlTableCaption), prompter, parent),
      accounts_(session),
      source_(accounts_) {
  std::vector<GridColumn> columns(3);
  columns[0].field = "GLCODE";
  columns[0].title = "Code";
  columns[0].key = true;
  columns[0].maxLength = 30;
  columns[0].searchLabel = "Search Code :";
  columns[1].field = "DESC";
  columns[1].title = "Description";
  columns[1].maxLength = 30;
  columns[1].searchLabel = "Search Desc :";
  columns[2].field = "GL_TYPE";
  columns[2].title = "GL Type";
  // GL_TYPE offers two choices, stored as the setup constants and shown as Profit or Balance.
  columns[2].choices = {{qs(setup::kGlProfit), "Profit"}, {qs(setup::kGlBalance), "Balance"}};
  auto* grid = new TableGrid(source_, std::move(columns), prompter, this);
  setGrid(grid, nullptr, "<F4> - Delete   <Insert>/<Double Click> - Add   <Esc> - Cancel");
  setCloseRule(CloseRule::Post);
  auto* print = new QPushButton("&Print", this);
  print->setObjectName("BtnPrint");
  print->setAutoDefault(false);
  buttonRow()->insertWidget(0, print);
  // The print handler captures session and prompter by reference, so both must outlive the dialog.
  connect(print, &QPushButton::clicked, this, [this, &session, &prompter] {
    reports::ReportRequest request;
    request.code = "GLLIST";
    if (auto doc = runReport(session, request, prompter, this)) {
      TFmReportPreview preview(std::move(*doc), prompter, std::nullopt, this);
      preview.exec();
    }
  });
  // The grid reloads on the typed account; if it does not end up on that exact account, a new row
  // starts with it.
  if (!prefilled.empty()) {
    grid->reload(prefilled);
    const auto current = grid->currentRecord();
    if (!current || current->str("GLCODE") != prefilled) grid->startInsert(qs(prefilled));
  }
}

std::optional<std::string> TFormGLTABLE::result() const {
  if (!closedWithClose()) return std::nullopt;
  const auto row = grid()->currentRecord();
  if (!row) return std::nullopt;
  return row->str("GLCODE");
}

GridColumn glColumn(app::Session& session, Prompter& prompter, QWidget* parent, std::string field,
                    QString title) {
  GridColumn c;
  c.field = std::move(field);
  c.title = std::move(title);
  c.maxLength = 30;
  // session and prompter are captured by reference and must outlive the column; the dialog is
  // built anew for each look-up.
  c.lookup = [&session, &prompter, parent](const std::string& typed) {
    TFormGLTABLE screen(session, prompter, typed, parent);
    screen.exec();
    return screen.result();
  };
  return c;
}

}  // namespace asset8::gui
