#pragma once

#include <QDialog>
#include <optional>

#include "app/session.h"
#include "core/prompter.h"
#include "runs/import.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace asset8::gui {

// "Import Data": asset records from a CSV file or a table of an SQLite database, each
// saved through the register, after as many source rows as the register holds. The row
// that stopped a run is listed with its reason.
class TFmImportData final : public QDialog {
  Q_OBJECT
 public:
  TFmImportData(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

  QLineEdit* fileBox() const { return file_; }
  QComboBox* tableBox() const { return table_; }
  QSpinBox* limitBox() const { return limit_; }
  QCheckBox* historyBox() const { return history_; }
  QTableWidget* refusedList() const { return refused_; }
  QLabel* summary() const { return summary_; }
  const std::optional<runs::ImportResult>& importResult() const { return result_; }

 public slots:
  void BtnBrowseClick();
  void BtnImportClick();
  // The file changed: the tables of a database file are offered.
  void fileChanged();

 private:
  app::Session& session_;
  Prompter& prompter_;
  std::optional<runs::ImportResult> result_;
  QLineEdit* file_;
  QComboBox* table_;
  QSpinBox* limit_;
  QCheckBox* history_;
  QPushButton* import_;
  QLabel* summary_;
  QTableWidget* refused_;
};

}  // namespace asset8::gui
