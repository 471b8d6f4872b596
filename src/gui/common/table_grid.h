#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "db/record.h"
#include "setup/common.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace asset8::gui {

// One column of a maintenance grid.
struct GridColumn {
  std::string field;  // the field of the row the column shows
  QString title;
  // The key of the row: typed only while the row is new.
  bool key = false;
  bool editable = true;
  // A pick list: stored value and the caption shown.
  std::vector<std::pair<QString, QString>> choices;
  // The list the column's codes come from: given what was typed, opens it and returns
  // the code chosen there (nullopt when the user left without choosing).
  std::function<std::optional<std::string>(const std::string& typed)> lookup;
  // Offered in "Sorted by", with the label of the search box ("Search Code :").
  QString searchLabel;
  // The text shown, when not the field's own text (amounts, looked-up descriptions).
  std::function<QString(const db::Record&)> display;
  int maxLength = 0;
};

// What a grid keeps: its rows and the writes on them. The services of the setup screens
// do the checking; a refusal is thrown with the text the user is shown.
class GridSource {
 public:
  virtual ~GridSource() = default;
  virtual std::vector<db::Record> rows() const = 0;
  virtual bool readOnly() const = 0;
  // The row's key as the grid finds it again after a post.
  virtual std::string keyOf(const db::Record& row) const = 0;
  virtual void add(const setup::Changes& changes) = 0;
  virtual void edit(const db::Record& row, const setup::Changes& changes) = 0;
  // Asks the gesture's question and deletes; false when the user said No.
  virtual bool remove(const db::Record& row, Prompter& prompter, setup::DeleteGesture gesture) = 0;
  // Whether rows can be appended (a grid of fixed rows says no).
  virtual bool canInsert() const { return true; }
};

// The source of a grid over a keyed reference table.
class KeyedTableSource final : public GridSource {
 public:
  // `readOnly` for a table whose screen knows better than the table's own rules.
  explicit KeyedTableSource(setup::KeyedTable& table, std::optional<bool> readOnly = {})
      : table_(table), readOnly_(readOnly.value_or(table.readOnly())) {}
  std::vector<db::Record> rows() const override { return table_.list(); }
  bool readOnly() const override { return readOnly_; }
  std::string keyOf(const db::Record& row) const override {
    return row.str(table_.definition().keyField);
  }
  void add(const setup::Changes& changes) override { table_.add(changes); }
  void edit(const db::Record& row, const setup::Changes& changes) override {
    table_.edit(keyOf(row), changes);
  }
  bool remove(const db::Record& row, Prompter& prompter, setup::DeleteGesture gesture) override {
    return table_.remove(keyOf(row), prompter, gesture);
  }

 private:
  setup::KeyedTable& table_;
  bool readOnly_;
};

// How a screen with a row being edited closes.
enum class CloseRule {
  Ask,   // asks its question: Yes posts (and stays open when that is refused), No cancels
  Post,  // posts without asking
};

// The maintenance grid every reference-data screen is built on: keyboard first (Insert
// appends a row, F4 deletes the current one after its question, Esc cancels the edit,
// Enter posts it), double-click below the rows appends, the right mouse button deletes
// with its own question; a row is posted when the user leaves it. Sorted and searched
// by the columns that offer it. Read-only when the source says so: no editing, and
// the keys and mouse gestures are off.
class TableGrid final : public QWidget {
  Q_OBJECT
 public:
  TableGrid(GridSource& source, std::vector<GridColumn> columns, Prompter& prompter,
            QWidget* parent = nullptr);

  QTableWidget* table() const { return table_; }
  QLineEdit* searchBox() const { return search_; }
  QComboBox* sortBox() const { return sortBy_; }
  bool readOnly() const { return readOnly_; }

  // Reads the rows again (the row with `key` becomes current when given).
  void reload(const std::string& key = {});
  int rowCount() const;
  // The stored row shown on line `row` (nullopt for a new row).
  std::optional<db::Record> record(int row) const;
  std::optional<db::Record> currentRecord() const;
  int column(const std::string& field) const;
  QString text(int row, const std::string& field) const;
  // What an editor leaves in a cell: a value (the stored value of a pick list).
  void setValue(int row, const std::string& field, const QString& value);

  bool editing() const { return pending_ >= 0; }
  bool inserting() const { return inserting_; }
  // Appends a row; a prefilled key is put in the key column.
  bool startInsert(const QString& prefilledKey = {});
  // Posts the row being edited; false (the row stays in edit) when it is refused.
  bool post();
  void cancel();
  // Deletes the current row by the gesture; false when nothing was deleted.
  bool removeCurrent(setup::DeleteGesture gesture = setup::DeleteGesture::Key);
  // Opens the lookup of the current cell's column and brings the chosen code back.
  bool lookupCurrent();
  // Whether the screen may close: a row in edit is settled by the rule first.
  bool settle(CloseRule rule, std::string_view question = setup::kSaveRecordQuestion);

  // The search box and "Sorted by".
  void sortBy(int searchColumn);
  bool search(const QString& text);

 signals:
  void posted();
  void currentRowChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill();
  void cellChanged(int row, int col);
  void currentChanged(int row, int prevRow);
  QString valueAt(int row, int col) const;
  QString shown(const GridColumn& c, const QString& value) const;
  std::vector<int> searchColumns() const;

  GridSource& source_;
  std::vector<GridColumn> columns_;
  Prompter& prompter_;
  bool readOnly_;
  QTableWidget* table_;
  QLabel* searchLabel_;
  QLineEdit* search_;
  QComboBox* sortBy_;
  QPushButton* lookup_;
  std::vector<db::Record> rows_;
  int sortColumn_ = -1;
  int pending_ = -1;
  bool inserting_ = false;
  bool filling_ = false;
  bool moving_ = false;
};

// A modal maintenance screen made of one grid: title, the grid, a footer, the screen's
// own buttons and "&Close". Leaving with "&Close" is remembered (the code lists return
// the current code then).
class GridDialog : public QDialog {
  Q_OBJECT
 public:
  GridDialog(const QString& objectName, const QString& title, Prompter& prompter,
             QWidget* parent = nullptr);

  TableGrid* grid() const { return grid_; }
  bool closedWithClose() const { return closedWithClose_; }

 public slots:
  void BtnCloseClick();
  // Esc or the window's close: a row in edit is settled first.
  void reject() override;

 protected:
  // Puts the grid under `above` (a row of the screen's own boxes, may be null).
  void setGrid(TableGrid* grid, QWidget* above = nullptr, const QString& footer = {});
  QHBoxLayout* buttonRow() const { return buttons_; }
  void setCloseRule(CloseRule rule, std::string_view question = setup::kSaveRecordQuestion) {
    closeRule_ = rule;
    question_ = question;
  }
  // Runs an action of the screen, telling its refusal.
  void attempt(const std::function<void()>& action);

  Prompter& prompter_;

 private:
  TableGrid* grid_ = nullptr;
  QHBoxLayout* buttons_;
  CloseRule closeRule_ = CloseRule::Ask;
  std::string_view question_ = setup::kSaveRecordQuestion;
  bool closedWithClose_ = false;
};

}  // namespace asset8::gui
