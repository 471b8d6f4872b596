#pragma once

#include <QDialog>
#include <string>

#include "app/session.h"
#include "core/prompter.h"
#include "security/login.h"

class QLineEdit;
class QPushButton;

namespace asset8::gui {

// TFormLogin2, the login dialog: who enters the company and in which working period.
class TFormLogin2 final : public QDialog {
  Q_OBJECT
 public:
  TFormLogin2(app::Session& session, security::LoginOptions options, Prompter& prompter,
              QWidget* parent = nullptr);

  // Shows the dialog. From Change Period/Exit the Cancel button is offered, which keeps
  // the user and takes the period in the box. True on success.
  bool run(bool changingPeriod);

  QLineEdit* idBox() const { return id_; }
  QLineEdit* passwordBox() const { return password_; }
  QLineEdit* periodBox() const { return period_; }
  QPushButton* cancelButton() const { return cancel_; }

 public slots:
  void BtnLoginClick();
  void BtnLogoutClick();
  void BtnCancelClick();
  void BtnChangePasswordClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  app::Session& session_;
  security::LoginOptions options_;
  Prompter& prompter_;
  QLineEdit* id_;
  QLineEdit* password_;
  QLineEdit* period_;
  QLineEdit* cycle_;
  QPushButton* login_;
  QPushButton* logout_;
  QPushButton* cancel_;
  QPushButton* change_;
  std::string previousUser_;
};

}  // namespace asset8::gui
