#pragma once

#include <QDialog>

#include "app/session.h"
#include "core/prompter.h"
#include "register/asset_register.h"
#include "register/rows.h"

class QLineEdit;

namespace asset8::gui {

// TFmAccAdjustment "Adjustment": the opening adjustment of an asset's accumulated
// depreciation. Leaving "Adjusted Amount" stores it, recomputes the asset and closes.
class TFmAccAdjustment final : public QDialog {
  Q_OBJECT
 public:
  TFmAccAdjustment(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
                   QWidget* parent = nullptr);

  QLineEdit* computedBox() const { return computed_; }
  QLineEdit* amountBox() const { return amount_; }
  QLineEdit* adjustedBox() const { return adjusted_; }

 public slots:
  // Leaving the amount: stored when it changed, then the dialog closes.
  void AmountExit();

 protected:
  void reject() override;

 private:
  void display(const Money& computed, const Money& adjusted);

  reg::AssetRegister register_;
  reg::AssetKey key_;
  Prompter& prompter_;
  Money stored_;
  QLineEdit* computed_;
  QLineEdit* amount_;
  QLineEdit* adjusted_;
  bool leaving_ = false;
};

}  // namespace asset8::gui
