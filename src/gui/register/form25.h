#pragma once

#include <QDialog>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "register/asset_register.h"
#include "register/rows.h"
#include "runs/revaluation.h"

class QPushButton;
class QTableWidget;

namespace asset8::gui {

// TForm25 "Depreciation Adjustment": the charges of the working year's periods of an
// asset, each of which may be set by hand ("Adjusted?" with a "New Amount").
// "Recalculate" stores the grid, recomputes the asset and closes.
class TForm25 final : public QDialog {
  Q_OBJECT
 public:
  TForm25(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
          QWidget* parent = nullptr);

  QTableWidget* grid() const { return grid_; }
  // Columns of the grid.
  enum Column { Prd, Month, Amount, Adjusted, NewAmount };

 public slots:
  void BtnRecalculateClick();

 private:
  void load();

  app::Session& session_;
  reg::AssetRegister register_;
  reg::AssetKey key_;
  Prompter& prompter_;
  std::vector<runs::ManualPeriod> periods_;
  QTableWidget* grid_;
  QPushButton* recalculate_;
};

}  // namespace asset8::gui
