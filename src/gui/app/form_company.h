#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/catalogue.h"
#include "core/prompter.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace asset8::gui {

// TFormCompany, the company catalogue: the first and main window of the program.
class TFormCompany final : public QWidget {
  Q_OBJECT
 public:
  // Runs a user's work in an open company (login, control centre) and returns when the
  // user leaves it.
  using OpenHandler = std::function<void(app::CompanyConnection&)>;
  // The master-password dialog in ask mode, opened on the company; true when given.
  using MasterPasswordDialog = std::function<bool(db::Store&)>;
  // Asks for the first financial year of a new company; nullopt abandons the creation.
  using PeriodSetupDialog = std::function<std::optional<app::FinancialYearChoice>()>;

  // The data maintenance screen for the chosen company, shown modally.
  using DiagnosticHandler = std::function<void(const std::string& code)>;

  TFormCompany(app::Catalogue& catalogue, Prompter& prompter, QWidget* parent = nullptr);

  void setOpenHandler(OpenHandler h) { openHandler_ = std::move(h); }
  void setMasterPasswordDialog(MasterPasswordDialog d) { masterPassword_ = std::move(d); }
  void setPeriodSetupDialog(PeriodSetupDialog d) { periodSetup_ = std::move(d); }
  void setDiagnosticHandler(DiagnosticHandler h);

  enum class State { Browsing, Inserting };
  State state() const { return state_; }
  QTableWidget* grid() const { return grid_; }
  std::string selectedCode() const;

 public slots:
  void BtnNewClick();
  void BtnSaveClick();
  void BtnDeleteClick();
  void BtnDiagnosticClick();
  void BtnOkClick();
  void BtnExitClick();
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void cancelInsert();
  void updateButtons();
  void fillRow(int row, const app::Catalogue::Company& c);
  void selectCode(const std::string& code);
  void gridItemChanged(int row, int column);
  void gridCurrentCellChanged(int row, int column, int previousRow, int previousColumn);

  app::Catalogue& catalogue_;
  Prompter& prompter_;
  OpenHandler openHandler_;
  MasterPasswordDialog masterPassword_;
  PeriodSetupDialog periodSetup_;
  DiagnosticHandler diagnosticHandler_;

  QTableWidget* grid_;
  QLabel* serverLabel_;
  QLabel* totalLabel_;
  QPushButton* new_;
  QPushButton* save_;
  QPushButton* delete_;
  QPushButton* diagnostic_;
  QPushButton* ok_;
  QPushButton* exit_;
  State state_ = State::Browsing;
  bool filling_ = false;
  bool savePressed_ = false;
};

}  // namespace asset8::gui
