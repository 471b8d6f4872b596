#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "register/asset_register.h"
#include "register/rows.h"
#include "transactions/cost_allocation.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace asset8::gui {

class AssetNavigator;

// TFormCostAllocate "Cost Centre Allocation": the split of an asset's depreciation over
// cost centres for a period, saved for that period and allocated to the rest of its year.
class TFormCostAllocate final : public QDialog {
  Q_OBJECT
 public:
  // Opened on the first asset of the selection (the control centre's "Cost Allocate").
  TFormCostAllocate(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);
  // Opened on one asset (the register's "Cost Center Setup").
  TFormCostAllocate(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
                    QWidget* parent = nullptr);
  ~TFormCostAllocate() override;

  enum Column { CostCenter, Description, Percent };
  QTableWidget* grid() const { return grid_; }
  QLineEdit* periodBox() const { return period_; }
  QComboBox* assetBox() const;
  // The cost-centre pick list of the row for a new cost centre (the last row).
  QComboBox* newCostCentre() const;

 public slots:
  void BtnSaveClick();
  void BtnAllocateClick();
  void periodExit();
  void stepPeriod(int direction);
  // F4: the current row deleted after the question.
  void deleteCurrent();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void moveTo(int index);
  void loadGrid();
  void refreshButtons();
  void cellChanged(int row, int column);

  app::Session& session_;
  Prompter& prompter_;
  std::unique_ptr<transactions::CostAllocation> allocation_;
  std::vector<reg::ListedAsset> assets_;
  std::vector<std::pair<std::string, std::string>> costCentres_;  // code, description
  int current_ = -1;
  bool loading_ = false;
  AssetNavigator* navigator_;
  QLineEdit* period_;
  QTableWidget* grid_;
  QPushButton* save_;
  QPushButton* allocate_;
  QPushButton* preview_;
};

}  // namespace asset8::gui
