/*
 * Builds the control centre dialog from the layout description and sends each chosen command to
 * the screen registered under its name. The constructor creates a button per layout entry, with a
 * drop-down menu when the entry has sub-entries, plus hidden buttons, currency-view buttons,
 * exclusion toggles and four status panels, and records buttons and menu actions in maps keyed by
 * control name. registerScreens fills screens_ with one callable per command; choose checks the
 * right, writes the audit entry unless the command logs itself, runs the callable and refreshes
 * the status. applyRights enables a plain command only when it has a registered screen, so
 * registerScreens must run before showSession. A change of period reruns the login and the
 * after-login step, or closes the dialog.
 */
#include "gui/app/form_main.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/maintenance/form8.h"
#include "gui/periods/form_fin_period.h"
#include "gui/query/form_query.h"
#include "gui/register/form25.h"
#include "gui/register/form6.h"
#include "gui/register/form_acc_adjustment.h"
#include "gui/register/form_cap_allowance.h"
#include "gui/register/form_capital_setup.h"
#include "gui/register/form_cost_allocate.h"
#include "gui/register/form_import_data.h"
#include "gui/register/form_rev_trans.h"
#include "gui/register/form_update.h"
#include "gui/reports/form_depr_fa.h"
#include "gui/reports/form_enter_category.h"
#include "gui/security/form_audit2.h"
#include "gui/security/form_login2.h"
#include "gui/security/form_pass.h"
#include "gui/security/form_password.h"
#include "gui/setup/form17.h"
#include "gui/setup/form_category_setup.h"
#include "gui/setup/form_code.h"
#include "gui/setup/form_comp_profile.h"
#include "gui/setup/form_curr_setup.h"
#include "gui/setup/form_fa_mod_field.h"
#include "gui/setup/form_gltable.h"
#include "gui/setup/form_group_code.h"
#include "gui/setup/form_grp_code.h"
#include "gui/transactions/form_dispose_assets.h"
#include "gui/transactions/form_mass_dispose.h"
#include "reports/catalog.h"
#include "runs/recalculation.h"
#include "security/audit.h"
#include "security/rights.h"
#include "utilities/year_end.h"

namespace asset8::gui {

namespace {

// Linear search of the control list by name; nullptr for an unknown name, in which case some
// callers show the name itself as the caption.
const app::Control* controlOf(const std::string& name) {
  for (const auto& c : app::controlCentreControls())
    if (c.name == name) return &c;
  return nullptr;
}
}  // namespace

TFmFAMain::TFmFAMain(app::Session& session, TFormLogin2& login, Prompter& prompter,
                     bool serviceUserEnabled, QWidget* parent)
    : QDialog(parent),
      session_(session),
      login_(login),
      prompter_(prompter),
      serviceUserEnabled_(serviceUserEnabled),
      status_(new QStatusBar(this)),
      rateLabel_(new QLabel(this)) {
  setObjectName("TFmFAMain");
  const app::ControlCentreLayout& layout = app::controlCentreLayout();

  auto* grid = new QGridLayout;
  int i = 0;
  // Buttons are laid out four per row: the sixth button (i = 5) goes to row 1, column 1.
  for (const auto& [name, entries] : layout.buttons) {
    const app::Control* c = controlOf(name);
    auto* b = new QPushButton(qs(c ? c->caption : name), this);
    b->setObjectName(qs(name));
    b->setMinimumSize(150, 48);
    buttons_[name] = b;
    // A button with sub-entries only opens its menu; only a button without entries dispatches
    // through choose itself.
    if (!entries.empty()) {
      auto* menu = new QMenu(b);
      buildMenu(menu, entries);
      b->setMenu(menu);
    } else {
      // The name is copied into the lambda, so the callable does not depend on the layout's
      // storage.
      connect(b, &QPushButton::clicked, this, [this, n = name] { choose(n); });
    }
    grid->addWidget(b, i / 4, i % 4);
    ++i;
  }
  for (const std::string& hidden : layout.hiddenButtons) {
    auto* b = new QPushButton(qs(controlOf(hidden)->caption), this);
    b->setObjectName(qs(hidden));
    b->hide();
    buttons_[hidden] = b;
  }

  // Currency view and exclusion toggles.
  auto* views = new QHBoxLayout;
  for (const auto& [name, view] : layout.views) {
    auto* b = new QPushButton(qs(controlOf(name)->caption), this);
    b->setObjectName(qs(name));
    buttons_[name] = b;
    // Views and toggles are marked so applyRights enables them without a registered screen.
    viewsAndToggles_.insert(name);
    views->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, v = view] { setView(v); });
  }
  rateLabel_->setObjectName("LabelRate");
  views->addWidget(rateLabel_);
  views->addStretch();

  auto* toggles = new QVBoxLayout;
  for (const auto& [name, which] : layout.exclusions) {
    auto* b = new QPushButton(qs(controlOf(name)->caption), this);
    b->setObjectName(qs(name));
    b->setCheckable(true);
    b->setStyleSheet("text-align: left; padding: 4px 8px;");
    buttons_[name] = b;
    viewsAndToggles_.insert(name);
    toggles->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, w = which] { toggle(w); });
  }

  for (int p = 0; p < 4; ++p) {
    panels_[p] = new QLabel(this);
    panels_[p]->setObjectName(QString("StatusPanel%1").arg(p));
    // Panel 1 is given more room than the other three.
    panels_[p]->setMinimumWidth(p == 1 ? 220 : 150);
    status_->addWidget(panels_[p]);
  }
  status_->setSizeGripEnabled(false);

  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addSpacing(8);
  main->addLayout(views);
  main->addLayout(toggles);
  main->addStretch();
  main->addWidget(status_);
  resize(720, 420);
  // Runs last, after buttons_ and actions_ exist; it adds the code menu's actions to actions_ as
  // well.
  registerScreens();
}

