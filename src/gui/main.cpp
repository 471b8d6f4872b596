// asset8: the desktop program. It reads no command line; the installation folder is
// $ASSET8_HOME, else ~/.local/share/asset8.
#include <QApplication>

#include "gui/app/desktop.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("ASSET VER8 25/05/2010");
  return asset8::gui::runDesktop(asset8::app::Installation::defaultHome());
}
