/*
 * Starts the desktop program and wires the company catalogue window to the dialogs and screens it
 * needs. runDesktop builds the catalogue and its form, connects them through connectCatalogue,
 * runs the Qt event loop, then empties the scratch folder and reports each failure. The open
 * callback runs runCompany, which prepares the company, logs in, runs the post-login preset step,
 * shows a splash while the control centre is built and runs that centre modally until the user
 * leaves. Each callback captures the form, catalogue and prompter by reference, and runDesktop
 * keeps all three alive through the event loop.
 */
#include "gui/app/desktop.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/session.h"
#include "gui/app/form_company.h"
#include "gui/app/form_main.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/maintenance/form_data_maintenance.h"
#include "gui/periods/form7.h"
#include "gui/security/form_login2.h"
#include "query/apply.h"
#include "security/passwords.h"

namespace asset8::gui {

namespace {

// TSplashForm, shown while the control centre is prepared.
class TSplashForm final : public QWidget {
 public:
  TSplashForm() : QWidget(nullptr, Qt::SplashScreen), gauge_(new QProgressBar(this)) {
    setObjectName("TSplashForm");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Loading...", this));
    layout->addWidget(gauge_);
    gauge_->setValue(17);
    resize(300, 80);
  }
  // Fills the gauge and processes pending events so the full bar is painted before the caller
  // hides the splash.
  void done() {
    gauge_->setValue(100);
    QApplication::processEvents();
  }

 private:
  QProgressBar* gauge_;
};

// The connection is moved into the session, so the caller's object is left moved-from once this
// returns.
void runCompany(app::CompanyConnection& connection, app::Catalogue& catalogue, Prompter& prompter,
                QWidget* parent) {
  const bool serviceUser = catalogue.installation().serviceUserEnabled();
  app::Session session(std::move(connection));
  // A failure to prepare the company is reported, but the login is still offered.
  if (auto failure = session.prepareCompany()) prompter.message(*failure, MessageKind::Error);
  security::LoginOptions options;
  options.serviceUserEnabled = serviceUser;
  const query::PresetAtLogin preset;
  options.presetBuilder = preset.builder();
  TFormLogin2 login(session, options, prompter, parent);
  // A refused or cancelled login returns before enter(), so leave() at the end is reached only for
  // a session that was entered.
  if (!login.run(false)) return;
  session.enter(catalogue);
  // The run the user agreed to, at login or at a change of period, for a preset query on
  // run-time values.
  const auto afterLogin = [&] {
    TFormMsg progress(prompter, parent);
    preset.finish(session, prompter, progress);
    progress.finish();
  };
  afterLogin();
  TSplashForm splash;
  splash.show();
  // Paints the splash before the control centre's construction keeps the event loop busy.
  QApplication::processEvents();
  TFmFAMain centre(session, login, prompter, serviceUser, parent);
  // The same step is handed to the centre so that it runs again after a change of period; it
  // captures locals by reference, which stay alive until exec() returns.
  centre.setAfterLogin(afterLogin);
  centre.showSession();
  splash.done();
  splash.hide();
  centre.exec();
  session.leave();
}

}  // namespace

void connectCatalogue(TFormCompany& form, app::Catalogue& catalogue, Prompter& prompter) {
  // A cancelled period dialog yields nullopt, which BtnSaveClick treats as "not yet" and keeps the
  // new row.
  form.setPeriodSetupDialog([&form, &prompter]() -> std::optional<app::FinancialYearChoice> {
    TForm7 dialog(prompter, &form);
    auto chosen = dialog.choose();
    if (!chosen) return std::nullopt;
    return app::FinancialYearChoice{chosen->start, chosen->end};
  });
  // The service-user setting is read at each call, not when the callback is installed.
  form.setMasterPasswordDialog([&catalogue, &prompter](db::Store& store) {
    return security::askMasterPassword(store, prompter,
                                       catalogue.installation().serviceUserEnabled());
  });
  form.setDiagnosticHandler([&form, &catalogue, &prompter](const std::string& code) {
    TFormDataMaintenance screen(catalogue, code, prompter, &form);
    screen.exec();
  });
  form.setOpenHandler([&form, &catalogue, &prompter](app::CompanyConnection& connection) {
    runCompany(connection, catalogue, prompter, &form);
  });
}

int runDesktop(const std::filesystem::path& home) {
  MessagePrompter prompter;
  try {
    app::Catalogue catalogue(app::Installation::open(home));
    TFormCompany form(catalogue, prompter);
    prompter.setParent(&form);
    connectCatalogue(form, catalogue, prompter);
    form.show();
    // QApplication::exec returns its code only when the event loop ends; the scratch folder is
    // emptied only after that, and that code becomes the program's exit code.
    const int rc = QApplication::exec();
    for (const auto& failure : catalogue.installation().emptyTempFolder())
      prompter.message(failure, MessageKind::Error);
    return rc;
  } catch (const std::exception& e) {
    prompter.message(e.what(), MessageKind::Error);
    return 1;
  }
}

}  // namespace asset8::gui
