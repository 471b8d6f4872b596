/*
 * The global change screen: a saved query limits the assets, a field is chosen from the picker
 * grid or by a heading search, and a new value is typed or, for dates and coded fields, picked.
 * The single row of change_ holds the choice, and chosen() reads the field back from its No cell,
 * so everything that needs the field goes through that cell. headingSearch_ and valuePicker_, when
 * set, replace the built-in search list and calendar. Process builds a reg::BulkRequest, shows the
 * plan's preview, runs the change with progress on the screen's line and in a TFormMsg window,
 * then reports the result and recounts the session.
 */
#include "gui/register/form6.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "core/text.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "query/apply.h"
#include "query/queries.h"

namespace asset8::gui {

namespace {

constexpr int kNoColumn = 0;
constexpr int kCaptionColumn = 1;
constexpr int kValueColumn = 2;

using Rows = std::vector<std::pair<std::string, std::string>>;

// A list to choose from, narrowed by what is typed above it: returns the first column of
// the row chosen.
std::optional<std::string> searchList(QWidget* parent, const QString& title, const QString& first,
                                      const QString& second, const Rows& rows) {
  // The dialog lives on the stack and every widget is parented to it, so all of them go when the
  // function returns.
  QDialog dialog(parent);
  dialog.setObjectName("SearchList");
  dialog.setWindowTitle(title);
  auto* search = new QLineEdit(&dialog);
  search->setObjectName("EdSearch");
  auto* grid = new QTableWidget(static_cast<int>(rows.size()), 2, &dialog);
  grid->setObjectName("SearchGrid");
  grid->setHorizontalHeaderLabels({first, second});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid->verticalHeader()->hide();
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    grid->setItem(r, 0, new QTableWidgetItem(qs(rows[static_cast<size_t>(r)].first)));
    grid->setItem(r, 1, new QTableWidgetItem(qs(rows[static_cast<size_t>(r)].second)));
  }
  // The first row starts out current, so Ok without typing returns it.
  if (!rows.empty()) grid->setCurrentCell(0, 0);
  // Rows whose code or description do not contain the typed text, ignoring case, are hidden, and
  // the first row still shown becomes current; typing 12 keeps only rows with 12 in either column.
  QObject::connect(search, &QLineEdit::textChanged, grid, [grid](const QString& typed) {
    int firstHit = -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
      const bool hit = grid->item(r, 0)->text().contains(typed, Qt::CaseInsensitive) ||
                       grid->item(r, 1)->text().contains(typed, Qt::CaseInsensitive);
      grid->setRowHidden(r, !hit);
      if (hit && firstHit < 0) firstHit = r;
    }
    if (firstHit >= 0) grid->setCurrentCell(firstHit, 0);
  });
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(search);
  layout->addWidget(grid);
  layout->addWidget(box);
  dialog.resize(420, 360);
  // When the filter hides every row, the current row is a hidden one and nothing is returned, so a
  // row the user cannot see is never chosen.
  if (dialog.exec() != QDialog::Accepted || grid->currentRow() < 0 ||
      grid->isRowHidden(grid->currentRow()))
    return std::nullopt;
  return ss(grid->item(grid->currentRow(), 0)->text());
}

// The calendar, starting on today; the date chosen as the strict reader takes it.
std::optional<std::string> chooseDate(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("Calendar");
  dialog.setWindowTitle("Calendar");
  auto* calendar = new QCalendarWidget(&dialog);
  calendar->setSelectedDate(QDate::currentDate());
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Activating a date in the calendar accepts the dialog as Ok does.
  QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(calendar);
  layout->addWidget(box);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return ss(calendar->selectedDate().toString(Qt::ISODate));
}

// The rows of the table a coded field's values come from: code and description.
Rows codeRows(db::Store& store, const reg::GlobalField& f) {
  Rows rows;
  // Codes and descriptions are trimmed before they are listed.
  auto add = [&](const db::Read& read, db::FieldName code, db::FieldName desc) {
    store.each(read, [&](const db::Record& r) {
      rows.emplace_back(text::trim(r.str(code)), text::trim(r.str(desc)));
      return true;
    });
  };
  // Group and GL fields read their own tables, found by code table or by field name or list; every
  // other coded field reads the CODE table rows whose CATEGORY is the field's code list.
  if (f.codeTable == "grpcode" || f.field == "GROUP_CODE")
    add(db::Read{"GRPCODE", {}, {"GROUP_CODE"}}, "GROUP_CODE", "GROUP_DESC");
  else if (f.codeTable == "glcode" || f.codeList == "GL")
    add(db::Read{"GLCODE", {}, {"GLCODE"}}, "GLCODE", "DESC");
  else
    add(db::Read{"CODE", {db::eq("CATEGORY", f.codeList)}, {"CODE"}}, "CODE", "DESC");
  return rows;
}

