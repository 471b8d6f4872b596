#pragma once

#include <QDialog>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "register/allowance_screen.h"
#include "register/asset_register.h"
#include "register/rows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace asset8::gui {

class AssetNavigator;

// TFmCapAllowance "Capital Allowance": the allowance settings of the assets, one at a
// time, with the accumulated allowance brought into the working year and the year's
// initial and annual allowance.
class TFmCapAllowance final : public QDialog {
  Q_OBJECT
 public:
  TFmCapAllowance(app::Session& session, const reg::AssetKey& key, Prompter& prompter,
                  QWidget* parent = nullptr);
  ~TFmCapAllowance() override;

  // The box of an ASSET or CAP_ALLW field (QLineEdit or QComboBox), or of a computed
  // figure: "InitialAllowance", "AnnualAllowance", "TaxWDV", "AllowanceYear".
  QWidget* editor(const std::string& name) const;
  QLabel* factorLabel() const { return factorLabel_; }
  QTableWidget* assetList() const { return list_; }
  QCheckBox* recalculateOnScroll() const { return scroll_; }
  const std::optional<reg::CapitalAllowanceScreen::View>& view() const { return view_; }

 public slots:
  void BtnEditClick();
  void BtnSaveClick();
  void BtnCancelClick();
  // Moves to the asset of a row of the list.
  void moveTo(int row);
  void MaxAmountExit();

 protected:
  void reject() override;

 private:
  void loadList();
  void display();
  void setEditing(bool editing);
  // A box left while editing: its value keyed into the asset through the register's
  // rules. False when refused.
  bool keyIn(const char* field);
  // The figures and boxes shown for the settings keyed so far.
  void refreshFigures();
  std::string text(const std::string& field) const;

  app::Session& session_;
  Prompter& prompter_;
  reg::AssetRegister register_;
  reg::CapitalAllowanceScreen screen_;
  std::vector<reg::AssetKey> keys_;
  int current_ = -1;
  std::optional<reg::CapitalAllowanceScreen::View> view_;
  // The asset while it is being edited: its field rules run as boxes are left, and its
  // lock keeps other workstations off it.
  std::optional<reg::AssetEdit> edit_;
  std::map<std::string, QWidget*> editors_;
  QTableWidget* list_;
  AssetNavigator* navigator_;
  QLabel* factorLabel_;
  QCheckBox* scroll_;
  QPushButton* edit_button_;
  QPushButton* save_;
  QPushButton* cancel_;
  std::map<std::string, QWidget*> shown_;
};

}  // namespace asset8::gui
