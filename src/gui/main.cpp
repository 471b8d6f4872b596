// asset8: the desktop program. It reads no command line; the installation folder is
// $ASSET8_HOME, else ~/.local/share/asset8.
#include <QApplication>

#include "app/catalogue.h"
#include "gui/app/form_company.h"
#include "gui/common/message_prompter.h"
#include "gui/periods/form7.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("ASSET VER8 25/05/2010");
  asset8::gui::MessagePrompter prompter;
  try {
    asset8::app::Catalogue catalogue(
        asset8::app::Installation::open(asset8::app::Installation::defaultHome()));
    asset8::gui::TFormCompany form(catalogue, prompter);
    prompter.setParent(&form);
    form.setPeriodSetupDialog([&]() -> std::optional<asset8::app::FinancialYearChoice> {
      asset8::gui::TForm7 dialog(prompter, &form);
      auto chosen = dialog.choose();
      if (!chosen) return std::nullopt;
      return asset8::app::FinancialYearChoice{chosen->start, chosen->end};
    });
    form.show();
    const int rc = QApplication::exec();
    for (const auto& failure : catalogue.installation().emptyTempFolder())
      prompter.message(failure, asset8::MessageKind::Error);
    return rc;
  } catch (const std::exception& e) {
    prompter.message(e.what(), asset8::MessageKind::Error);
    return 1;
  }
}
