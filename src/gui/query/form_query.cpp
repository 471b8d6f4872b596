/*
 * Edits stored queries and applies them. TFormQuery has two modes: saved mode lists codes from a
 * QueryBook and offers New, Save, Delete and Cancel, while preset mode is fixed to one user's code
 * with name and description locked. Query lines live in a seven-column grid. gridLines turns its
 * rows back into QueryLine values for saving and preview, and the field picker loaded from QHEADER
 * fills the current line's number and description. Closing can apply the shown saved query.
 * TFormQuerySelect lists a reserved all-assets row plus the saved headers, and runQuerySelection
 * applies the chosen code.
 */
#include "gui/query/form_query.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/session.h"
#include "core/error.h"
#include "core/text.h"
#include "db/store.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "query/apply.h"

namespace asset8::gui {

namespace {

// The order matches the grid's header labels; ColCount, 7, sizes both the grid and the values
// array in setLine.
enum Column { ColOpen, ColNo, ColDescription, ColOp, ColValue, ColClose, ColRelation, ColCount };

// A missing cell reads as an empty string, and text is trimmed on both sides.
std::string cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? text::trim(item->text().toStdString()) : std::string();
}

}  // namespace

TFormQuery::TFormQuery(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      book_(session.store(), query::QueryBook::Saved) {
  build();
  loadCodes();
}

// Preset mode: the user id is trimmed and upper-cased, e.g. " ab1 " becomes "AB1", and serves as
// the only query code.
TFormQuery::TFormQuery(app::Session& session, const std::string& userId, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      preset_(true),
      userId_(text::upper(text::trim(userId))),
      book_(session.store(), query::QueryBook::Preset) {
  build();
  code_->addItem(qs(userId_));
  code_->setEnabled(false);
  description_->setEnabled(false);
  new_->hide();
  delete_->hide();
  // Loads whatever lines are stored under the user id and enables the grid.
  show(userId_);
}

void TFormQuery::build() {
  setObjectName("TFormQuery");
  setWindowTitle("Query Generator - [ 8.1.43 ]");
  code_ = new QComboBox(this);
  description_ = new QLineEdit(this);
  lines_ = new QTableWidget(0, ColCount, this);
  fields_ = new QTableWidget(0, 6, this);
  preview_ = new QTableWidget(0, 4, this);
  count_ = new QLabel(this);
  new_ = new QPushButton("&New", this);
  save_ = new QPushButton("&Save ", this);
  delete_ = new QPushButton("&Delete ", this);
  cancel_ = new QPushButton("&Cancel ", this);
  previewBtn_ = new QPushButton("Preview", this);
  close_ = new QPushButton("&Close", this);

  code_->setObjectName("QueryCode");
  code_->setEditable(true);
  code_->setMinimumWidth(120);
  description_->setObjectName("QueryDescription");
  description_->setMaxLength(30);
  description_->setMinimumWidth(260);
  lines_->setObjectName("QueryLines");
  lines_->setHorizontalHeaderLabels({"(", "NO", "DESCRIPTION", "OP", "VALUE", ")", "REL"});
  lines_->setToolTip("Click grid Title to select code\nDate Format  DD/MM/YYYY");
  for (int c : {ColOpen, ColClose}) lines_->setColumnWidth(c, 28);
  lines_->setColumnWidth(ColNo, 44);
  lines_->setColumnWidth(ColDescription, 190);
  lines_->setColumnWidth(ColOp, 50);
  lines_->setColumnWidth(ColValue, 170);
  lines_->setColumnWidth(ColRelation, 50);
  lines_->verticalHeader()->setDefaultSectionSize(22);
  lines_->setMinimumSize(600, 200);
  // The filter on the lines grid supplies F4 to delete a line and Enter in the REL column to add
  // one.
  lines_->installEventFilter(this);
  fields_->setObjectName("FieldPicker");
  fields_->setHorizontalHeaderLabels(
      {"NO", "DESCRIPTION", "NO", "DESCRIPTION", "NO", "DESCRIPTION"});
  fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fields_->verticalHeader()->hide();
  fields_->verticalHeader()->setDefaultSectionSize(20);
  for (int c : {0, 2, 4}) fields_->setColumnWidth(c, 36);
  for (int c : {1, 3, 5}) fields_->setColumnWidth(c, 170);
  fields_->setMinimumSize(640, 180);
  preview_->setObjectName("QueryPreview");
  preview_->setHorizontalHeaderLabels({"ASSET NO", "ASSET NAME", "PURCHASE DATE", "TOTAL COST"});
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  preview_->verticalHeader()->hide();
  preview_->setMinimumHeight(120);
  count_->setObjectName("QueryCount");
  new_->setObjectName("BtnNew");
  save_->setObjectName("BtnSave");
  delete_->setObjectName("BtnDelete");
  cancel_->setObjectName("BtnCancel");
  previewBtn_->setObjectName("BtnPreview");
  close_->setObjectName("BtnClose");
  // With auto-default off, Enter does not press whichever button has focus.
  for (auto* b : {new_, save_, delete_, cancel_, previewBtn_, close_}) b->setAutoDefault(false);

  // The picker: three columns of dictionary numbers and headings, as QHEADER keeps them.
  const auto rows = session_.store().read(db::Read("QHEADER"));
  fields_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const db::Record& row = rows[static_cast<size_t>(r)];
    const db::FieldName nos[] = {"No1", "No2", "No3"};
    const db::FieldName descs[] = {"Description1", "Description2", "Description3"};
    for (int p = 0; p < 3; ++p) {
      const db::Value& no = row.get(nos[p]);
      // A null or zero number leaves its pair of cells empty, and pickField ignores empty cells.
      if (no.isNull() || no.toInt() == 0) continue;
      // Pair p fills columns 2p and 2p+1: No2 goes to column 2 and Description2 to column 3.
      fields_->setItem(r, 2 * p, new QTableWidgetItem(QString::number(no.toInt())));
      fields_->setItem(r, 2 * p + 1, new QTableWidgetItem(qs(text::trim(row.str(descs[p])))));
    }
  }

  auto* head = new QGridLayout;
  head->addWidget(new QLabel("Query Name :", this), 0, 0);
  head->addWidget(code_, 0, 1);
  head->addWidget(new QLabel("Description :", this), 1, 0);
  head->addWidget(description_, 1, 1);
  head->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  for (auto* b : {new_, save_, delete_, cancel_, previewBtn_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(lines_, 2);
  layout->addWidget(fields_, 2);
  layout->addLayout(buttons);
  layout->addWidget(preview_, 1);
  layout->addWidget(count_);
  resize(720, 680);

  connect(new_, &QPushButton::clicked, this, &TFormQuery::newClick);
  connect(save_, &QPushButton::clicked, this, &TFormQuery::saveClick);
  connect(delete_, &QPushButton::clicked, this, &TFormQuery::deleteClick);
  connect(cancel_, &QPushButton::clicked, this, &TFormQuery::cancelClick);
  connect(previewBtn_, &QPushButton::clicked, this, &TFormQuery::previewClick);
  connect(close_, &QPushButton::clicked, this, &TFormQuery::closeClick);
  connect(code_, &QComboBox::textActivated, this, &TFormQuery::chooseCode);
  connect(fields_, &QTableWidget::cellDoubleClicked, this, &TFormQuery::pickField);
  // The grid stays locked until a query is shown or New is pressed.
  lines_->setEnabled(false);
}

void TFormQuery::loadCodes() {
  code_->clear();
  for (const auto& h : book_.headers()) code_->addItem(qs(h.code));
  // No code is selected after a reload, so the user must pick or type one.
  code_->setCurrentIndex(-1);
  code_->setEditText({});
}

std::string TFormQuery::shownCode() const {
  return text::upper(text::trim(code_->currentText().toStdString()));
}

void TFormQuery::clear() {
  lines_->setRowCount(0);
  preview_->setRowCount(0);
  count_->clear();
  description_->clear();
}

void TFormQuery::show(const std::string& code) {
  clear();
  const auto header = book_.header(code);
  // Preset mode always shows kPresetName; a code with no header shows an empty description.
  description_->setText(qs(preset_  ? std::string(query::kPresetName)
                           : header ? header->description
                                    : std::string()));
  for (const auto& l : book_.lines(code)) {
    const int row = lines_->rowCount();
    lines_->insertRow(row);
    setLine(row, l);
  }
  lines_->setEnabled(true);
}

void TFormQuery::setLine(int row, const query::QueryLine& l) {
  // A field number of 0 shows as an empty NO cell, which gridLines then skips.
  const std::string values[ColCount] = {l.status,      l.fieldNo ? std::to_string(l.fieldNo) : "",
                                        l.description, query::operatorText(l.op),
                                        l.value,       l.status2,
                                        l.relation};
  for (int c = 0; c < ColCount; ++c) {
    auto* item = new QTableWidgetItem(qs(values[c]));
    // The description cell is read-only; only the field picker writes it.
    if (c == ColDescription) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    lines_->setItem(row, c, item);
  }
}

std::vector<query::QueryLine> TFormQuery::gridLines() const {
  std::vector<query::QueryLine> out;
  for (int r = 0; r < lines_->rowCount(); ++r) {
    query::QueryLine l;
    const std::string no = cell(lines_, r, ColNo);
    if (no.empty()) continue;  // a line not filled in yet
    l.status = cell(lines_, r, ColOpen);
    l.fieldNo = std::atoi(no.c_str());
    l.description = cell(lines_, r, ColDescription);
    l.op = cell(lines_, r, ColOp);
    const QTableWidgetItem* value = lines_->item(r, ColValue);
    // The value keeps leading spaces and loses only trailing ones.
    l.value = value ? text::trimRight(value->text().toStdString()) : std::string();
    l.status2 = cell(lines_, r, ColClose);
    l.relation = cell(lines_, r, ColRelation);
    out.push_back(std::move(l));
  }
  return out;
}

void TFormQuery::appendLine() {
  if (!lines_->isEnabled()) return;
  const int row = lines_->rowCount();
  lines_->insertRow(row);
  setLine(row, {});
  // The cursor goes to NO, so the next field picked fills this new line.
  lines_->setCurrentCell(row, ColNo);
}

void TFormQuery::pickField(int row, int column) {
  if (!lines_->isEnabled()) return;
  // The clicked column picks its pair: column 3 is pair 1, with the number in column 2 and the
  // description in 3.
  const int pair = column / 2;
  const std::string no = cell(fields_, row, 2 * pair);
  if (no.empty()) return;
  // With no current line, a new one is appended to take the pick.
  if (lines_->currentRow() < 0) appendLine();
  const int line = lines_->currentRow();
  lines_->setItem(line, ColNo, new QTableWidgetItem(qs(no)));
  auto* description = new QTableWidgetItem(qs(cell(fields_, row, 2 * pair + 1)));
  description->setFlags(description->flags() & ~Qt::ItemIsEditable);
  lines_->setItem(line, ColDescription, description);
  // An operator the user already chose is kept; an empty one becomes "=".
  if (cell(lines_, line, ColOp).empty()) lines_->setItem(line, ColOp, new QTableWidgetItem("="));
}

void TFormQuery::deleteCurrentLine() {
  const int row = lines_->currentRow();
  if (row < 0) return;
  // Removes the row only after confirmation; reached through F4 in the grid.
  if (prompter_.confirm(kDeleteLineQuestion, MessageKind::Warning)) lines_->removeRow(row);
}

void TFormQuery::chooseCode(const QString& text) {
  const std::string code = text::upper(text::trim(text.toStdString()));
  if (code.empty()) {
    prompter_.message(query::kEmptyCode, MessageKind::Error);
    return;
  }
  // Only existing, non-reserved codes can be opened; new codes go through New and Save.
  if (query::isReservedCode(code) || !book_.header(code)) {
    prompter_.message(query::kInvalidQueryCode, MessageKind::Error);
    return;
  }
  creating_ = false;
  // The box shows the normalised code, so it matches what shownCode returns later.
  code_->setEditText(qs(code));
  show(code);
}

void TFormQuery::newClick() {
  clear();
  creating_ = true;
  code_->setCurrentIndex(-1);
  code_->setEditText({});
  lines_->setEnabled(true);
  code_->setFocus();
}

void TFormQuery::saveClick() {
  // Preset mode always saves under the user id, whatever the box shows.
  const std::string code = preset_ ? userId_ : shownCode();
  try {
    if (code.empty()) throw BusinessError(std::string(query::kEmptyQueryName));
    // Only a query started with New is checked as a new code; saving a shown query overwrites it.
    if (creating_) book_.checkNewCode(code);
    const std::string description =
        preset_ ? std::string(query::kPresetName) : description_->text().toStdString();
    book_.save({code, description}, gridLines());
  } catch (const BusinessError& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return;
  }
  creating_ = false;
  // Reloading the list makes a newly saved code appear, and the edit text is restored after it.
  if (!preset_) {
    loadCodes();
    code_->setEditText(qs(code));
  }
  show(code);
}

void TFormQuery::deleteClick() {
  const std::string code = shownCode();
  // Deletes without a question; blank or unknown codes are ignored.
  if (code.empty() || !book_.header(code)) return;
  book_.remove(code);
  loadCodes();
  clear();
  lines_->setEnabled(false);
}

void TFormQuery::cancelClick() {
  creating_ = false;
  clear();
  // In preset mode, Cancel reloads the stored lines; otherwise it clears the selection and locks
  // the grid.
  if (preset_) {
    show(userId_);
    return;
  }
  code_->setCurrentIndex(-1);
  code_->setEditText({});
  lines_->setEnabled(false);
}

void TFormQuery::previewClick() {
  preview_->setRowCount(0);
  try {
    // The progress window lives for this try block; finish is called only when the preview
    // succeeds.
    TFormMsg progress(prompter_, this);
    const auto rows = query::previewQuery(session_, gridLines(), prompter_, progress);
    progress.finish();
    preview_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const auto& a = rows[static_cast<size_t>(r)];
      // The purchase date uses the session's format and the total cost two decimals.
      const std::string values[] = {a.assetNo, a.name, a.purchaseDate.toText(session_.dateFormat()),
                                    a.totalCost.toString(2)};
      for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(qs(values[c]));
        if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        preview_->setItem(r, c, item);
      }
    }
    count_->setText(qs("No of Assets : " + std::to_string(rows.size())));
  } catch (const BusinessError& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFormQuery::closeClick() {
  const std::string code = shownCode();
  // The offer to apply comes only for a saved query with a stored header; the dialog closes either
  // way, and apply errors are only reported.
  if (!preset_ && !code.empty() && book_.header(code) &&
      prompter_.choose(kWhatToDoWithQuery, kUseQuery, kQueryUnchanged)) {
    try {
      TFormMsg progress(prompter_, this);
      query::applySavedQuery(session_, code, prompter_, progress);
      progress.finish();
    } catch (const BusinessError& e) {
      prompter_.message(e.what(), MessageKind::Error);
    }
  }
  accept();
}

void TFormQuery::keyPressEvent(QKeyEvent* event) {
  // Escape behaves like Cancel, so it no longer closes the dialog.
  if (event->key() == Qt::Key_Escape) {
    cancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TFormQuery::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lines_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4) {
      deleteCurrentLine();
      return true;
    }
    // Enter adds a line only from the last column (REL); elsewhere the grid handles it as usual.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        lines_->currentColumn() == ColRelation) {
      appendLine();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TFormQuerySelect::TFormQuerySelect(app::Session& session, QWidget* parent)
    : QDialog(parent), grid_(new QTableWidget(0, 2, this)) {
  setObjectName("TFormQuerySelect");
  setWindowTitle("Query Selection");
  grid_->setObjectName("QueryList");
  grid_->setHorizontalHeaderLabels({"CODE", "DESCRIPTION"});
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid_->verticalHeader()->hide();
  // The reserved row comes first and is made current, so Ok without a click selects it.
  std::vector<query::QueryHeader> rows{{std::string(query::kReservedAll), "All assets"}};
  for (auto& h : query::QueryBookStore(session.store(), query::QueryBook::Saved).headers())
    rows.push_back(std::move(h));
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    grid_->setItem(r, 0, new QTableWidgetItem(qs(rows[static_cast<size_t>(r)].code)));
    grid_->setItem(r, 1, new QTableWidgetItem(qs(rows[static_cast<size_t>(r)].description)));
  }
  grid_->setCurrentCell(0, 0);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addWidget(box);
  resize(380, 320);
}

std::string TFormQuerySelect::current() const {
  const int row = grid_->currentRow();
  return row < 0 ? std::string() : cell(grid_, row, 0);
}

std::optional<std::string> TFormQuerySelect::choose() {
  // Cancel, or Ok with no current row, both give nullopt.
  if (exec() != QDialog::Accepted || current().empty()) return std::nullopt;
  return current();
}

void runQueryExpert(app::Session& session, Prompter& prompter, QWidget* parent) {
  TFormQuery(session, prompter, parent).exec();
}

void runQuerySelection(app::Session& session, Prompter& prompter, QWidget* parent) {
  TFormQuerySelect dialog(session, parent);
  const auto code = dialog.choose();
  if (!code) return;
  // Errors from applying the query are not caught here and pass to the caller.
  TFormMsg progress(prompter, parent);
  query::applySavedQuery(session, *code, prompter, progress);
  progress.finish();
}

}  // namespace asset8::gui
