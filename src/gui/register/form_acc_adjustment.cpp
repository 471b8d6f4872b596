/*
 * Shows and edits the opening adjustment of one asset's accumulated depreciation. The constructor
 * reads the computed figure and the stored adjustment through runs::openingAdjustment, keeps the
 * adjustment in stored_ and shows both with their sum. AmountExit runs when the amount box is left
 * or Close is clicked: it parses the typed amount, writes it through runs::setOpeningAdjustment
 * only when it differs from stored_, redisplays and accepts. The leaving_ flag makes any later
 * AmountExit do nothing once the dialog is closing, whether by accept or by Esc.
 */
#include "gui/register/form_acc_adjustment.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "runs/revaluation.h"
#include "runs/texts.h"

namespace asset8::gui {

TFmAccAdjustment::TFmAccAdjustment(app::Session& session, const reg::AssetKey& key,
                                   Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      register_(session, prompter),
      key_(key),
      prompter_(prompter),
      computed_(new QLineEdit(this)),
      amount_(new QLineEdit(this)),
      adjusted_(new QLineEdit(this)) {
  setObjectName("TFmAccAdjustment");
  setWindowTitle("Adjustment");
  computed_->setObjectName("EdComputed");
  amount_->setObjectName("EdAdjusted");
  adjusted_->setObjectName("EdAdjustedAccDepr");
  for (QLineEdit* e : {computed_, amount_, adjusted_}) e->setAlignment(Qt::AlignRight);
  computed_->setReadOnly(true);
  adjusted_->setReadOnly(true);
  amount_->setText("0.0000");

  auto* form = new QFormLayout;
  form->addRow(qs(runs::texts::kComputedAccDepr), computed_);
  form->addRow(qs(runs::texts::kAdjustedAmount), amount_);
  form->addRow(qs(runs::texts::kAdjustedAccDepr), adjusted_);
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // Leaving the box and clicking Close take the same path, so either way of leaving stores a
  // changed amount.
  connect(amount_, &QLineEdit::editingFinished, this, &TFmAccAdjustment::AmountExit);
  connect(close, &QPushButton::clicked, this, &TFmAccAdjustment::AmountExit);

  try {
    const runs::OpeningAdjustment a = runs::openingAdjustment(register_, key_);
    stored_ = a.adjusted;
    display(a.computed, a.adjusted);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  // In a view-only session the amount cannot be typed, so AmountExit only finds the stored value
  // again and closes.
  amount_->setReadOnly(session.viewOnly());
}

// The third box is the sum of the other two: computed 1200.00 with an adjustment of -200.00 shows
// 1000.00.
void TFmAccAdjustment::display(const Money& computed, const Money& adjusted) {
  computed_->setText(qs(computed.toString(2)));
  amount_->setText(qs(adjusted.toString(2)));
  adjusted_->setText(qs((computed + adjusted).toString(2)));
}

void TFmAccAdjustment::AmountExit() {
  // Closing takes the focus out of the amount box, which fires editingFinished again; once
  // leaving_ is set that second call does nothing.
  if (leaving_) return;
  const std::string typed = text::trim(ss(amount_->text()));
  const auto amount = Money::parse(typed);
  // Unparsable text stores nothing and keeps the dialog open with the focus back in the box.
  if (!amount) {
    prompter_.message("'" + typed + "' is not a valid floating point value.", MessageKind::Error);
    amount_->setFocus();
    return;
  }
  if (*amount != stored_) {
    try {
      // stored_ takes the adjustment the run returns rather than the typed value, so the next
      // comparison is against what was really stored.
      const runs::OpeningAdjustment a = runs::setOpeningAdjustment(register_, key_, *amount);
      stored_ = a.adjusted;
      display(a.computed, a.adjusted);
    } catch (const std::exception& e) {
      prompter_.message(e.what(), MessageKind::Error);
      amount_->setFocus();
      return;
    }
  }
  leaving_ = true;
  accept();
}

void TFmAccAdjustment::reject() {
  // Esc leaves without storing; the focus leaving the box on the way out stores nothing.
  leaving_ = true;
  QDialog::reject();
}

}  // namespace asset8::gui
