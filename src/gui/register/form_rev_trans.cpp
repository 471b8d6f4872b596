/*
 * Lists one asset's revaluation and adjustment transactions in a read-only grid above a form of
 * entry boxes, and adds, changes or removes them through runs::RevaluationTransactions. The
 * constructor builds the grid from kColumns and the boxes into boxes_, then calls load. load reads
 * the rows into rows_, fills the grid and shows one row through showRow. sub_ holds the sub number
 * of the transaction in the boxes: BtnSaveClick adds when it is empty and edits otherwise. Save
 * and Delete both pass the Recalculate box's state on and reload the grid afterwards.
 */
#include "gui/register/form_rev_trans.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "gui/register/cells.h"
#include "runs/texts.h"

namespace asset8::gui {

namespace {
// Grid columns: the REVTRANS field and its heading.
const std::pair<const char*, const char*> kColumns[] = {
    {"ASSET_NO_SUB", "Sub No"},
    {"REV_DATE", "Date"},
    {"PERIOD", "Period"},
    {"REV_AMOUNT", "Adjust Amount"},
    {"NUMMTH", "Periods"},
    {"end_period", "End Period"},
    {"MTH_AMOUNT", "Monthly Amount"},
    {"ACC_AMOUNT", "Depreciated Amount"},
    {"REMARKS", "Desc"},
};
}  // namespace

// transactions_ is built from register_, so register_ must stay declared before transactions_ in
// the class; members are initialised in declaration order, not in the order written here.
TFmRevTrans::TFmRevTrans(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
                         QWidget* parent)
    : QDialog(parent),
      session_(session),
      register_(session, prompter),
      transactions_(register_),
      key_(key),
      prompter_(prompter),
      grid_(new QTableWidget(0, static_cast<int>(std::size(kColumns)), this)),
      subBox_(new QLineEdit(this)),
      recalculate_(new QCheckBox("Recalculate Accm.Depr ?", this)),
      new_(new QPushButton("&New", this)),
      save_(new QPushButton("&Save", this)),
      delete_(new QPushButton("&Delete", this)) {
  setObjectName("TFmRevTrans");
  setWindowTitle(
      qs(std::string(runs::texts::kRevaluationTransactionsCaption) + " : " + key.assetNo));
  grid_->setObjectName("DBGridRevTrans");
  QStringList headings;
  for (const auto& [field, heading] : kColumns) headings << heading;
  grid_->setHorizontalHeaderLabels(headings);
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid is only for picking a row; all keying goes through the entry boxes below it.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setStretchLastSection(true);

  // Makes one entry box, files it in boxes_ under its REVTRANS field name and returns it. A width
  // of 0 leaves the length unlimited, as for REV_AMOUNT.
  auto line = [this](const char* field, int width) {
    auto* e = new QLineEdit(this);
    e->setObjectName(field);
    if (width) e->setMaxLength(width);
    boxes_[field] = e;
    // Enter moves on down the form.
    connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    return e;
  };
  // subBox_ is kept out of boxes_, so the loops that clear boxes or set them read-only pass it by.
  // Only showRow and BtnNewClick fill it.
  subBox_->setObjectName("ASSET_NO_SUB");
  subBox_->setReadOnly(true);
  auto* form = new QFormLayout;
  form->addRow("Sub No", subBox_);
  // The caption shows the session's date format, the same format BtnSaveClick parses the date
  // with.
  form->addRow(qs("Date (" + session.dateFormat() + ")"), line("REV_DATE", 10));
  form->addRow("Period", line("PERIOD", 6));
  auto* amount = line("REV_AMOUNT", 0);
  amount->setAlignment(Qt::AlignRight);
  form->addRow("Adjust Amount", amount);
  form->addRow("Number of Periods (0: to the end)", line("NUMMTH", 4));
  form->addRow("End Period", line("end_period", 6));
  form->addRow("Desc", line("REMARKS", 40));
  form->addRow("", recalculate_);
  recalculate_->setObjectName("CbRecalculate");

  new_->setObjectName("BtnNew");
  save_->setObjectName("BtnSave");
  delete_->setObjectName("BtnDelete");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new_);
  buttons->addWidget(save_);
  buttons->addWidget(delete_);
  buttons->addStretch();
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(new_, &QPushButton::clicked, this, &TFmRevTrans::BtnNewClick);
  connect(save_, &QPushButton::clicked, this, &TFmRevTrans::BtnSaveClick);
  connect(delete_, &QPushButton::clicked, this, &TFmRevTrans::BtnDeleteClick);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Picking another grid row copies that transaction into the boxes. load blocks this signal while
  // it rebuilds the grid.
  connect(grid_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { showRow(row); });
  resize(900, 520);

  // Without write rights the three buttons and the check box are disabled and every box is
  // read-only. The grid can still be browsed.
  const bool writable = transactions_.writable();
  for (QPushButton* b : {new_, save_, delete_}) b->setEnabled(writable);
  recalculate_->setEnabled(writable);
  for (auto& [field, box] : boxes_) box->setReadOnly(!writable);
  // No sub number is asked for, so the first transaction is shown, or a blank new one when there
  // are none.
  load();
}

// Uses find rather than operator[], so an unknown field gives nullptr and adds nothing to boxes_.
QLineEdit* TFmRevTrans::box(const std::string& field) const {
  auto it = boxes_.find(field);
  return it == boxes_.end() ? nullptr : it->second;
}

