/*
 * Shows and edits how one asset's depreciation is split over cost centres for a period.
 * transactions::CostAllocation holds the selected asset, the period and the split, and every
 * change, save, allocation and close goes through it. The navigator picks an asset from the
 * register list, and moveTo selects that asset in allocation_. loadGrid then rebuilds the grid
 * from allocation_->grid(), ending with a pick-list row for a new cost centre when the split can
 * be changed. Percent edits, new cost centres, deletions and period moves are passed straight to
 * allocation_, and refreshButtons reads the save and allocate states back from it. loading_ keeps
 * cellChanged quiet while the grid is rebuilt.
 */
#include "gui/register/form_cost_allocate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "gui/register/asset_navigator.h"
#include "gui/register/cells.h"
#include "setup/common.h"

namespace asset8::gui {

// An empty key matches no asset, so this opens on the first listed asset.
TFormCostAllocate::TFormCostAllocate(app::Session& session, Prompter& prompter, QWidget* parent)
    : TFormCostAllocate(session, reg::AssetKey{}, prompter, parent) {}

TFormCostAllocate::TFormCostAllocate(app::Session& session, const reg::AssetKey& key,
                                     Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      allocation_(std::make_unique<transactions::CostAllocation>(session, prompter)),
      navigator_(new AssetNavigator("Asset Name", this)),
      period_(new QLineEdit(this)),
      grid_(new QTableWidget(0, 3, this)),
      save_(new QPushButton("&Save", this)),
      allocate_(new QPushButton("&Allocate", this)),
      preview_(new QPushButton("Preview", this)) {
  setObjectName("TFormCostAllocate");
  setWindowTitle(qs(transactions::kCostAllocationCaption));
  period_->setObjectName("EdPeriod");
  // The validator lets through only up to six digits as they are typed, an empty box included;
  // allocation_->setPeriod judges the value when the box is left.
  period_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), period_));
  period_->setMaxLength(6);
  period_->setMaximumWidth(90);
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({"Cost Center", "Description", "Percent"});
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  save_->setObjectName("BtnSave");
  allocate_->setObjectName("BtnAllocate");
  preview_->setObjectName("BtnPreview");
  preview_->setEnabled(false);

  auto* periodRow = new QHBoxLayout;
  periodRow->addWidget(new QLabel("Period : ", this));
  periodRow->addWidget(period_);
  auto* up = new QToolButton(this);
  up->setObjectName("SpinUp");
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(this);
  down->setObjectName("SpinDown");
  down->setArrowType(Qt::DownArrow);
  periodRow->addWidget(up);
  periodRow->addWidget(down);
  periodRow->addStretch();

  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* hint = new QLabel(qs(transactions::kGridHint), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(hint);
  buttons->addStretch();
  for (QPushButton* b : {preview_, save_, allocate_, close}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(navigator_);
  layout->addLayout(periodRow);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  resize(640, 420);

  connect(save_, &QPushButton::clicked, this, &TFormCostAllocate::BtnSaveClick);
  connect(allocate_, &QPushButton::clicked, this, &TFormCostAllocate::BtnAllocateClick);
  connect(close, &QPushButton::clicked, this, &TFormCostAllocate::reject);
  connect(period_, &QLineEdit::editingFinished, this, &TFormCostAllocate::periodExit);
  connect(up, &QToolButton::clicked, this, [this] { stepPeriod(1); });
  connect(down, &QToolButton::clicked, this, [this] { stepPeriod(-1); });
  connect(navigator_, &AssetNavigator::chosen, this, &TFormCostAllocate::moveTo);
  connect(grid_, &QTableWidget::cellChanged, this, &TFormCostAllocate::cellChanged);

  // Cost centre codes come from CODE records whose CATEGORY is "COS". They give the Description
  // column and the new row's pick list.
  session_.store().each(db::Read("CODE", {db::eq("CATEGORY", "COS")}, {"CODE"}),
                        [this](const db::Record& r) {
                          costCentres_.emplace_back(r.str("CODE"), r.str("DESC"));
                          return true;
                        });
  // A view-only user sees the split and nothing to change it with.
  if (session_.viewOnly()) {
    save_->hide();
    allocate_->hide();
  }
  period_->setText(qs(allocation_->period()));
  // A failed register list is told and leaves assets_ empty, so moveTo(-1) below only refreshes
  // the buttons.
  try {
    reg::AssetRegister reg(session_, prompter_);
    assets_ = reg.list();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  std::vector<std::pair<QString, QString>> texts;
  for (const auto& a : assets_)
    texts.emplace_back(qs(a.key.assetNo + "  " + a.name), qs(a.name + "  " + a.key.assetNo));
  navigator_->setAssets(texts);
  // The start is the asset whose key matches, or else the first. For example, a key equal to the
  // third listed asset gives 2, and no assets gives -1.
  int at = assets_.empty() ? -1 : 0;
  for (size_t i = 0; i < assets_.size(); ++i)
    if (!key.assetNo.empty() && assets_[i].key == key) at = static_cast<int>(i);
  moveTo(at);
}

TFormCostAllocate::~TFormCostAllocate() = default;

QComboBox* TFormCostAllocate::assetBox() const {
  return navigator_->numberBox();
}

// Null when the grid is empty, or when the last row has no pick list because the split is
// read-only.
QComboBox* TFormCostAllocate::newCostCentre() const {
  const int last = grid_->rowCount() - 1;
  return last < 0 ? nullptr : qobject_cast<QComboBox*>(grid_->cellWidget(last, CostCenter));
}

// An index outside the list only refreshes the buttons and keeps the current asset. A failed
// select is told, and the grid is still rebuilt from whatever allocation_ now holds.
void TFormCostAllocate::moveTo(int index) {
  if (index < 0 || index >= static_cast<int>(assets_.size())) {
    refreshButtons();
    return;
  }
  current_ = index;
  try {
    allocation_->select(assets_[static_cast<size_t>(index)].key);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  navigator_->showRow(index);
  loadGrid();
}

void TFormCostAllocate::loadGrid() {
  loading_ = true;
  const bool readOnly = allocation_->readOnly();
  grid_->setRowCount(0);
  // Unknown codes get an empty description; the search is a linear pass over costCentres_.
  auto description = [this](const std::string& code) {
    for (const auto& [c, d] : costCentres_)
      if (c == code) return qs(d);
    return QString();
  };
  // With no asset selected the grid is left empty and no pick-list row is added.
  const reg::SplitList split = allocation_->asset() ? allocation_->grid() : reg::SplitList{};
  for (const reg::SplitEntry& e : split) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, CostCenter, cells::fixed(qs(e.costCentre)));
    grid_->setItem(row, Description, cells::fixed(description(e.costCentre)));
    grid_->setItem(row, Percent, cells::amount(Money::fromDouble(e.percent), !readOnly));
  }
  if (!readOnly && allocation_->asset()) {
    // The last line takes a new cost centre.
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* pick = new QComboBox;
    pick->addItem("", "");
    for (const auto& [code, desc] : costCentres_) pick->addItem(qs(code + "  " + desc), qs(code));
    grid_->setCellWidget(row, CostCenter, pick);
    grid_->setItem(row, Description, cells::fixed({}));
    grid_->setItem(row, Percent, cells::amount(Money(), true));
    // A pick from the list goes through cellChanged like a typed cell, since a cell widget raises
    // no cellChanged of its own.
    connect(pick, &QComboBox::activated, this, [this, row] { cellChanged(row, CostCenter); });
  }
  grid_->resizeColumnsToContents();
  loading_ = false;
  refreshButtons();
}

// A row is new when it holds the pick list. The percent is checked first for every change, so a
// bad percent also blocks adding a picked cost centre.
void TFormCostAllocate::cellChanged(int row, int column) {
  if (loading_) return;
  const bool newRow = grid_->cellWidget(row, CostCenter) != nullptr;
  const auto percent = Money::parse(text::trim(ss(grid_->item(row, Percent)->text())));
  if (!percent) {
    prompter_.message(
        "'" + ss(grid_->item(row, Percent)->text()) + "' is not a valid floating point value.",
        MessageKind::Error);
    return;
  }
  try {
    if (newRow) {
      const std::string code = ss(newCostCentre()->currentData().toString());
      // The row is taken once it names a cost centre.
      if (code.empty()) return;
      allocation_->addRow(code, percent->toDouble());
    } else if (column == Percent) {
      allocation_->setPercent(ss(grid_->item(row, CostCenter)->text()), percent->toDouble());
    }
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    // A refused change on a stored row rebuilds the grid to show the split as allocation_ still
    // holds it; a new row keeps what was typed.
    if (!newRow) loadGrid();
    return;
  }
  if (newRow) {
    loadGrid();
    // After the rebuild the cursor goes to the Percent cell of the second-to-last row, just above
    // the fresh pick-list row.
    grid_->setCurrentCell(grid_->rowCount() - 2, Percent);
  }
  refreshButtons();
}

void TFormCostAllocate::refreshButtons() {
  // Save and allocate stay disabled on a read-only split, whatever allocation_ reports.
  const bool writable = !allocation_->readOnly();
  save_->setEnabled(writable && allocation_->saveEnabled());
  allocate_->setEnabled(writable && allocation_->allocateEnabled());
}

// An unchanged period does nothing. A refused one is told and the box is reset to allocation_'s
// period, with the grid left as it was.
void TFormCostAllocate::periodExit() {
  const std::string typed = text::trim(ss(period_->text()));
  if (typed == allocation_->period()) return;
  try {
    allocation_->setPeriod(typed);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    period_->setText(qs(allocation_->period()));
    return;
  }
  loadGrid();
}

// With no assets there is nothing to step. Even after a refused step, the box and the grid are
// refreshed from allocation_.
void TFormCostAllocate::stepPeriod(int direction) {
  if (assets_.empty()) return;
  try {
    allocation_->stepPeriod(direction);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  period_->setText(qs(allocation_->period()));
  loadGrid();
}

// The buttons are refreshed after a failed save as well.
void TFormCostAllocate::BtnSaveClick() {
  try {
    allocation_->save();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  refreshButtons();
}

// The buttons are refreshed after a failed allocation as well.
void TFormCostAllocate::BtnAllocateClick() {
  try {
    allocation_->allocate();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  refreshButtons();
}

// The pick-list row cannot be deleted. The grid is rebuilt only when removeRow reports true.
void TFormCostAllocate::deleteCurrent() {
  const int row = grid_->currentRow();
  if (row < 0 || allocation_->readOnly() || grid_->cellWidget(row, CostCenter)) return;
  try {
    if (allocation_->removeRow(ss(grid_->item(row, CostCenter)->text()))) loadGrid();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  refreshButtons();
}

void TFormCostAllocate::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4) {
    deleteCurrent();
    return;
  }
  QDialog::keyPressEvent(event);
}

// A failure to close is told, but the dialog closes anyway.
void TFormCostAllocate::reject() {
  try {
    allocation_->close();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  QDialog::reject();
}

}  // namespace asset8::gui
