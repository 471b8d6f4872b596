// Renders every screen of the desktop program into PNG files, offscreen, on a fresh demo
// installation: asset8-screenshots OUTDIR
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

#include "app/catalogue.h"
#include "gui/app/form_company.h"
#include "gui/app/form_main.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/periods/form7.h"
#include "gui/periods/form_fin_period.h"
#include "gui/security/form_login2.h"
#include "gui/security/form_password.h"
#include "gui/setup/form_comp_profile.h"
#include "security/login.h"
#include "security/passwords.h"

namespace {

void save(QWidget& w, const QString& dir, const char* name) {
  w.show();
  QApplication::processEvents();
  const QString file = dir + "/" + name + ".png";
  if (!w.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  std::printf("%s\n", qPrintable(file));
  w.hide();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: asset8-screenshots OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("asset8-screens-" + std::to_string(getpid()));
  fs::remove_all(home);
  try {
    using namespace asset8;
    app::Catalogue catalogue(app::Installation::open(home));
    catalogue.createCompany("DEMO", "Demo Trading Pte Ltd",
                            {Date::fromYmd(2010, 7, 1), Date::fromYmd(2011, 6, 30)});
    catalogue.createCompany("HQ", "Head Office Holdings", {});
    gui::MessagePrompter prompter;

    gui::TFormCompany company(catalogue, prompter);
    save(company, out, "TFormCompany");

    gui::TForm7 form7(prompter);
    save(form7, out, "TForm7");

    app::Session session(catalogue.openCompany("DEMO"));
    gui::TFormLogin2 login(session, {}, prompter);
    login.idBox()->setText("MASTER");
    login.periodBox()->setText("201005");
    save(login, out, "TFormLogin2");

    security::LoginRequest request;
    request.id = "MASTER";
    request.password = "9468";
    request.period = "201005";
    security::login(session, request, {});
    gui::TFmFAMain centre(session, login, prompter, true);
    centre.showSession();
    save(centre, out, "TFmFAMain");

    gui::TFmFinPeriod finPeriod(session, true, prompter);
    save(finPeriod, out, "TFmFinPeriod");

    gui::TFm_CompProfile profile(session, prompter);
    save(profile, out, "TFm_CompProfile");

    gui::TFormPassword password(session.store(), "MASTER", "2010", true, prompter);
    save(password, out, "TFormPassword");

    gui::TFormMsg progress(prompter);
    progress.start(120, "Calculating for ASSET NO : A0001");
    for (int i = 0; i < 45; ++i) progress.step();
    save(progress, out, "TFormMsg");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fs::remove_all(home);
    return 1;
  }
  fs::remove_all(home);
  return 0;
}
