#pragma once

#include <QDialog>
#include <optional>

#include "app/session.h"
#include "core/prompter.h"
#include "register/asset_register.h"

class QLineEdit;

namespace asset8::gui {

// TForm3 "Edit Asset No": gives the register's live asset a new number; its rows follow.
// "&Ok" asks, renames and closes; the same number (blanks aside) leaves it open.
class TForm3 final : public QDialog {
  Q_OBJECT
 public:
  TForm3(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
         QWidget* parent = nullptr);

  // The asset's key after a change, nullopt while it has not been renamed.
  const std::optional<reg::AssetKey>& renamed() const { return renamed_; }

 public slots:
  void BtnOkClick();

 private:
  reg::AssetRegister register_;
  reg::AssetKey key_;
  Prompter& prompter_;
  QLineEdit* newNo_;
  std::optional<reg::AssetKey> renamed_;
};

}  // namespace asset8::gui