// Recurses: an entry without a submenu name becomes an action via addItem; one with a name becomes
// a nested menu, registered under its control name when it has one so rights can show, hide or
// disable the whole submenu.
void TFmFAMain::buildMenu(QMenu* menu, const std::vector<app::MenuEntry>& entries) {
  for (const auto& e : entries) {
    if (e.submenu.empty()) {
      addItem(menu, e.control);
      continue;
    }
    QMenu* sub = menu->addMenu(qs(e.submenu));
    if (!e.control.empty()) {
      sub->menuAction()->setObjectName(qs(e.control));
      actions_[e.control] = sub->menuAction();
    }
    if (e.hidden) sub->menuAction()->setVisible(false);
    buildMenu(sub, e.entries);
  }
}

QAction* TFmFAMain::addItem(QMenu* menu, const std::string& name) {
  const app::Control* c = controlOf(name);
  QAction* a = menu->addAction(qs(c ? c->caption : name));
  a->setObjectName(qs(name));
  // The control's own visibility is the starting value; applyRights may change it later.
  if (c) a->setVisible(c->visible);
  actions_[name] = a;
  // Menu items go through choose, the same path as buttons, so rights and audit apply to both.
  connect(a, &QAction::triggered, this, [this, name] { choose(name); });
  return a;
}

