/*
 * Builds and drives the login dialog. It has an ID box, a password box, a period box with a
 * read-only cycle box beside it, and Login, Logout, Cancel and Change Password buttons. run()
 * fills the boxes from the session and blocks in exec(). BtnLoginClick packs the boxes into a
 * LoginRequest for security::login and accepts when the call returns. Cancel, shown only for a
 * period change, keeps the user and switches the session's period. An event filter on the period
 * box steps the period with the arrow and page keys and checks it when focus leaves.
 */
#include "gui/security/form_login2.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "gui/common/message_prompter.h"
#include "gui/security/form_password.h"
#include "security/passwords.h"

namespace asset8::gui {

TFormLogin2::TFormLogin2(app::Session& session, security::LoginOptions options, Prompter& prompter,
                         QWidget* parent)
    : QDialog(parent),
      session_(session),
      options_(std::move(options)),
      prompter_(prompter),
      id_(new QLineEdit("MASTER", this)),
      password_(new QLineEdit(this)),
      period_(new QLineEdit(this)),
      cycle_(new QLineEdit(qs(security::kCycle), this)),
      login_(new QPushButton("&Login", this)),
      logout_(new QPushButton("&Logout", this)),
      cancel_(new QPushButton("Cancel", this)),
      change_(new QPushButton("Change Password", this)) {
  setObjectName("TFormLogin2");
  setWindowTitle("Password ");
  // options_ is the dialog's own object, taken by value and moved in, so this sets the prompter
  // that security::login will receive through it.
  options_.prompter = &prompter_;
  id_->setObjectName("EditID");
  id_->setMaxLength(8);
  connect(id_, &QLineEdit::textEdited, this, [this](const QString& t) {
    // setText moves the cursor to the end, so the position is saved and restored; without this,
    // typing in the middle of the ID would jump to its end.
    const int pos = id_->cursorPosition();
    id_->setText(t.toUpper());
    id_->setCursorPosition(pos);
  });
  password_->setObjectName("EditPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(12);
  period_->setObjectName("EditPeriod");
  // Only up to six digits pass, and the empty string also passes, so the box can be cleared while
  // typing.
  period_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), this));
  period_->setMaxLength(6);
  // Sends the period box's key and focus events through eventFilter below.
  period_->installEventFilter(this);
  cycle_->setObjectName("EditCycle");
  cycle_->setReadOnly(true);
  cycle_->setMaximumWidth(40);
  login_->setObjectName("BtnLogin");
  logout_->setObjectName("BtnLogout");
  cancel_->setObjectName("BtnCancel");
  change_->setObjectName("BtnChangePassword");
  login_->setDefault(true);
  cancel_->setVisible(false);  // offered only when changing period

  auto* group = new QGroupBox("Log in entry", this);
  auto* form = new QFormLayout(group);
  form->addRow("ID", id_);
  form->addRow("Password", password_);
  auto* periodRow = new QHBoxLayout;
  periodRow->addWidget(period_);
  periodRow->addWidget(cycle_);
  form->addRow("Period", periodRow);

  auto* buttons = new QHBoxLayout;
  for (auto* b : {login_, logout_, cancel_, change_}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);

  // Enter moves to the next box; on the period box it logs in.
  connect(id_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
  connect(password_, &QLineEdit::returnPressed, period_, qOverload<>(&QWidget::setFocus));
  // Enter in the last box logs in straight away, the same as the Login button.
  connect(period_, &QLineEdit::returnPressed, this, &TFormLogin2::BtnLoginClick);
  connect(login_, &QPushButton::clicked, this, &TFormLogin2::BtnLoginClick);
  connect(logout_, &QPushButton::clicked, this, &TFormLogin2::BtnLogoutClick);
  connect(cancel_, &QPushButton::clicked, this, &TFormLogin2::BtnCancelClick);
  connect(change_, &QPushButton::clicked, this, &TFormLogin2::BtnChangePasswordClick);
}

bool TFormLogin2::run(bool changingPeriod) {
  // The user logged in before the dialog opened is kept; it goes into the request as previousUser
  // and is put back in the ID box on an "already logged in" error.
  previousUser_ = session_.userId();
  if (!previousUser_.empty()) id_->setText(qs(previousUser_));
  password_->clear();
  // An empty session period falls back to security::defaultLoginPeriod for options_.today.
  period_->setText(qs(session_.period().empty()
                          ? security::defaultLoginPeriod(session_.store(), options_.today)
                          : session_.period()));
  cancel_->setVisible(changingPeriod);
  password_->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // Cancel is hidden again after exec, back to the state the constructor set.
  cancel_->setVisible(false);
  return ok;
}

void TFormLogin2::BtnLoginClick() {
  security::LoginRequest request;
  // The ID is trimmed and upper-cased; the password and period are passed exactly as typed.
  request.id = ss(id_->text().trimmed().toUpper());
  request.password = ss(password_->text());
  request.period = ss(period_->text());
  request.previousUser = previousUser_;
  request.cycle = ss(cycle_->text());
  try {
    security::login(session_, request, options_);
    // On success the new ID becomes previousUser_, so a later run or error starts from it.
    previousUser_ = request.id;
    accept();
  } catch (const security::LoginAbandoned& e) {
    prompter_.message(e.what(), MessageKind::Error);
    reject();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    const std::string text = e.what();
    // Errors are told apart by comparing what() with the message constants, so these reactions
    // depend on the text staying identical.
    if (text == security::kAlreadyLoggedIn) id_->setText(qs(previousUser_));
    if (text == security::kLoginInvalidPassword) password_->setFocus();
  }
}

void TFormLogin2::BtnLogoutClick() {
  // Logout only rejects, so run returns false.
  reject();
}

void TFormLogin2::BtnCancelClick() {
  // Keeps the user; the period in the box becomes the working period.
  try {
    // A bad period throws here before the session is touched, and the dialog stays open.
    security::checkPeriod(ss(period_->text()));
    session_.changePeriod(ss(period_->text()), prompter_);
    accept();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFormLogin2::BtnChangePasswordClick() {
  const std::string id = ss(id_->text().trimmed().toUpper());
  // The working year is the first four characters of the period box; a shorter period passes
  // whatever is there.
  const std::string year = ss(period_->text().left(4));
  // MASTER needs no PASS record; any other ID must be found by its PRIMARY key before the change
  // dialog opens.
  if (id != app::kMasterUser && !session_.store().seek("PASS", "PRIMARY", {db::Value(id)})) {
    prompter_.message(security::kEnterCorrectUserid, MessageKind::Error);
    return;
  }
  TFormPassword dialog(session_.store(), id, year, options_.serviceUserEnabled, prompter_, this);
  dialog.exec();
}

bool TFormLogin2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == period_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_PageUp || key == Qt::Key_Up || key == Qt::Key_PageDown ||
        key == Qt::Key_Down) {
      // Up and PageUp step forward (+1), Down and PageDown step back (-1); returning true keeps
      // the line edit from also handling the key.
      const int direction = (key == Qt::Key_PageUp || key == Qt::Key_Up) ? 1 : -1;
      period_->setText(qs(security::stepPeriod(ss(period_->text()), direction)));
      return true;
    }
  }
  // A non-empty period is checked when focus leaves, but an error only shows a message: focus
  // still moves and the event goes on.
  if (watched == period_ && event->type() == QEvent::FocusOut) {
    try {
      if (!period_->text().isEmpty()) security::checkPeriod(ss(period_->text()));
    } catch (const std::exception& e) {
      prompter_.message(e.what(), MessageKind::Error);
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace asset8::gui
