#pragma once

#include <QDialog>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/prompter.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;

namespace asset8::gui {

// TForm8 "Transfer Record Utility": asset records of the open company copied into another
// company of the catalogue.
class TForm8 final : public QDialog {
  Q_OBJECT
 public:
  TForm8(app::Session& session, app::Catalogue& catalogue, Prompter& prompter,
         QWidget* parent = nullptr);

 public slots:
  void BtnProcessClick();

 private:
  app::Session& session_;
  app::Catalogue& catalogue_;
  Prompter& prompter_;
  QComboBox* destination_;
  QComboBox* currency_;
  QButtonGroup* options_;
  QButtonGroup* subOptions_;
  QGroupBox* subGroup_;
  QProgressBar* gauge_;
};

// "Transfer Record" of the control centre: the window on the catalogue the user entered
// the company from.
void openTransferRecord(app::Session& session, Prompter& prompter, QWidget* parent);

}  // namespace asset8::gui
