#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "register/asset_register.h"
#include "register/photos.h"
#include "register/pick_list.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace asset8::gui {

class AssetPickModel;

// TFmUpdate, the asset register: one asset at a time, chosen from the pick list of the
// control centre's selection, shown on tabs, created, changed, recomputed and removed
// through the register's services.
class TFmUpdate final : public QDialog {
  Q_OBJECT
 public:
  // A dialog that works on the shown asset, opened with its key.
  using AssetDialog = std::function<void(const reg::AssetKey& key)>;

  // The dialogs the screen opens on an asset, by component name.
  static constexpr const char* kAdjustment = "TFmAccAdjustment";     // "Acc Depr"
  static constexpr const char* kDepreciationAdjustment = "TForm25";  // "Depreciation"
  static constexpr const char* kRevaluationTransactions = "RevaluationTransactions";
  static constexpr const char* kCapitalAllowance = "TFmCapAllowance";
  static constexpr const char* kCostAllocate = "TFormCostAllocate";  // "Cost Centre"
  static constexpr const char* kGroupCodes = "Group Code Setting";
  static constexpr const char* kCategoryDefaults = "Category Code Setting";

  // `installationFolder` holds the folder "image" of the asset photos.
  TFmUpdate(app::Session& session, Prompter& prompter,
            const std::filesystem::path& installationFolder, QWidget* parent = nullptr);
  ~TFmUpdate() override;

  // The number dialog ("Change"), opened with the asset's key: the asset's new key, or
  // nullopt when it kept its number.
  using RenameDialog = std::function<std::optional<reg::AssetKey>(const reg::AssetKey& key)>;

  // A button whose dialog is not given stays disabled.
  void setAssetDialog(const std::string& name, AssetDialog dialog);
  void setRenameDialog(RenameDialog dialog);
  // Where "Insert Photo" and the copy button get the user's choice; the screen asks with
  // a file dialog and a lookup list unless told otherwise.
  void setPhotoChooser(std::function<std::optional<std::filesystem::path>()> chooser);
  void setCopyLookup(std::function<std::optional<std::string>()> lookup);

  // The showing steps for one of the control centre's entries: QuickEntry shows every
  // tab, the others only their own.
  void prepare(reg::Tab entry);
  // prepare, then shown modally.
  int openOn(reg::Tab entry);

  // Shows the asset (the pick list follows). False when it is not there.
  bool showAsset(const reg::AssetKey& key);
  const std::optional<db::Record>& shown() const { return shown_; }
  bool editing() const { return edit_.has_value(); }

  QWidget* editor(const std::string& field) const;
  QLabel* label(const std::string& field) const;
  QPushButton* button(const std::string& name) const;
  QTabWidget* tabs() const { return tabs_; }
  QTableView* pickView() const { return pickView_; }
  AssetPickModel* pickModel() const { return pickModel_; }
  QTableWidget* deprGrid() const { return deprGrid_; }
  QTableWidget* revaluationGrid() const { return revGrid_; }
  QTableWidget* movementGrid() const { return moveGrid_; }
  QTableWidget* maintenanceGrid() const { return maintGrid_; }
  QLabel* photo() const { return photo_; }
  QCheckBox* recalculateBox() const { return recalc_; }

 public slots:
  void BtnNewClick();
  void BtnEditClick();
  void BtnSaveClick();
  void BtnRemoveClick();
  void BtnCancelClick();
  void BtnCopyClick();
  void BtnShortcutClick();
  void BtnInsertPhotoClick();
  void BtnGetRateClick();
  void BtnChangeClick();
  // F12 and F8.
  void recalculateShown();
  void recalculateListed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding;
  enum class RowKind { Asset, Movement, Maintenance };

  void build();
  QWidget* makeTab(reg::Tab tab);
  QWidget* bind(reg::Tab tab, const char* field, int kind, const char* codes = nullptr);
  const db::Record* rowOf(const Binding& b) const;
  QString textOf(const Binding& b) const;
  QString typed(const Binding& b) const;
  void showBinding(Binding& b);
  void fillCodes(QComboBox* box, const char* category);
  void applyCaptions();
  void applyTabRights();

  reg::Tab activeTab() const;
  reg::Tab tabOf(QWidget* page) const;
  bool onHistoryTab() const;

  // Moving the screen between assets and edits.
  void refresh();
  void refreshFields();
  void refreshFigures();
  void refreshGrids();
  void refreshHistory();
  void refreshPhoto();
  void updateButtons();
  void commit(Binding& b);
  void endEdit();
  bool leaveEdit();
  void searchChanged(reg::PickOrder order, const QString& text);
  void pickChosen(const QModelIndex& index);
  void reloadPicks();
  // Shows the asset of the key again after a dialog, the list read again when it is not
  // found there; nothing is shown when it is gone.
  void showAgain(const reg::AssetKey& key);
  void chargeEdited(int row, int column);
  void openDialog(const std::string& name);
  // Runs an action, telling the user the register's refusal; false when refused.
  bool attempt(const std::function<void()>& action);

  app::Session& session_;
  Prompter& prompter_;
  reg::AssetRegister register_;
  reg::AssetPhotos photos_;
  reg::Tab entry_ = reg::Tab::QuickEntry;

  std::optional<db::Record> shown_;
  std::optional<reg::AssetEdit> edit_;
  reg::Valuation valuation_;
  std::optional<db::Record> allowance_;
  std::vector<engine::DeprRow> charges_;
  std::vector<db::Record> movements_;
  std::vector<db::Record> maintenance_;
  // The movement or maintenance row being entered or changed, with the row as read.
  std::optional<db::Record> historyRow_;
  std::optional<db::Record> historyBefore_;
  RowKind historyKind_ = RowKind::Asset;
  bool refreshing_ = false;
  bool adjusting_ = false;

  std::vector<std::unique_ptr<Binding>> bindings_;
  std::map<std::string, QPushButton*> buttons_;
  std::map<std::string, AssetDialog> dialogs_;
  RenameDialog renameDialog_;
  std::map<reg::Tab, QWidget*> pages_;
  std::function<std::optional<std::filesystem::path>()> photoChooser_;
  std::function<std::optional<std::string>()> copyLookup_;

  QTabWidget* tabs_;
  QLineEdit* searchNo_;
  QLineEdit* searchName_;
  QTableView* pickView_;
  AssetPickModel* pickModel_;
  QTableWidget* deprGrid_ = nullptr;
  QTableWidget* revGrid_ = nullptr;
  QTableWidget* moveGrid_ = nullptr;
  QTableWidget* maintGrid_ = nullptr;
  QLabel* photo_ = nullptr;
  QLabel* factorLabel_ = nullptr;
  QLabel* allowanceFactorLabel_ = nullptr;
  QLabel* hint_ = nullptr;
  QCheckBox* recalc_;
  QComboBox* startPicker_ = nullptr;
};

// The control centre's register entries: the working-year warning, then the screen on the
// entry's tab, with the dialogs the control centre offers on an asset and the number
// dialog.
void openAssetRegister(app::Session& session, Prompter& prompter, QWidget* parent, reg::Tab entry,
                       const std::map<std::string, TFmUpdate::AssetDialog>& dialogs = {});

}  // namespace asset8::gui
