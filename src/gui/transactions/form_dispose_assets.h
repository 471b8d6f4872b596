#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "core/prompter.h"
#include "db/record.h"
#include "register/rows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTableWidget;

namespace asset8::transactions {
class Disposal;
}

namespace asset8::gui {

class AssetPickModel;

// TFmDisposeAssets "Dispose Assets": the disposal of the listed asset, or of some of its
// units, keyed box by box in the order of the entry (units, date, period, treatment,
// amounts, purchaser, remarks) and stored by Save; Edit and F12 of a stored disposal;
// Undisposed. Every figure and every check is the disposal service's; the screen shows
// what the service holds after each box is left.
class TFmDisposeAssets final : public QDialog {
  Q_OBJECT
 public:
  TFmDisposeAssets(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);
  ~TFmDisposeAssets() override;

  transactions::Disposal& disposal() const { return *disposal_; }
  // Lists the asset record (the pick list follows). False when it is not there or an
  // entry is open.
  bool showAsset(const reg::AssetKey& key);
  // Shows what the service holds: the figures, the boxes, the grids and the commands.
  void refresh();

  // The disposal entry boxes by field name (DISPOSE_DATE, DISPOSE_PERIOD, DISPOSE_TYPE,
  // QUANTITY, STD_DISPOSAL_AMT, ALT_DISPOSAL_AMT, SALES_PROCEED, PROFIT_LOSS,
  // BAL_CHARGE_ALLOW, PURCHASER, REMARKS).
  QWidget* box(const std::string& field) const;
  // The information figures of the listed asset by name (ListQuantity, CA_MAX_AMT,
  // ADJUSTEDTOTALCOST, TOTALDEP, nettbv, CAPACC, WDV).
  QLineEdit* figure(const std::string& name) const;
  QPushButton* button(const std::string& name) const;
  QTableView* pickView() const { return pickView_; }
  AssetPickModel* pickModel() const { return pickModel_; }
  // The record's charges, and the disposed part's charges while a disposal is entered.
  QTableWidget* deprGrid() const { return deprGrid_; }
  QTableWidget* disposedGrid() const { return disposedGrid_; }

 public slots:
  void BtnNewClick();
  void BtnEditClick();
  void BtnUndisposedClick();
  void BtnSaveClick();
  void BtnCancelClick();
  // F12: the gain or loss of the listed disposal worked out again and stored.
  void recalculateShown();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Box;

  void build();
  void addBox(const char* field, QWidget* widget);
  Box* boxOf(QObject* widget);
  QString shownText(const Box& b) const;
  QString typedText(const Box& b) const;
  // Hands what was keyed in a box to the service; false when it was refused (the box
  // then shows the service's value again and keeps the cursor).
  bool commit(Box& b);
  bool commitFocused();
  void enterPressed();
  void focusBox(QWidget* widget);
  // Every box whose text differs from what the service holds.
  bool commitTyped();
  bool attempt(const std::function<void()>& action, QWidget* focusOnRefusal = nullptr);

  void refreshFigures();
  void refreshBoxes();
  void refreshGrids();
  void refreshButtons();
  void fillPurchasers();
  void searchChanged(int order, const QString& text);
  void pickChosen(int row);
  void step(int direction);  // the navigator: -2 first, -1 prior, 1 next, 2 last
  void afterStore();

  app::Session& session_;
  Prompter& prompter_;
  std::unique_ptr<transactions::Disposal> disposal_;
  // The DISPOSAL row as last read from the service.
  std::optional<db::Record> shownDisposal_;
  bool refreshing_ = false;

  std::map<std::string, std::unique_ptr<Box>> boxes_;
  std::map<std::string, QLineEdit*> figures_;
  std::map<std::string, QPushButton*> buttons_;

  QLineEdit* searchNo_;
  QLineEdit* searchName_;
  QTableView* pickView_;
  AssetPickModel* pickModel_;
  QStandardItemModel* purchasers_ = nullptr;
  QLabel* purchaserName_ = nullptr;
  QLabel* gridCaption_ = nullptr;
  QTableWidget* deprGrid_ = nullptr;
  QTableWidget* disposedGrid_ = nullptr;
};

// The control centre's "Dispose Assets": the screen, modally.
void openDisposeAssets(app::Session& session, Prompter& prompter, QWidget* parent);

}  // namespace asset8::gui
