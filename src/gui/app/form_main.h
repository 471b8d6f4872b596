#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/session.h"
#include "core/prompter.h"
#include "gui/register/form_update.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;

namespace asset8::runs {
struct RecalculationResult;
}

namespace asset8::gui {

class TFormLogin2;

// TFmFAMain, the control centre: the user's work in the open company, reached through
// buttons with drop-down menus, with the status bar and the working period.
class TFmFAMain final : public QDialog {
  Q_OBJECT
 public:
  TFmFAMain(app::Session& session, TFormLogin2& login, Prompter& prompter, bool serviceUserEnabled,
            QWidget* parent = nullptr);

  // The "show" step after a login or a change of period.
  void showSession();
  // What follows a login before the session is shown (the current-values run a preset
  // query asked for); run again after each change of period.
  void setAfterLogin(std::function<void()> afterLogin) { afterLogin_ = std::move(afterLogin); }

  QPushButton* button(const std::string& name) const;
  QAction* action(const std::string& name) const;
  QStatusBar* statusBar() const { return status_; }
  QLabel* panel(int i) const { return panels_[i]; }
  QLabel* rateLabel() const { return rateLabel_; }

 public slots:
  void BTNChgPeriodClick();

 private:
  void buildMenu(QMenu* menu, const std::vector<app::MenuEntry>& entries);
  QAction* addItem(QMenu* menu, const std::string& name);
  void choose(const std::string& name);
  void applyRights();
  void refreshStatus();
  void setView(app::CurrencyView view);
  void toggle(app::Exclusion which);
  // The screens this build offers, by component name.
  void registerScreens();
  // After a run: the selection recounted, and the assets the run could not do told.
  void reportRun(const runs::RecalculationResult& result);
  std::map<std::string, TFmUpdate::AssetDialog> assetDialogs();

  app::Session& session_;
  TFormLogin2& login_;
  Prompter& prompter_;
  bool serviceUserEnabled_;
  std::map<std::string, QPushButton*> buttons_;
  std::map<std::string, QAction*> actions_;
  std::map<std::string, std::function<void()>> screens_;
  std::set<std::string> selfLogging_;
  std::function<void()> afterLogin_;
  // The currency views and exclusion toggles: offered whatever screens the build has.
  std::set<std::string> viewsAndToggles_;
  QStatusBar* status_;
  QLabel* panels_[4];
  QLabel* rateLabel_;
};

}  // namespace asset8::gui
