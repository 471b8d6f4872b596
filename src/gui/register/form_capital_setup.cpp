/*
 * Edits the category allowance defaults in a grid, one row per record from defaults_.list(), with
 * keys_ kept in step with the grid rows and holding each row's stored category. An edit marks its
 * row pending in pending_, and that row is posted through defaults_.add or defaults_.edit when the
 * cursor moves to another row, another row is touched, a row is added, or the dialog is closed
 * with a yes to the save question. loading_ stops the marking while the grid is rebuilt. A refused
 * post keeps the row pending and puts the cursor back on it. Deleting a stored row goes through
 * defaults_.remove and then reloads the whole grid.
 */
#include "gui/register/form_capital_setup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "gui/register/cells.h"

namespace asset8::gui {

TFmCapitalSetup::TFmCapitalSetup(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      defaults_(session),
      grid_(new QTableWidget(0, 7, this)) {
  setObjectName("TFmCapitalSetup");
  setWindowTitle(qs(setup::kCapitalSetupCaption));
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({"Category", "Desc", "Method", "Factor",
                                    "Default Maximum\nAmount", "Initial Capital Allowance\nMethod",
                                    "Initial Allowance\nby percent"});
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  auto* footer = new QLabel(qs(setup::kCapitalSetupFooter), this);
  footer->setObjectName("LabelFooter");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(footer);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &TFmCapitalSetup::reject);
  // Only typed cells raise itemChanged; the combo boxes set as cell widgets report their picks
  // through the activated connection made in fillRow.
  connect(grid_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { markPending(item->row()); });
  // Moving within one row posts nothing. Leaving the pending row posts it, and when the post is
  // refused the cursor goes back to the old row with the grid's signals blocked, so the move back
  // does not run this handler again.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int col, int old, int) {
    if (loading_ || pending_ < 0 || row == old) return;
    if (!postPending()) {
      const QSignalBlocker block(grid_);
      grid_->setCurrentCell(old, col);
    }
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { addRow(); });
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QTableWidget::customContextMenuRequested, this, [this] { deleteCurrent(); });

  // The category codes are read once, in code order, from CODE records whose CATEGORY is "CAT";
  // they fill the category pick list of every row.
  session_.store().each(db::Read("CODE", {db::eq("CATEGORY", "CAT")}, {"CODE"}),
                        [this](const db::Record& r) {
                          categories_.emplace_back(r.str("CODE"), r.str("DESC"));
                          return true;
                        });
  resize(940, 420);
  load();
}

QComboBox* TFmCapitalSetup::combo(int row, Column column) const {
  return qobject_cast<QComboBox*>(grid_->cellWidget(row, column));
}

