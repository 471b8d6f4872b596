#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "reports/request.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTableWidget;

namespace asset8::app {
class Session;
}

namespace asset8::gui {

// TFmEnterCategory, the category list of the financial report (FINREP) and of the detail
// listing by category (CAT).
class TFmEnterCategory final : public QDialog {
  Q_OBJECT
 public:
  TFmEnterCategory(const app::Session& session, std::string code, Prompter& prompter,
                   QWidget* parent = nullptr);

  QTableWidget* grid() const { return grid_; }
  // The drop-down of category codes in a row of the grid.
  QComboBox* categoryBox(int row) const;
  QCheckBox* selectAll() const { return selectAll_; }
  QGroupBox* options() const { return options_; }
  QCheckBox* report1() const { return report1_; }
  QCheckBox* report2() const { return report2_; }
  QPushButton* processButton() const { return process_; }
  QPushButton* editButton() const { return edit_; }

  // The options as they stand: the categories of the grid in grid order, blanks left out.
  reports::ReportRequest request() const;

 public slots:
  void processClick();
  void editReportClick();

 private:
  // Blank rows added until the grid has as many as the report offers.
  void topUp();

  const app::Session& session_;
  std::string code_;
  Prompter& prompter_;
  int rows_;
  std::vector<std::pair<std::string, std::string>> categories_;  // code, description
  QTableWidget* grid_;
  QCheckBox* selectAll_;
  QGroupBox* options_;
  QCheckBox* report1_;
  QCheckBox* report2_;
  QPushButton* process_;
  QPushButton* edit_;
};

}  // namespace asset8::gui
