#pragma once

#include <QDialog>
#include <optional>

#include "app/session.h"
#include "core/prompter.h"
#include "security/users.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace asset8::gui {

// TFormPass "Password Setup": the users of the company, their flags and passwords, and
// their rights as a grid of the functions against Read, Write and Delete.
class TFormPass final : public QDialog {
  Q_OBJECT
 public:
  TFormPass(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

  QLineEdit* idBox() const { return id_; }
  QLineEdit* passwordBox() const { return password_; }
  QTableWidget* rightsGrid() const { return grid_; }
  // The row of the rights grid of a function (by MENU key); -1 when not offered.
  int rightsRow(const std::string& menu) const;
  // Columns of the rights grid.
  static constexpr int kRead = 1;
  static constexpr int kWrite = 2;
  static constexpr int kDelete = 3;

 public slots:
  void chooseUser();
  void BtnNewClick();
  void BtnSaveClick();
  void BtnDeleteClick();
  void BtnCancelClick();
  void BtnResetClick();

 protected:
  void done(int result) override;

 private:
  void showUser();
  void fillRights();
  void rightChanged(int row, int col);
  void setEditing(bool on);
  void clear();
  void fillUsers();
  void attempt(const std::function<void()>& action);

  app::Session& session_;
  Prompter& prompter_;
  security::UserMaintenance users_;
  QLineEdit* id_;
  QComboBox* lookup_;
  QLineEdit* name_;
  QLineEdit* password_;
  QComboBox* query_;
  QCheckBox* viewData_;
  QCheckBox* audit_;
  QCheckBox* hideWage_;
  QSpinBox* renew_;
  QLabel* effective_;
  QLabel* expires_;
  QComboBox* printer_;
  QTableWidget* grid_;
  std::vector<QWidget*> editors_;
  std::vector<std::string> menus_;
  bool filling_ = false;
};

}  // namespace asset8::gui
