#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "db/record.h"
#include "register/asset_register.h"
#include "register/rows.h"
#include "runs/revaluation.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace asset8::gui {

// TFmRevTrans "Revaluation Transactions": an asset's revaluation and adjustment
// transactions, each spread from its period over a number of periods or up to an end
// period. Every change recomputes the asset.
class TFmRevTrans final : public QDialog {
  Q_OBJECT
 public:
  TFmRevTrans(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
              QWidget* parent = nullptr);

  QTableWidget* grid() const { return grid_; }
  // The entry box of a REVTRANS field (REV_DATE, PERIOD, REV_AMOUNT, NUMMTH, end_period,
  // REMARKS).
  QLineEdit* box(const std::string& field) const;
  QCheckBox* recalculateBox() const { return recalculate_; }

 public slots:
  void BtnNewClick();
  void BtnSaveClick();
  void BtnDeleteClick();

 private:
  void load(const std::string& selectSub = {});
  void showRow(int row);

  app::Session& session_;
  reg::AssetRegister register_;
  runs::RevaluationTransactions transactions_;
  reg::AssetKey key_;
  Prompter& prompter_;
  std::vector<db::Record> rows_;
  // The transaction in the entry boxes; empty for a new one.
  std::string sub_;
  QTableWidget* grid_;
  std::map<std::string, QLineEdit*> boxes_;
  QLineEdit* subBox_;
  QCheckBox* recalculate_;
  QPushButton* new_;
  QPushButton* save_;
  QPushButton* delete_;
};

}  // namespace asset8::gui
