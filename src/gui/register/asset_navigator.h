#pragma once

#include <QWidget>
#include <vector>

class QComboBox;
class QPushButton;

namespace asset8::gui {

// The asset row of the dialogs that step through a list of assets: a look-up by number,
// one by name (sorted by name), and the first / previous / next / last buttons. It says
// which row of the list the user chose; the dialog decides whether to move there and
// shows where it is with show().
class AssetNavigator final : public QWidget {
  Q_OBJECT
 public:
  AssetNavigator(const QString& nameCaption, QWidget* parent);

  // The list, row by row: the text of each row in the number look-up and in the name
  // look-up.
  void setAssets(const std::vector<std::pair<QString, QString>>& numberAndNameTexts);
  // The row shown, without telling anyone.
  void showRow(int row);
  QComboBox* numberBox() const { return byNumber_; }

 signals:
  void chosen(int row);

 private:
  void choose(int row);

  QComboBox* byNumber_;
  QComboBox* byName_;
  std::vector<QPushButton*> buttons_;
  int count_ = 0;
  int current_ = -1;
  // The entry of each row in the name look-up, which is sorted by name.
  std::vector<int> nameEntryOfRow_;
};

}  // namespace asset8::gui