// The progress of the run on the screen's own line and in the progress window, whose Esc
// asks whether to stop.
class ScreenProgress final : public Progress {
 public:
  // Mirrors the run's progress on the screen's label and in the message window.
  ScreenProgress(TFormMsg& window, QLabel* label) : window_(window), label_(label) {}
  void start(long total, std::string_view text) override {
    label_->setText(qs(text));
    window_.start(total, text);
  }
  bool step(std::string_view text) override {
    if (!text.empty()) label_->setText(qs(text));
    // The window's answer is passed back unchanged, so stopping the run is decided there; the
    // label keeps its last text when a step has none.
    return window_.step(text);
  }
  void finish() override { window_.finish(); }

 private:
  TFormMsg& window_;
  QLabel* label_;
};

}  // namespace

TForm6::TForm6(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      query_(new QComboBox(this)),
      queryName_(new QLabel(this)),
      fields_(new QTableWidget(0, 6, this)),
      change_(new QTableWidget(1, 3, this)),
      recalc_(new QCheckBox("Recalculate Accm.Depr ?", this)),
      process_(new QPushButton("Process", this)),
      close_(new QPushButton("&Close", this)),
      progress_(new QLabel(this)) {
  setObjectName("TForm6");
  setWindowTitle(qs(reg::kGlobalChangeCaption));
  build();
}

void TForm6::build() {
  query_->setObjectName("QueryBox");
  queryName_->setObjectName("QueryDescription");
  fields_->setObjectName("FieldGrid");
  change_->setObjectName("ChangeGrid");
  recalc_->setObjectName("CheckRecalculate");
  process_->setObjectName("BtnProcess");
  close_->setObjectName("BtnClose");
  progress_->setObjectName("LblProgress");

  // The saved queries; the empty entry changes the whole selection.
  query_->addItem(QString());
  for (const auto& h : query::QueryBookStore(session_.store(), query::QueryBook::Saved).headers())
    query_->addItem(qs(h.code), qs(h.description));
  const int current = query_->findText(qs(session_.selection().queryCode));
  // A code not in the list (-1) and the empty code (0) both select the empty entry.
  query_->setCurrentIndex(current > 0 ? current : 0);
  showQueryName();
  connect(query_, &QComboBox::currentIndexChanged, this, [this] { showQueryName(); });

  fields_->setHorizontalHeaderLabels(
      {"No", "Description", "No", "Description", "No", "Description"});
  fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fields_->verticalHeader()->hide();
  fields_->verticalHeader()->setDefaultSectionSize(20);
  // The grid's six columns are three side-by-side pairs of field number and description.
  for (int c : {0, 2, 4}) fields_->setColumnWidth(c, 36);
  for (int c : {1, 3, 5}) fields_->setColumnWidth(c, 190);
  fields_->setToolTip("Click grid Title to search a field");
  const auto picker = reg::globalFieldPicker(session_.store());
  fields_->setRowCount(static_cast<int>(picker.size()));
  for (int r = 0; r < static_cast<int>(picker.size()); ++r)
    for (int p = 0; p < 3; ++p) {
      const reg::PickerCell& cell = picker[static_cast<size_t>(r)][static_cast<size_t>(p)];
      // A picker cell numbered 0 is an empty slot and gets no items, which pickField relies on.
      if (cell.no == 0) continue;
      fields_->setItem(r, 2 * p, new QTableWidgetItem(QString::number(cell.no)));
      fields_->setItem(r, 2 * p + 1, new QTableWidgetItem(qs(cell.description)));
    }
  fields_->setMinimumSize(700, 200);
  connect(fields_, &QTableWidget::cellDoubleClicked, this, &TForm6::pickField);
  connect(fields_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this] { searchHeading(); });

  change_->setHorizontalHeaderLabels({"No", "Field", "New Value"});
  change_->verticalHeader()->hide();
  change_->setColumnWidth(kNoColumn, 50);
  change_->setColumnWidth(kCaptionColumn, 220);
  change_->horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::Stretch);
  for (int c = 0; c < 3; ++c) {
    auto* item = new QTableWidgetItem;
    // Only New Value may be typed into; chooseField later makes it read-only for dates and codes.
    if (c != kValueColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    change_->setItem(0, c, item);
  }
  // The grid is fixed at the header plus its one row.
  change_->setFixedHeight(change_->horizontalHeader()->sizeHint().height() + change_->rowHeight(0) +
                          4);
  // Clicking the value cell opens the date or code picker; pickValue ignores fields that are
  // typed.
  connect(change_, &QTableWidget::cellClicked, this, [this](int, int column) {
    if (column == kValueColumn) pickValue();
  });

  // The box is offered by the register screen's own rule: to everyone who may change assets.
  recalc_->setVisible(!session_.viewOnly());
  // "Process" is for users whose view-only flag is "N".
  process_->setEnabled(session_.user().viewData == "N");
  // Neither button becomes the dialog's default, so Enter does not press Process or Close.
  for (auto* b : {process_, close_}) b->setAutoDefault(false);
  connect(process_, &QPushButton::clicked, this, &TForm6::BtnProcessClick);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel("Query", this));
  head->addWidget(query_);
  head->addWidget(queryName_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(recalc_);
  buttons->addStretch();
  buttons->addWidget(process_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(fields_, 1);
  layout->addWidget(change_);
  layout->addLayout(buttons);
  layout->addWidget(progress_);
  resize(760, 520);
}

void TForm6::showQueryName() {
  // The description was kept as the item's data, so the empty entry clears the label.
  queryName_->setText(query_->currentData().toString());
}

std::optional<reg::GlobalField> TForm6::chosen() const {
  bool ok = false;
  const int no = change_->item(0, kNoColumn)->text().toInt(&ok);
  // An empty or zero No cell means no field is chosen; a number whose field cannot be found also
  // gives nullopt.
  if (!ok || no == 0) return std::nullopt;
  return reg::globalField(session_.store(), no);
}

void TForm6::chooseField(int no) {
  const auto field = reg::globalField(session_.store(), no);
  // An unknown number shows the error and leaves the current choice as it was.
  if (!field) {
    prompter_.message(reg::kFieldNotFound, MessageKind::Error);
    return;
  }
  change_->item(0, kNoColumn)->setText(QString::number(field->no));
  change_->item(0, kCaptionColumn)->setText(qs(field->heading));
  // A new field always clears the value typed or picked for the old one.
  change_->item(0, kValueColumn)->setText(QString());
  // A date or a code is picked, not typed.
  auto* value = change_->item(0, kValueColumn);
  const bool picked = field->type == "D" || !field->codeTable.empty();
  // A date field (type D) or one with a code table loses its edit flag, and any other gets it
  // back, since the cell is reused from field to field.
  value->setFlags(picked ? value->flags() & ~Qt::ItemIsEditable
                         : value->flags() | Qt::ItemIsEditable);
}

void TForm6::pickField(int row, int column) {
  // Only the number columns, 0, 2 and 4, choose a field; double clicks on descriptions are
  // ignored.
  if (column % 2 != 0) return;
  const QTableWidgetItem* item = fields_->item(row, column);
  // Empty picker slots have no item and are skipped.
  if (!item || item->text().isEmpty()) return;
  chooseField(item->text().toInt());
}

void TForm6::searchHeading() {
  std::optional<int> no;
  if (headingSearch_) {
    no = headingSearch_();
  } else {
    Rows rows;
    for (const reg::GlobalField& f : reg::globalFields(session_.store()))
      rows.emplace_back(std::to_string(f.no), f.heading);
    // The search list's first column holds the number written by std::to_string, so stoi reads it
    // back.
    if (auto picked = searchList(this, "Search", "NO", "HEADING", rows)) no = std::stoi(*picked);
  }
  if (no) chooseField(*no);
}

void TForm6::pickValue() {
  const auto field = chosen();
  // Typed fields are edited in the cell itself, so the click does nothing for them.
  if (!field || (field->type != "D" && field->codeTable.empty())) return;
  std::optional<std::string> value;
  if (valuePicker_)
    value = valuePicker_(*field);
  else if (field->type == "D")
    value = chooseDate(this);
  else
    value = searchList(this, qs(field->heading), "Code", "Description",
                       codeRows(session_.store(), *field));
  // A cancelled picker leaves the value as it was.
  if (value) change_->item(0, kValueColumn)->setText(qs(*value));
}

void TForm6::BtnProcessClick() {
  // The window and its progress exist only for this click, so query reading and the run share one
  // window.
  TFormMsg window(prompter_, this);
  ScreenProgress progress(window, progress_);
  try {
    const auto field = chosen();
    reg::BulkRequest request;
    // With no field chosen the request carries field number 0.
    request.values.push_back({field ? field->no : 0, ss(change_->item(0, kValueColumn)->text())});
    request.recalculate = recalc_->isVisible() && recalc_->isChecked();
    request.query = query::queryLimit(session_, ss(query_->currentText()), prompter_, progress);
    reg::GlobalChange change(session_, prompter_);
    const reg::BulkPlan plan = change.plan(request);
    // The preview is shown before anything is changed; errors from reading the query or planning
    // go straight to the handler below.
    prompter_.message(plan.preview(), MessageKind::Information);
    // The wait cursor is restored on both paths: an exception from the run restores it before
    // being passed on to the outer handler.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<reg::BulkResult> result;
    try {
      result = change.run(plan, progress);
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    if (result)
      prompter_.message(result->report(),
                        result->complete() ? MessageKind::Information : MessageKind::Warning);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  // The session is recounted after every click, including one that ended in an error.
  session_.recount();
}

}  // namespace asset8::gui