QPushButton* TFmFAMain::button(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

QAction* TFmFAMain::action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TFmFAMain::registerScreens() {
  // screens_ is keyed by control name; a command without an entry here stays disabled in
  // applyRights.
  screens_["BTNChgPeriod"] = [this] { BTNChgPeriodClick(); };
  screens_["AssetPeriod"] = [this] {
    const bool writable = security::checkRight(session_, "AssetPeriod", 'W');
    TFmFinPeriod screen(session_, writable, prompter_, this);
    screen.exec();
  };
  screens_["TTCompanyProfile"] = [this] {
    TFm_CompProfile screen(session_, prompter_, this);
    screen.exec();
    // The company record is read again after the profile screen, and the title follows its COMPANY
    // field.
    session_.refreshFasys();
    setWindowTitle(qs(session_.fasys().str("COMPANY")));
  };
  // The two runs ask their question first and write their own audit entry on Yes.
  screens_["PrepareCurrentPeriodReport"] = [this] {
    TFormMsg progress(prompter_, this);
    // The wait cursor is restored before the exception goes on to choose, which shows it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<runs::RecalculationResult> result;
    try {
      result = runs::recalculateCurrentPeriod(session_, prompter_, progress);
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    progress.finish();
    // The run is reported only when it returned a result.
    if (result) reportRun(*result);
  };
  screens_["InitializeNewPeriod1"] = [this] {
    TFormMsg progress(prompter_, this);
    // Only the recalculation part of the year-end result, when present, is reported.
    auto result = utilities::initializeNewYear(session_, prompter_, progress);
    progress.finish();
    if (result && result->recalculation) reportRun(*result->recalculation);
  };
  // choose skips its own audit entry for these names.
  selfLogging_ = {"PrepareCurrentPeriodReport", "InitializeNewPeriod1"};
  // Each standard report opens the print dialog it is chosen on.
  for (const reports::ReportDefinition& report : reports::standardReports()) {
    if (report.dialog == reports::ReportDialog::OwnScreen) continue;  // printed from its screen
    // The callable holds a reference to the report definition, not a copy, and picks the dialog
    // from its kind.
    screens_[report.menuItem] = [this, &report] {
      switch (report.dialog) {
        case reports::ReportDialog::AssetRange: {
          TFmDeprFa dialog(session_, report.code, prompter_, this);
          dialog.exec();
          break;
        }
        case reports::ReportDialog::CategoryList: {
          TFmEnterCategory dialog(session_, report.code, prompter_, this);
          dialog.exec();
          break;
        }
        case reports::ReportDialog::OwnScreen:
          break;
      }
    };
  }
  screens_["UpdateCurrentPassword1"] = [this] {
    // The dialog changes the master user's password, not that of the logged-in user.
    TFormPassword dialog(session_.store(), std::string(app::kMasterUser), session_.year(),
                         serviceUserEnabled_, prompter_, this);
    dialog.exec();
  };
  // The asset dialogs that the control centre opens too.
  screens_["DefaultCapitalSetup1"] = [this] { TFmCapitalSetup(session_, prompter_, this).exec(); };
  screens_["TTCostCentres"] = [this] { TFormCostAllocate(session_, prompter_, this).exec(); };
  screens_["IMPORTDATA1"] = [this] { TFmImportData(session_, prompter_, this).exec(); };
  // Reference data and security: each item opens its screen modally.
  auto* codeMenu = new QMenu(this);
  // The code menu is built from the popup named OtherCodesSetup1, which registers its actions in
  // actions_.
  codeMenu->menuAction()->setObjectName("OtherCodesSetup1");
  for (const app::ControlMenu& popup : app::controlCentreLayout().popups)
    if (popup.control == "OtherCodesSetup1") buildMenu(codeMenu, popup.entries);
  for (const setup::CodeCategory& c : setup::codeCategories()) {
    if (!c.maintained) continue;
    // Both the category's menu item and its code menu item open the same code screen; categories
    // not marked as maintained get no entry and stay disabled.
    for (std::string_view item : {c.menuItem, c.codeMenuItem})
      screens_[std::string(item)] = [this, codeMenu, category = std::string(c.category)] {
        TFormCode screen(session_, category, prompter_, {}, this);
        screen.exec();
        // The code lists are kept one after another: their menu comes back.
        if (QPushButton* setupButton = button("TAssetSetup"); setupButton && isVisible())
          codeMenu->popup(setupButton->mapToGlobal(QPoint(0, setupButton->height())));
      };
  }
  // Both names open the same group-code screen.
  for (const char* item : {"GroupCode1", "SubGroupCode"})
    screens_[item] = [this] {
      TFormGrpCode screen(session_, prompter_, this);
      screen.exec();
    };
  screens_["SubGroupCode1"] = [this] {
    TFmGroupCode screen(session_, prompter_, this);
    screen.exec();
  };
  screens_["GL_Account_Setup"] = [this] {
    TFormGLTABLE screen(session_, prompter_, {}, this);
    screen.exec();
  };
  screens_["MapGLtoNature1"] = [this] {
    TForm17 screen(session_, prompter_, this);
    screen.exec();
  };
  screens_["DefaultCategorySetup1"] = [this] {
    TFmCategorySetup screen(session_, prompter_, this);
    screen.exec();
  };
  screens_["CurrencyExchangeRateSetup1"] = [this] {
    TFmCurrSetup screen(session_, prompter_, this);
    screen.exec();
  };
  screens_["ModifyField1"] = [this] {
    TFmFAModField screen(session_, prompter_, this);
    screen.exec();
  };
  screens_["UpdateUsersPassword1"] = [this] {
    TFormPass screen(session_, prompter_, this);
    screen.exec();
    refreshStatus();  // the user's own flags and preset condition were read again
  };
  screens_["AuditReport1"] = [this] {
    TFormAudit2 screen(session_, prompter_, this);
    screen.exec();
  };
  // The asset register: one entry per tab, "Update Asset" with every tab.
  for (const auto& entry : std::initializer_list<std::pair<const char*, reg::Tab>>{
           {"QuickEntry1", reg::Tab::QuickEntry},
           {"AssetDetails1", reg::Tab::AssetDetails},
           {"CurrencyConvert1", reg::Tab::CurrencyConvert},
           {"AssetRevaluation1", reg::Tab::AssetRevaluation},
           {"CapitalAllowance1", reg::Tab::CapitalAllowance},
           {"AssetMoement1", reg::Tab::AssetMovement},
           {"AssetMaintain1", reg::Tab::AssetMaintain}})
    screens_[entry.first] = [this, tab = entry.second] {
      // The register's dialog map is built anew at each opening; its callables capture this
      // dialog.
      openAssetRegister(session_, prompter_, this, tab, assetDialogs());
    };
  screens_["TransferProgram1"] = [this] { openTransferRecord(session_, prompter_, this); };
  // The query generator and the choice of a saved query.
  screens_["QueryExpert1"] = [this] { runQueryExpert(session_, prompter_, this); };
  screens_["QuerySelection1"] = [this] { runQuerySelection(session_, prompter_, this); };
  // Disposal of the listed asset.
  screens_["TTDisposeAssets"] = [this] { openDisposeAssets(session_, prompter_, this); };
  // Changes across many assets: the global change and the mass disposal.
  screens_["GlobalChange2"] = [this] {
    TForm6(session_, prompter_, this).exec();
    // Counts are read again after the global change, since it can change many assets.
    session_.recount();
  };
  screens_["MassDispose2"] = [this] { openMassDispose(session_, prompter_, this); };
}

// The dialogs the register opens on its asset, and the setup screens it reaches.
std::map<std::string, TFmUpdate::AssetDialog> TFmFAMain::assetDialogs() {
  // Maps each register dialog key to a callable on the given asset; the group-code and category
  // callables ignore the key.
  return {
      {TFmUpdate::kAdjustment,
       [this](const reg::AssetKey& key) {
         TFmAccAdjustment(session_, key, prompter_, this).exec();
       }},
      {TFmUpdate::kDepreciationAdjustment,
       [this](const reg::AssetKey& key) { TForm25(session_, key, prompter_, this).exec(); }},
      {TFmUpdate::kRevaluationTransactions,
       [this](const reg::AssetKey& key) { TFmRevTrans(session_, key, prompter_, this).exec(); }},
      {TFmUpdate::kCapitalAllowance,
       [this](const reg::AssetKey& key) {
         TFmCapAllowance(session_, key, prompter_, this).exec();
       }},
      {TFmUpdate::kCostAllocate,
       [this](const reg::AssetKey& key) {
         TFormCostAllocate(session_, key, prompter_, this).exec();
       }},
      {TFmUpdate::kGroupCodes,
       [this](const reg::AssetKey&) { TFmGroupCode(session_, prompter_, this).exec(); }},
      {TFmUpdate::kCategoryDefaults,
       [this](const reg::AssetKey&) { TFmCategorySetup(session_, prompter_, this).exec(); }},
  };
}

void TFmFAMain::reportRun(const runs::RecalculationResult& result) {
  // Counts are read again after every run, successful or not; failed assets are then listed one
  // per line, as "A001: message".
  session_.recount();
  if (result.ok()) return;
  // A run goes on past an asset it cannot recalculate; the user is told which.
  std::string text = result.summaryText() + "\n\nThese assets were not recalculated:";
  for (const auto& f : result.failed) text += "\n" + f.key.assetNo + ": " + f.message;
  prompter_.message(text, MessageKind::Error);
}

void TFmFAMain::choose(const std::string& name) {
  const app::Control* c = controlOf(name);
  try {
    // requireItem throws when the right is missing, so nothing is logged or opened and the message
    // is shown.
    security::requireItem(session_, name);
    // The audit entry is written before the screen opens, so it stands even when the screen
    // throws.
    if (c && !c->logOperation.empty() && !selfLogging_.count(name))
      security::logOperation(session_, c->logOperation);
    auto it = screens_.find(name);
    if (it != screens_.end()) it->second();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  // The status panels are refreshed after every command, failed ones included.
  refreshStatus();
}

void TFmFAMain::showSession() {
  // Called at start and after each change of period: rights are applied again and the toggles
  // follow the session's selection.
  session_.show();
  setWindowTitle(qs(session_.companyName()));
  applyRights();
  for (const auto& [name, which] : app::controlCentreLayout().exclusions)
    buttons_[name]->setChecked(session_.selection().excluded(which));
  refreshStatus();
}

void TFmFAMain::applyRights() {
  for (const auto& state : session_.applyRights()) {
    // A command whose screen is not part of this build stays disabled, whatever the
    // rights say: nothing pretends to work.
    const bool offered = screens_.count(state.name) > 0;
    if (auto b = buttons_.find(state.name); b != buttons_.end()) {
      b->second->setVisible(state.visible);
      const bool isMenuButton = b->second->menu() != nullptr;
      const bool isViewOrToggle = viewsAndToggles_.count(state.name) > 0;
      // Menu buttons, views and toggles need no registered screen; every other button needs one
      // besides the right.
      b->second->setEnabled(state.enabled && (isMenuButton || isViewOrToggle || offered));
    } else if (auto a = actions_.find(state.name); a != actions_.end()) {
      a->second->setVisible(state.visible);
      const bool isSubmenu = a->second->menu() != nullptr;
      a->second->setEnabled(state.enabled && (isSubmenu || offered));
    }
  }
}

void TFmFAMain::refreshStatus() {
  const auto texts = session_.statusTexts();
  // The four panels take the session's status texts in order.
  for (int p = 0; p < 4; ++p) panels_[p]->setText(qs(texts[static_cast<size_t>(p)]));
  for (const auto& [name, view] : app::controlCentreLayout().views)
    buttons_[name]->setStyleSheet(session_.view() == view ? "color: red; font-weight: bold;" : "");
  rateLabel_->setText(qs(session_.rateLabel()));
  rateLabel_->setVisible(session_.rateLabelVisible());
}

void TFmFAMain::setView(app::CurrencyView view) {
  session_.setView(view, prompter_);
  refreshStatus();
}

void TFmFAMain::toggle(app::Exclusion which) {
  try {
    // A failed toggle shows its message, and the buttons are then set back from the selection, so
    // a refused toggle keeps its former checked state.
    session_.toggle(which);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  for (const auto& [name, shown] : app::controlCentreLayout().exclusions)
    if (shown == which) buttons_[name]->setChecked(session_.selection().excluded(which));
  refreshStatus();
}

void TFmFAMain::BTNChgPeriodClick() {
  // A successful login for a change of period reruns the after-login step and reapplies rights and
  // status; any other outcome closes the dialog, which ends the company session in runCompany.
  if (login_.run(true)) {
    if (afterLogin_) afterLogin_();
    showSession();
  } else {
    accept();  // "&Logout": the user's work in the company ends
  }
}

}  // namespace asset8::gui
