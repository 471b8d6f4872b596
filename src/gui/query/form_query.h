#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "query/queries.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace asset8::app {
class Session;
}

namespace asset8::gui {

inline constexpr const char* kWhatToDoWithQuery = "What to do with this query ?";
inline constexpr const char* kUseQuery = "Use Query";
inline constexpr const char* kQueryUnchanged = "Current Query remain unchanged.";
inline constexpr const char* kDeleteLineQuestion = "Are you sure to this Line ?";

// TFormQuery, the query generator: a saved query's lines edited, previewed and put in force,
// or (preset mode) the preset query of one user.
class TFormQuery final : public QDialog {
  Q_OBJECT
 public:
  // Saved queries, from the control centre.
  TFormQuery(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);
  // The preset query of `userId`, from user maintenance.
  TFormQuery(app::Session& session, const std::string& userId, Prompter& prompter,
             QWidget* parent = nullptr);

  QComboBox* codeBox() const { return code_; }
  QLineEdit* descriptionBox() const { return description_; }
  QTableWidget* lineGrid() const { return lines_; }
  QTableWidget* fieldGrid() const { return fields_; }
  QTableWidget* previewGrid() const { return preview_; }
  QLabel* previewCount() const { return count_; }
  QPushButton* newButton() const { return new_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* previewButton() const { return previewBtn_; }
  QPushButton* closeButton() const { return close_; }

  // The lines as the grid shows them.
  std::vector<query::QueryLine> gridLines() const;
  // Appends an empty line to the grid.
  void appendLine();
  // The field of the picker's cell put into the current line (a new line when none).
  void pickField(int row, int column);
  // F4 on the current line: asks, then removes it.
  void deleteCurrentLine();
  // Shows a stored query (normal mode), "Invalid Query Code" for an unknown one.
  void chooseCode(const QString& code);

 public slots:
  void newClick();
  void saveClick();
  void deleteClick();
  void cancelClick();
  void previewClick();
  void closeClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void loadCodes();
  void show(const std::string& code);
  void clear();
  void setLine(int row, const query::QueryLine& line);
  std::string shownCode() const;

  app::Session& session_;
  Prompter& prompter_;
  bool preset_ = false;
  std::string userId_;
  bool creating_ = false;
  query::QueryBookStore book_;
  QComboBox* code_;
  QLineEdit* description_;
  QTableWidget* lines_;
  QTableWidget* fields_;
  QTableWidget* preview_;
  QLabel* count_;
  QPushButton* new_;
  QPushButton* save_;
  QPushButton* delete_;
  QPushButton* cancel_;
  QPushButton* previewBtn_;
  QPushButton* close_;
};

// "Query Selection": the saved queries with "ALL" first; the chosen code, or nothing.
class TFormQuerySelect final : public QDialog {
  Q_OBJECT
 public:
  TFormQuerySelect(app::Session& session, QWidget* parent = nullptr);
  QTableWidget* grid() const { return grid_; }
  std::optional<std::string> choose();
  std::string current() const;

 private:
  QTableWidget* grid_;
};

// The control centre's two query items: both put the chosen query in force.
void runQueryExpert(app::Session& session, Prompter& prompter, QWidget* parent);
void runQuerySelection(app::Session& session, Prompter& prompter, QWidget* parent);

}  // namespace asset8::gui
