/*
 * A dialog that shows the asset's current number, which cannot be edited, and takes a new one of
 * up to 15 characters. Ok hands it to register_.rename and accepts only when a new key comes back,
 * keeping that key in renamed_ for the caller.
 */
#include "gui/register/form3.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "gui/common/message_prompter.h"

namespace asset8::gui {

TForm3::TForm3(app::Session& session, const reg::AssetKey& key, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      register_(session, prompter),
      key_(key),
      prompter_(prompter),
      newNo_(new QLineEdit(this)) {
  setObjectName("TForm3");
  setWindowTitle("Edit Asset No");
  auto* current = new QLineEdit(qs(text::trim(key.assetNo)), this);
  current->setObjectName("EdCurrentNo");
  current->setReadOnly(true);
  newNo_->setObjectName("EdNewNo");
  newNo_->setMaxLength(15);
  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("BtnOk");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("BtnCancel");
  auto* fields = new QFormLayout;
  fields->addRow("Current Asset No", current);
  fields->addRow("New Asset No", newNo_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TForm3::BtnOkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm3::BtnOkClick() {
  std::optional<reg::AssetKey> key;
  try {
    // Whatever rename throws is shown and the cursor returns to the new number, so it can be
    // corrected without reopening the dialog.
    key = register_.rename(key_, ss(newNo_->text()));
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    newNo_->setFocus();
    return;
  }
  // The same number, or the question answered No: the dialog stays open.
  if (!key) return;
  // renamed_ is set only on this path, so a caller that sees it empty knows nothing changed.
  renamed_ = key;
  accept();
}

}  // namespace asset8::gui
