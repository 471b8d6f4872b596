/*
 * Shows the company catalogue as an editable grid and turns grid edits and button presses into
 * catalogue calls. The form is in one of two states: Browsing, where an edited row posts at once
 * through updateCompany, and Inserting, where one new row sits at the bottom of the grid until
 * Save creates the company or Esc removes it. The filling_ flag is raised around programmatic
 * changes of grid items so the cellChanged handler ignores them. refresh rebuilds every row from
 * the catalogue, restores the selected code and returns to Browsing. OK hides the form while the
 * open handler runs the company session and shows it again afterwards.
 */
#include "gui/app/form_company.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/error.h"
#include "core/text.h"
#include "gui/common/message_prompter.h"

namespace asset8::gui {

namespace {
// Column indices of the grid, in the order of the header labels set in the constructor.
constexpr int kCode = 0;
constexpr int kName = 1;
constexpr int kTotal = 2;

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumWidth(90);
  return b;
}
}  // namespace

TFormCompany::TFormCompany(app::Catalogue& catalogue, Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      catalogue_(catalogue),
      prompter_(prompter),
      grid_(new QTableWidget(0, 3, this)),
      serverLabel_(new QLabel(this)),
      totalLabel_(new QLabel(this)),
      new_(button(this, "BtnNew", "&New")),
      save_(button(this, "BtnSave", "&Save")),
      delete_(button(this, "BtnDelete", "&Delete")),
      diagnostic_(button(this, "BtnDiagnostic", "Dia&gnostic")),
      ok_(button(this, "BtnOk", "&OK")),
      exit_(button(this, "BtnExit", "E&xit")) {
  setObjectName("TFormCompany");
  setWindowTitle("ASSET VER8 25/05/2010");

  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({"Code", "Company Name", "Total Asset"});
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  grid_->setColumnWidth(kCode, 110);
  grid_->setColumnWidth(kTotal, 110);
  grid_->installEventFilter(this);
  // cellChanged also fires for programmatic setItem and setText calls, which is why
  // gridItemChanged checks filling_.
  connect(grid_, &QTableWidget::cellChanged, this, &TFormCompany::gridItemChanged);
  connect(grid_, &QTableWidget::currentCellChanged, this, &TFormCompany::gridCurrentCellChanged);
  // A double click opens the company as OK does, but only while Browsing; during an insert it only
  // starts editing.
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
    if (state_ == State::Browsing) BtnOkClick();
  });

  serverLabel_->setObjectName("LabelServer");
  totalLabel_->setObjectName("LabelTotal");
  // Stays disabled until setDiagnosticHandler installs a handler and updateButtons runs.
  diagnostic_->setEnabled(false);  // until a data maintenance screen is given
  diagnostic_->setToolTip("Data maintenance");

  auto* buttons = new QVBoxLayout;
  for (auto* b : {new_, save_, delete_, diagnostic_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(exit_);

  auto* top = new QHBoxLayout;
  top->addWidget(grid_, 1);
  top->addLayout(buttons);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(serverLabel_);
  bottom->addStretch();
  bottom->addWidget(new QLabel("Total Asset", this));
  bottom->addWidget(totalLabel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  resize(640, 420);

  connect(new_, &QPushButton::clicked, this, &TFormCompany::BtnNewClick);
  connect(save_, &QPushButton::clicked, this, &TFormCompany::BtnSaveClick);
  connect(delete_, &QPushButton::clicked, this, &TFormCompany::BtnDeleteClick);
  connect(diagnostic_, &QPushButton::clicked, this, &TFormCompany::BtnDiagnosticClick);
  connect(ok_, &QPushButton::clicked, this, &TFormCompany::BtnOkClick);
  connect(exit_, &QPushButton::clicked, this, &TFormCompany::BtnExitClick);
  // The grid is filled at construction and again on every show, so changes made while the form was
  // hidden appear.
  refresh();
}

void TFormCompany::showEvent(QShowEvent* event) {
  setWindowTitle("ASSET VER8 25/05/2010");
  refresh();
  QWidget::showEvent(event);
}

void TFormCompany::fillRow(int row, const app::Catalogue::Company& c) {
  auto* code = new QTableWidgetItem(qs(c.code));
  // The code of an existing company is read-only; name and total cells stay editable, and their
  // edits are posted by gridItemChanged.
  code->setFlags(code->flags() & ~Qt::ItemIsEditable);
  grid_->setItem(row, kCode, code);
  grid_->setItem(row, kName, new QTableWidgetItem(qs(c.name)));
  auto* total = new QTableWidgetItem(QString::number(c.totalAssets));
  total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid_->setItem(row, kTotal, total);
}

void TFormCompany::refresh() {
  // The selected code is taken before the rows are replaced, because setRowCount and setItem can
  // move the current cell.
  const std::string keep = selectedCode();
  // Keeps the cellChanged signals raised by fillRow from being posted back to the catalogue as
  // edits.
  filling_ = true;
  const auto companies = catalogue_.list();
  grid_->setRowCount(static_cast<int>(companies.size()));
  for (size_t i = 0; i < companies.size(); ++i) fillRow(static_cast<int>(i), companies[i]);
  filling_ = false;
  // A rebuild drops any pending new row, so the state returns to Browsing.
  state_ = State::Browsing;

  const app::ServerType type = catalogue_.installation().serverType();
  // Remote and Internet servers are both shown as "Remote"; every other server type as "Local".
  const char* kind =
      (type == app::ServerType::Remote || type == app::ServerType::Internet) ? "Remote" : "Local";
  serverLabel_->setText(
      QString("%1 Server [ Version %2 ]").arg(kind, qs(catalogue_.store().engineVersion())));
  totalLabel_->setText(QString::number(catalogue_.totalAssets()));
  if (!keep.empty()) selectCode(keep);
  // When no code was kept or the kept code is gone, for example after a deletion, the first row is
  // selected; an empty grid has no current row.
  if (grid_->currentRow() < 0 && grid_->rowCount() > 0) grid_->setCurrentCell(0, kCode);
  updateButtons();
}

void TFormCompany::setDiagnosticHandler(DiagnosticHandler h) {
  diagnosticHandler_ = std::move(h);
  updateButtons();
}

void TFormCompany::BtnDiagnosticClick() {
  const std::string code = selectedCode();
  // Does nothing without a handler, without a selected row, or during an insert.
  if (!diagnosticHandler_ || code.empty() || state_ != State::Browsing) return;
  try {
    diagnosticHandler_(code);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  // The grid is rebuilt and the code reselected even when the handler threw, since the maintenance
  // screen may have changed the catalogue.
  refresh();
  selectCode(code);
}

void TFormCompany::updateButtons() {
  const bool inserting = state_ == State::Inserting;
  new_->setEnabled(!inserting);
  // Deletion is unavailable on a network share; BtnDeleteClick repeats the check.
  delete_->setEnabled(!inserting && !catalogue_.installation().onNetworkShare());
  save_->setEnabled(inserting);
  diagnostic_->setEnabled(!inserting && diagnosticHandler_ && grid_->rowCount() > 0);
  // OK stays enabled while inserting, where it first tries to save the new row.
  ok_->setEnabled(grid_->rowCount() > 0);
}

std::string TFormCompany::selectedCode() const {
  const int row = grid_->currentRow();
  if (row < 0 || !grid_->item(row, kCode)) return {};
  // The code is trimmed and upper-cased, so " ab " gives "AB"; an empty string means no row is
  // selected and callers treat it as such.
  return ss(grid_->item(row, kCode)->text().trimmed().toUpper());
}

void TFormCompany::selectCode(const std::string& code) {
  for (int r = 0; r < grid_->rowCount(); ++r) {
    // Compares the raw cell text exactly; when no row matches, the current cell is left as it is.
    if (grid_->item(r, kCode) && ss(grid_->item(r, kCode)->text()) == code) {
      grid_->setCurrentCell(r, kCode);
      return;
    }
  }
}

// Appends a blank row whose code and name are editable and whose total is fixed at "0"; a second
// New during an insert is ignored.
void TFormCompany::BtnNewClick() {
  if (state_ == State::Inserting) return;
  filling_ = true;
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  grid_->setItem(row, kCode, new QTableWidgetItem(QString()));
  grid_->setItem(row, kName, new QTableWidgetItem(QString()));
  auto* total = new QTableWidgetItem("0");
  total->setFlags(total->flags() & ~Qt::ItemIsEditable);
  total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid_->setItem(row, kTotal, total);
  filling_ = false;
  state_ = State::Inserting;
  savePressed_ = false;
  grid_->setFocus();
  // The state is already Inserting here, so gridCurrentCellChanged sees the move onto the new row
  // and lets it pass.
  grid_->setCurrentCell(row, kCode);
  updateButtons();
}

void TFormCompany::cancelInsert() {
  if (state_ != State::Inserting) return;
  filling_ = true;
  // The new row is always the last one, so removing the last row removes exactly it.
  grid_->removeRow(grid_->rowCount() - 1);
  filling_ = false;
  state_ = State::Browsing;
  updateButtons();
}

void TFormCompany::BtnSaveClick() {
  if (state_ != State::Inserting) return;
  savePressed_ = true;
  // The new row is the grid's last row, as BtnNewClick appended it.
  const int row = grid_->rowCount() - 1;
  const std::string typedCode = ss(grid_->item(row, kCode)->text());
  const std::string name = ss(grid_->item(row, kName)->text().trimmed());
  try {
    // normalizeCode may throw; the message is shown below and the row stays in place for
    // correction, since the state is unchanged.
    const std::string code = app::Catalogue::normalizeCode(typedCode);
    // A duplicate code is warned about and the whole new row is dropped, not left for editing.
    if (catalogue_.companyExists(code)) {
      prompter_.message("Company already exist", MessageKind::Warning);
      cancelInsert();
      return;
    }
    app::FinancialYearChoice year;
    if (periodSetup_) {
      auto chosen = periodSetup_();
      if (!chosen) return;  // still inserting: the user may try again or press Esc
      year = *chosen;
    }
    // The wait cursor is restored on both the success and the failure path, before any message is
    // shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string done;
    try {
      done = catalogue_.createCompany(code, name, year);
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    // Shows the text createCompany returns; only then does the form leave Inserting and rebuild
    // the grid.
    prompter_.message(done, MessageKind::Information);
    state_ = State::Browsing;
    refresh();
    selectCode(code);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFormCompany::BtnDeleteClick() {
  if (state_ != State::Browsing || catalogue_.installation().onNetworkShare()) return;
  const std::string code = selectedCode();
  if (code.empty()) return;
  try {
    // Without a master-password dialog installed, the callback answers false.
    catalogue_.deleteCompany(code, prompter_, [this](db::Store& store) {
      return masterPassword_ ? masterPassword_(store) : false;
    });
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  // Rebuilds the grid whether or not the deletion went through.
  refresh();
}

void TFormCompany::BtnOkClick() {
  // OK during an insert saves first; opening goes on only when Save left the insert state,
  // otherwise the form stays as it is.
  if (state_ == State::Inserting) {
    BtnSaveClick();
    if (state_ == State::Inserting) return;
  }
  const std::string code = selectedCode();
  if (code.empty()) return;
  // The form is hidden for the whole company session and shown again whether the open succeeded or
  // threw.
  hide();
  try {
    // The connection lives only until the end of this try block, so the handler must finish its
    // use of it before returning.
    app::CompanyConnection conn = catalogue_.openCompany(code);
    if (openHandler_) openHandler_(conn);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  show();
  refresh();
  selectCode(code);
}

void TFormCompany::BtnExitClick() {
  close();
}

void TFormCompany::gridItemChanged(int row, int column) {
  // While filling, every change is ignored; during an insert nothing is posted, and a typed code
  // is only upper-cased. filling_ is raised around setText because setText fires cellChanged
  // again.
  if (filling_ || state_ == State::Inserting) {
    if (state_ == State::Inserting && column == kCode) {
      // Codes are kept in upper case as they are typed.
      filling_ = true;
      auto* item = grid_->item(row, column);
      item->setText(item->text().toUpper());
      filling_ = false;
    }
    return;
  }
  // A posted edit of an existing row.
  const std::string code = ss(grid_->item(row, kCode)->text());
  const std::string name = ss(grid_->item(row, kName)->text().trimmed());
  bool ok = false;
  const qlonglong total = grid_->item(row, kTotal)->text().toLongLong(&ok);
  try {
    catalogue_.updateCompany(code, name, ok ? total : 0);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  // The footer total is read again even when the update failed, so it shows what the catalogue
  // holds.
  totalLabel_->setText(QString::number(catalogue_.totalAssets()));
}

void TFormCompany::gridCurrentCellChanged(int row, int, int previousRow, int) {
  if (filling_ || state_ != State::Inserting) return;
  const int newRow = grid_->rowCount() - 1;
  // Moving from the new row to another row is refused: the message is shown and the cursor sent
  // back, queued so it runs after Qt has finished the current cell change rather than inside it.
  if (previousRow == newRow && row != newRow) {
    // A new row is only ever posted by Save.
    prompter_.message("Please click save button to create company !", MessageKind::Error);
    QMetaObject::invokeMethod(
        this, [this, newRow] { grid_->setCurrentCell(newRow, kCode); }, Qt::QueuedConnection);
  }
}

bool TFormCompany::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        // Esc removes the new row during an insert and otherwise reloads the grid from the
        // catalogue; returning true keeps the key from the grid's own handling.
        if (state_ == State::Inserting) {
          cancelInsert();
          return true;
        }
        refresh();
        return true;
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        // Page keys are ignored during an insert so the new row stays current.
        if (state_ == State::Inserting) return true;
        const int step = key->key() == Qt::Key_PageUp ? -1 : 1;
        // Page keys move one row, not a page: on row 3 PageDown goes to row 4, and at the last row
        // the clamp keeps it there.
        const int row = std::clamp(grid_->currentRow() + step, 0, grid_->rowCount() - 1);
        if (row >= 0)
          grid_->setCurrentCell(row, grid_->currentColumn() < 0 ? 0 : grid_->currentColumn());
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace asset8::gui
