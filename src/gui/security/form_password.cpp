/*
 * Lets a user change a password from the login screen through three masked boxes: old, new and
 * confirmation, each capped at kMaxPasswordLength. OK hands all three, with the user ID, working
 * year and service-user flag, to security::changePasswordFromLogin, which does the checks. If it
 * succeeds, the returned text is shown and the dialog accepts; if it throws, the message is shown
 * and the dialog rejects. The confirmation box also warns early when it differs from the new
 * password.
 */
#include "gui/security/form_password.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/message_prompter.h"
#include "security/passwords.h"

namespace asset8::gui {

TFormPassword::TFormPassword(db::Store& store, std::string userId, std::string workingYear,
                             bool serviceUserEnabled, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      store_(store),
      userId_(std::move(userId)),
      workingYear_(std::move(workingYear)),
      serviceUserEnabled_(serviceUserEnabled),
      prompter_(prompter),
      old_(new QLineEdit(this)),
      new_(new QLineEdit(this)),
      confirm_(new QLineEdit(this)) {
  setObjectName("TFormPassword");
  setWindowTitle(qs(security::kPasswordCaption));
  // The names follow the loop order below: old, new, confirm.
  const char* names[] = {"EditOld", "EditNew", "EditConfirm"};
  int i = 0;
  for (QLineEdit* e : {old_, new_, confirm_}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(static_cast<int>(security::kMaxPasswordLength));
    e->setObjectName(names[i++]);
  }
  auto* form = new QFormLayout;
  form->addRow("Old Password", old_);
  form->addRow("New Password", new_);
  form->addRow("Confirm Password", confirm_);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("BtnOk");
  ok->setDefault(true);
  auto* close = buttons->addButton("&Close", QDialogButtonBox::RejectRole);
  close->setObjectName("BtnClose");
  connect(ok, &QPushButton::clicked, this, &TFormPassword::BtnOkClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Enter moves on to the next box, as everywhere in the program.
  connect(old_, &QLineEdit::returnPressed, new_, qOverload<>(&QWidget::setFocus));
  connect(new_, &QLineEdit::returnPressed, confirm_, qOverload<>(&QWidget::setFocus));
  // editingFinished fires on Enter or when focus leaves. An empty confirmation is not checked, and
  // a mismatch only warns; OK is still allowed.
  connect(confirm_, &QLineEdit::editingFinished, this, [this] {
    if (!confirm_->text().isEmpty() && confirm_->text() != new_->text())
      prompter_.message(security::kPasswordMismatch, MessageKind::Error);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(340);
}

void TFormPassword::BtnOkClick() {
  try {
    const std::string done = security::changePasswordFromLogin(
        store_, userId_, ss(old_->text()), ss(new_->text()), ss(confirm_->text()), workingYear_,
        serviceUserEnabled_, prompter_);
    // The text returned by the change is shown as information.
    prompter_.message(done, MessageKind::Information);
    accept();
  } catch (const std::exception& e) {
    // A wrong old password or a mismatch changes nothing and the dialog closes.
    prompter_.message(e.what(), MessageKind::Error);
    reject();
  }
}

}  // namespace asset8::gui