// When the list cannot be read, the error is shown and rows_ is left empty. The grid then empties
// and the form falls back to a new transaction. selectSub picks the row to show after a save; when
// no row matches, the first row is shown.
void TFmRevTrans::load(const std::string& selectSub) {
  try {
    rows_ = transactions_.list(key_);
  } catch (const std::exception& e) {
    rows_.clear();
    prompter_.message(e.what(), MessageKind::Error);
  }
  // Without the blocker, setRowCount and setItem would fire currentCellChanged and call showRow
  // while rows_ and the grid are still out of step. showRow is called once at the end instead.
  const QSignalBlocker block(grid_);
  grid_->setRowCount(static_cast<int>(rows_.size()));
  int select = rows_.empty() ? -1 : 0;
  for (int i = 0; i < grid_->rowCount(); ++i) {
    const db::Record& r = rows_[static_cast<size_t>(i)];
    // Example: rows with subs 1, 2 and 3 and selectSub "3" leave select at 2. When several rows
    // match, the last one wins.
    if (r.str("ASSET_NO_SUB") == selectSub) select = i;
    int c = 0;
    for (const auto& [field, heading] : kColumns) {
      // Each cell is formatted by the field's type in the record's table: Money as an amount cell,
      // Date in the session's date format, anything else as its display text.
      const db::FieldName f = db::FieldName::runtime(field);
      QTableWidgetItem* item;
      if (r.table().field(field)->type == db::FieldType::Money)
        item = cells::amount(r.money(f));
      else if (r.table().field(field)->type == db::FieldType::Date)
        item = cells::fixed(cells::dateText(r.date(f), session_.dateFormat()));
      else
        item = cells::fixed(qs(r.get(f).display()));
      grid_->setItem(i, c++, item);
    }
  }
  grid_->resizeColumnsToContents();
  // The row is selected while the grid's signals are still blocked, so showRow is called by hand.
  // A select of -1 makes showRow start a new transaction.
  if (select >= 0) grid_->selectRow(select);
  showRow(select);
}

void TFmRevTrans::showRow(int row) {
  // Row -1 comes from an empty grid or a cleared selection. Both fall back to a blank new
  // transaction.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    BtnNewClick();
    return;
  }
  const db::Record& r = rows_[static_cast<size_t>(row)];
  // Setting sub_ makes the next Save edit this transaction instead of adding one.
  sub_ = r.str("ASSET_NO_SUB");
  subBox_->setText(qs(sub_));
  boxes_["REV_DATE"]->setText(cells::dateText(r.date("REV_DATE"), session_.dateFormat()));
  boxes_["PERIOD"]->setText(qs(r.str("PERIOD")));
  boxes_["REV_AMOUNT"]->setText(qs(r.money("REV_AMOUNT").toString(2)));
  boxes_["NUMMTH"]->setText(QString::number(r.integer("NUMMTH")));
  boxes_["end_period"]->setText(qs(r.str("end_period")));
  boxes_["REMARKS"]->setText(qs(r.str("REMARKS")));
  // BtnNewClick disables Delete, so it is enabled again here, subject to write rights.
  delete_->setEnabled(transactions_.writable());
}

// An empty sub_ sends the next Save to add. The sub box only previews nextSub; the reload after
// the save picks the new row by the sub number the stored record carries.
void TFmRevTrans::BtnNewClick() {
  sub_.clear();
  grid_->clearSelection();
  subBox_->setText(qs(transactions_.nextSub(key_)));
  for (auto& [field, box] : boxes_) box->clear();
  // NUMMTH starts at 0, which the form's caption reads as spreading the amount to the end.
  boxes_["NUMMTH"]->setText("0");
  delete_->setEnabled(false);
  boxes_["REV_DATE"]->setFocus();
}

void TFmRevTrans::BtnSaveClick() {
  setup::Changes changes;
  const auto date = cells::parseDate(boxes_["REV_DATE"]->text(), session_.dateFormat());
  // A date that fails to parse stops the save before anything is sent, and focus goes back to the
  // date box.
  if (!date) {
    prompter_.message("'" + ss(boxes_["REV_DATE"]->text()) + "' is not a valid date.",
                      MessageKind::Error);
    boxes_["REV_DATE"]->setFocus();
    return;
  }
  // A zero date is stored as null, not as a zero date value.
  changes.emplace_back("REV_DATE", date->isZero() ? db::Value() : db::Value(*date));
  // The other fields go over as trimmed text, and RevaluationTransactions converts them. A blank
  // amount or period count becomes "0"; for example, an empty NUMMTH box is saved as "0".
  for (const char* f : {"PERIOD", "REV_AMOUNT", "NUMMTH", "end_period", "REMARKS"}) {
    std::string typed = text::trim(ss(boxes_[f]->text()));
    if (typed.empty() && (std::string_view(f) == "REV_AMOUNT" || std::string_view(f) == "NUMMTH"))
      typed = "0";
    changes.emplace_back(f, db::Value(typed));
  }
  // The wait cursor is restored on both paths before any message or reload, so an error box never
  // shows under a busy cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    const db::Record saved =
        sub_.empty() ? transactions_.add(key_, changes, recalculate_->isChecked())
                     : transactions_.edit(key_, sub_, changes, recalculate_->isChecked());
    QApplication::restoreOverrideCursor();
    // The saved record's sub number reselects the row just added or changed.
    load(saved.str("ASSET_NO_SUB"));
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFmRevTrans::BtnDeleteClick() {
  // A transaction that was never saved has nothing to remove.
  if (sub_.empty()) return;
  if (!prompter_.confirm(runs::texts::kDeleteTransactionQuestion, MessageKind::Warning)) return;
  try {
    transactions_.remove(key_, sub_, recalculate_->isChecked());
    // load with no sub number goes back to the first transaction.
    load();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

}  // namespace asset8::gui
