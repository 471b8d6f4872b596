#pragma once

#include <QDialog>
#include <string>

#include "core/prompter.h"
#include "db/store.h"

class QLineEdit;

namespace asset8::gui {

// TFormPassword in change mode: a user's password, or the master password when the ID
// is "MASTER".
class TFormPassword final : public QDialog {
  Q_OBJECT
 public:
  TFormPassword(db::Store& store, std::string userId, std::string workingYear,
                bool serviceUserEnabled, Prompter& prompter, QWidget* parent = nullptr);

  QLineEdit* oldBox() const { return old_; }
  QLineEdit* newBox() const { return new_; }
  QLineEdit* confirmBox() const { return confirm_; }

 public slots:
  void BtnOkClick();

 private:
  db::Store& store_;
  std::string userId_;
  std::string workingYear_;
  bool serviceUserEnabled_;
  Prompter& prompter_;
  QLineEdit* old_;
  QLineEdit* new_;
  QLineEdit* confirm_;
};

}  // namespace asset8::gui
