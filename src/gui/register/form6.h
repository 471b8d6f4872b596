#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "app/session.h"
#include "core/prompter.h"
#include "register/bulk_edit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace asset8::gui {

// TForm6 "Global Change": one field of the catalogue set to one value in every selected
// asset (of a saved query, when one is chosen), each asset saved and recomputed through the
// register. The field is picked from the GHEADER grid (double click on a number) or by a
// search over the catalogue's headings (a click on the grid's title); the value is typed,
// or picked from the calendar or the field's code list.
class TForm6 final : public QDialog {
  Q_OBJECT
 public:
  // What the value cell opens for a date or a coded field: the text to put in, nullopt
  // when the user chose nothing.
  using ValuePicker = std::function<std::optional<std::string>(const reg::GlobalField&)>;
  // The search over the catalogue by heading: the number chosen.
  using HeadingSearch = std::function<std::optional<int>()>;

  TForm6(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

  void setValuePicker(ValuePicker picker) { valuePicker_ = std::move(picker); }
  void setHeadingSearch(HeadingSearch search) { headingSearch_ = std::move(search); }

  QComboBox* queryBox() const { return query_; }
  QLabel* queryDescription() const { return queryName_; }
  QTableWidget* fieldGrid() const { return fields_; }
  QTableWidget* changeGrid() const { return change_; }
  QCheckBox* recalculateBox() const { return recalc_; }
  QPushButton* processButton() const { return process_; }
  QLabel* progressLabel() const { return progress_; }

  // The catalogue entry put into the change grid (the value is cleared).
  void chooseField(int no);
  // A double click on the field grid: a "No" cell chooses its field.
  void pickField(int row, int column);
  // A click on the value cell: the calendar or the code list for a date or coded field.
  void pickValue();
  // A click on a title of the field grid: the search by heading.
  void searchHeading();

 public slots:
  void BtnProcessClick();

 private:
  void build();
  void showQueryName();
  std::optional<reg::GlobalField> chosen() const;

  app::Session& session_;
  Prompter& prompter_;
  ValuePicker valuePicker_;
  HeadingSearch headingSearch_;
  QComboBox* query_;
  QLabel* queryName_;
  QTableWidget* fields_;
  QTableWidget* change_;
  QCheckBox* recalc_;
  QPushButton* process_;
  QPushButton* close_;
  QLabel* progress_;
};

}  // namespace asset8::gui
