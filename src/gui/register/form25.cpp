/*
 * Shows the manual periods of one asset, read with runs::manualPeriods, one grid row per entry of
 * periods_ in the same order. Recalculate reads the check and the new amount of each row back into
 * a copy of periods_, stops at the first amount that does not parse, and hands the whole copy to
 * runs::setManualPeriods before accepting. A view-only session gets fixed new amounts, check boxes
 * that cannot be toggled and a disabled Recalculate.
 */
#include "gui/register/form25.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "periods/calendar.h"

namespace asset8::gui {

namespace {
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
}  // namespace

TForm25::TForm25(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
                 QWidget* parent)
    : QDialog(parent),
      session_(session),
      register_(session, prompter),
      key_(key),
      prompter_(prompter),
      grid_(new QTableWidget(0, 5, this)),
      recalculate_(new QPushButton("Recalculate", this)) {
  setObjectName("TForm25");
  setWindowTitle("Depreciation Adjustment");
  grid_->setObjectName("DBGrid1");
  grid_->setHorizontalHeaderLabels({"Prd", "Month", "Amount", "Adjusted?", "New Amount"});
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  recalculate_->setObjectName("BtnRecalculate");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(recalculate_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  connect(recalculate_, &QPushButton::clicked, this, &TForm25::BtnRecalculateClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  resize(600, 480);
  load();
}

void TForm25::load() {
  try {
    // On failure the error is shown and periods_ is left as it was, empty on this first load, so
    // the grid has no rows and Recalculate stays off.
    periods_ = runs::manualPeriods(register_, key_);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  const bool readOnly = session_.viewOnly();
  recalculate_->setEnabled(!readOnly && !periods_.empty());
  grid_->setRowCount(static_cast<int>(periods_.size()));
  for (int i = 0; i < grid_->rowCount(); ++i) {
    const runs::ManualPeriod& p = periods_[static_cast<size_t>(i)];
    auto fixed = [](const QString& text) {
      auto* item = new QTableWidgetItem(text);
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      return item;
    };
    // Prd shows the two characters after the first four of the period code: a PERIOD of ABCD07
    // shows 07.
    grid_->setItem(i, Prd, fixed(qs(p.PERIOD.substr(4, 2))));
    QString month;
    try {
      const Date d = periods::calendarDateOfPeriod(session_.store(), p.PERIOD, true);
      // The calendar date's month, 1 to 12, picks the name: month 3 of year Y shows March Y.
      month = QString("%1 %2").arg(kMonths[d.month() - 1]).arg(d.year());
    } catch (const std::exception&) {
      // A period outside the calendar shows no month.
    }
    grid_->setItem(i, Month, fixed(month));
    auto* amount = fixed(qs(p.AMOUNT.toString(2)));
    amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setItem(i, Amount, amount);
    auto* flag = new QTableWidgetItem;
    // In view-only mode the check state is still shown but cannot be toggled.
    flag->setFlags(readOnly ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    flag->setCheckState(p.IS_ADJUSTED ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(i, Adjusted, flag);
    auto* newAmount = new QTableWidgetItem(qs(p.ADJUSTED_AMOUNT.toString(2)));
    newAmount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (readOnly) newAmount->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid_->setItem(i, NewAmount, newAmount);
  }
  grid_->resizeColumnsToContents();
}

void TForm25::BtnRecalculateClick() {
  // The edits go into a copy, so a rejected amount or a failed store leaves periods_ untouched.
  std::vector<runs::ManualPeriod> grid = periods_;
  for (int i = 0; i < grid_->rowCount(); ++i) {
    runs::ManualPeriod& p = grid[static_cast<size_t>(i)];
    p.IS_ADJUSTED = grid_->item(i, Adjusted)->checkState() == Qt::Checked;
    const std::string typed = text::trim(ss(grid_->item(i, NewAmount)->text()));
    // A blank amount counts as zero; anything else must parse as Money.
    const auto amount = typed.empty() ? std::optional<Money>(Money()) : Money::parse(typed);
    if (!amount) {
      prompter_.message("'" + typed + "' is not a valid floating point value.", MessageKind::Error);
      // Only the first bad amount is reported; its cell becomes current and nothing is stored.
      grid_->setCurrentCell(i, NewAmount);
      return;
    }
    // An unchecked row stores zero whatever was typed: 150.00 in a row without the check is saved
    // as 0.
    p.ADJUSTED_AMOUNT = p.IS_ADJUSTED ? *amount : Money();
  }
  try {
    runs::setManualPeriods(register_, key_, grid);
  } catch (const std::exception& e) {
    // A failed store keeps the dialog open with the grid as typed.
    prompter_.message(e.what(), MessageKind::Error);
    return;
  }
  accept();
}

}  // namespace asset8::gui
