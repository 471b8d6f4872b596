#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "setup/category_defaults.h"

class QComboBox;
class QTableWidget;

namespace asset8::gui {

// TFmCapitalSetup "Default Capital Allowance Setup": the allowance settings a new asset
// takes from its category (CAPDEF). A row is posted when the cursor leaves it; F4 deletes,
// Insert or a double click adds.
class TFmCapitalSetup final : public QDialog {
  Q_OBJECT
 public:
  TFmCapitalSetup(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

  enum Column { Category, Desc, Method, Factor, MaxAmount, InitialMethod, InitialPercent };
  QTableWidget* grid() const { return grid_; }
  QComboBox* combo(int row, Column column) const;

  // Insert / double click: a new row at the end.
  void addRow();
  // Posts the row being edited; false (with the refusal told) when it is refused.
  bool postPending();
  // F4: asks, and deletes the current row.
  void deleteCurrent();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void load();
  void fillRow(int row, const db::Record* r);
  void markPending(int row);

  app::Session& session_;
  Prompter& prompter_;
  setup::CapitalDefaults defaults_;
  // The category each grid row was read with; empty for a row not stored yet.
  std::vector<std::string> keys_;
  std::vector<std::pair<std::string, std::string>> categories_;  // code, description
  int pending_ = -1;
  bool loading_ = false;
  QTableWidget* grid_;
};

}  // namespace asset8::gui