// A failed list is told and leaves the grid empty. Resetting pending_ after the rebuild drops any
// edit that was not posted.
void TFmCapitalSetup::load() {
  loading_ = true;
  std::vector<db::Record> rows;
  try {
    rows = defaults_.list();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  grid_->setRowCount(0);
  keys_.clear();
  for (const db::Record& r : rows) {
    grid_->insertRow(grid_->rowCount());
    keys_.push_back(r.str("CATEGORY_CODE"));
    fillRow(grid_->rowCount() - 1, &r);
  }
  pending_ = -1;
  grid_->resizeColumnsToContents();
  loading_ = false;
}

// A null record builds a blank row for a category not stored yet. The signal blocker keeps the
// setItem calls from reaching markPending through itemChanged.
void TFmCapitalSetup::fillRow(int row, const db::Record* r) {
  const bool readOnly = defaults_.readOnly();
  const QSignalBlocker block(grid_);
  auto choice = [this, row, readOnly](Column column,
                                      const std::vector<std::pair<std::string, std::string>>& items,
                                      const std::string& value) {
    auto* c = new QComboBox;
    for (const auto& [v, caption] : items) c->addItem(qs(caption), qs(v));
    // A value that is not among the items gives findData -1, so the box shows no choice; a new
    // row's empty category starts this way.
    c->setCurrentIndex(c->findData(qs(value)));
    c->setEnabled(!readOnly);
    // A pick marks the row pending and moves the cursor onto it. When the cursor was on another
    // row, that move fires the row-change handler, which posts the pending row at once.
    connect(c, &QComboBox::activated, this, [this, row] {
      markPending(row);
      grid_->setCurrentCell(row, grid_->currentColumn() < 0 ? 0 : grid_->currentColumn());
    });
    grid_->setCellWidget(row, column, c);
    return c;
  };
  std::vector<std::pair<std::string, std::string>> categoryItems;
  // Category entries show the code itself as their caption; the description goes into the Desc
  // column.
  for (const auto& [code, desc] : categories_) categoryItems.emplace_back(code, code);
  const std::string category = r ? r->str("CATEGORY_CODE") : std::string();
  QComboBox* cat = choice(Category, categoryItems, category);
  // The key of a stored row stays; a new row chooses its category.
  cat->setEnabled(!readOnly && !r);
  // Picking a category fills Desc from the "CAT" code description, or leaves it empty when there
  // is none.
  connect(cat, &QComboBox::activated, this, [this, row, cat] {
    grid_->item(row, Desc)->setText(
        qs(setup::codeDescription(session_.store(), "CAT", ss(cat->currentData().toString()))
               .value_or("")));
  });
  grid_->setItem(
      row, Desc,
      cells::fixed(qs(r ? setup::codeDescription(session_.store(), "CAT", category).value_or("")
                        : std::string())));
  std::vector<std::pair<std::string, std::string>> methods, initial;
  for (const auto& c : setup::allowanceFactorCodes())
    methods.emplace_back(std::string(c.value), std::string(c.caption));
  for (const auto& c : setup::allowanceMethods())
    initial.emplace_back(std::string(c.value), std::string(c.caption));
  // A new row starts with "L" for both the method and the initial allowance method.
  choice(Method, methods, r ? r->str("CA_LIFERATE") : "L");
  choice(InitialMethod, initial, r ? r->str("INIT_CAP_ALLW_METHOD") : "L");
  // The amount cells stay editable unless the defaults are read-only; a new row starts from a
  // default Money value.
  auto amount = [&](Column column, const char* field) {
    QTableWidgetItem* item =
        cells::amount(r ? r->money(db::FieldName::runtime(field)) : Money(), !readOnly);
    grid_->setItem(row, column, item);
  };
  amount(Factor, "CA_ALLW_FACTOR");
  amount(MaxAmount, "DEF_MAX_AMT");
  amount(InitialPercent, "INIT_CAPITAL_PERCENT");
}

// Touching another row while one is pending posts the pending one first. If that is refused, the
// touched row is not marked, and its edit stays in the grid unposted.
void TFmCapitalSetup::markPending(int row) {
  if (loading_ || defaults_.readOnly()) return;
  if (pending_ >= 0 && pending_ != row && !postPending()) return;
  pending_ = row;
}

// A pending row must post before a row is added. The new row's empty key is what makes postPending
// add it rather than edit it.
void TFmCapitalSetup::addRow() {
  if (defaults_.readOnly()) return;
  if (pending_ >= 0 && !postPending()) return;
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  keys_.emplace_back();
  fillRow(row, nullptr);
  pending_ = row;
  grid_->setCurrentCell(row, Category);
}

// The typed cells go over as trimmed text, so defaults_ parses and checks them. A refusal is told,
// returns false and leaves the row pending.
bool TFmCapitalSetup::postPending() {
  if (pending_ < 0) return true;
  const int row = pending_;
  setup::Changes changes;
  auto value = [this, row](Column c) { return ss(combo(row, c)->currentData().toString()); };
  auto typed = [this, row](Column c) { return text::trim(ss(grid_->item(row, c)->text())); };
  const std::string category = value(Category);
  changes.emplace_back("CA_LIFERATE", db::Value(value(Method)));
  changes.emplace_back("INIT_CAP_ALLW_METHOD", db::Value(value(InitialMethod)));
  changes.emplace_back("CA_ALLW_FACTOR", db::Value(typed(Factor)));
  changes.emplace_back("DEF_MAX_AMT", db::Value(typed(MaxAmount)));
  changes.emplace_back("INIT_CAPITAL_PERCENT", db::Value(typed(InitialPercent)));
  // An empty key means the row was never stored, so only then is CATEGORY_CODE sent. A stored row
  // is edited by its key, and its category box is disabled.
  const std::string key = keys_[static_cast<size_t>(row)];
  try {
    if (key.empty()) {
      changes.emplace_back("CATEGORY_CODE", db::Value(category));
      defaults_.add(changes);
    } else {
      defaults_.edit(key, changes);
    }
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return false;
  }
  pending_ = -1;
  // After a first post the row's key becomes its category, so its later posts edit the stored
  // record.
  if (key.empty()) keys_[static_cast<size_t>(row)] = category;
  return true;
}

// A stored row goes only when defaults_.remove returns true. The reload that follows rebuilds
// every row, and resetting pending_ drops an unposted edit on any other row.
void TFmCapitalSetup::deleteCurrent() {
  const int row = grid_->currentRow();
  if (row < 0 || defaults_.readOnly()) return;
  const std::string key = keys_[static_cast<size_t>(row)];
  if (key.empty()) {
    // A row never posted goes without a question.
    grid_->removeRow(row);
    keys_.erase(keys_.begin() + row);
    pending_ = -1;
    return;
  }
  try {
    if (!defaults_.remove(key, prompter_)) return;
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return;
  }
  pending_ = -1;
  load();
}

void TFmCapitalSetup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4) {
    deleteCurrent();
    return;
  }
  if (event->key() == Qt::Key_Insert) {
    addRow();
    return;
  }
  QDialog::keyPressEvent(event);
}

// With a row pending, yes posts it and no drops it; with nothing pending the dialog closes without
// asking.
void TFmCapitalSetup::reject() {
  if (pending_ >= 0) {
    if (prompter_.confirm(setup::kSaveRecordQuestion, MessageKind::Information)) {
      if (!postPending()) return;  // refused: the screen stays open on the row
    } else {
      pending_ = -1;
    }
  }
  QDialog::reject();
}

}  // namespace asset8::gui
