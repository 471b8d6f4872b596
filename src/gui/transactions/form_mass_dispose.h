#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/prompter.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

namespace asset8::gui {

// TformMassDispose "Mass Dispose Asset": the conversion of codes, the copy of the code
// tables, the mass disposal and the recalculation of life spans, one tab each; "Process"
// runs the tab in front and writes its progress into "Process Information".
class TformMassDispose final : public QDialog {  // NOLINT(readability-identifier-naming)
  Q_OBJECT
 public:
  enum TabIndex { kConversionTab = 0, kCopyTab = 1, kDisposeTab = 2, kLifeSpanTab = 3 };
  static constexpr int kCompanyBoxes = 5;

  TformMassDispose(app::Session& session, app::Catalogue& catalogue, Prompter& prompter,
                   QWidget* parent = nullptr);

  QTabWidget* pages() const { return pages_; }
  QPlainTextEdit* processInformation() const { return memo_; }

 public slots:
  void BtnProcessClick();

 private:
  void log(const std::string& line);
  void convertCodes();
  void copyCodes();
  void massDispose();
  void recalculateLifeSpan();
  void loadCompanies();
  void pickFile(QLineEdit* box);

  app::Session& session_;
  app::Catalogue& catalogue_;
  Prompter& prompter_;
  QTabWidget* pages_;
  QLineEdit* conversionFile_;
  QButtonGroup* conversionKind_;
  QTableWidget* companies_;
  QLineEdit* assetFile_;
  QDateEdit* disposeDate_;
  QLineEdit* disposePeriod_;
  QLineEdit* ccFile_;
  std::array<QLineEdit*, kCompanyBoxes> companyCodes_{};
  std::array<QCheckBox*, kCompanyBoxes> toDatabase_{};
  QPlainTextEdit* memo_;
};

// "Mass Dispose" of the control centre: the screen on the catalogue the user entered the
// company from.
void openMassDispose(app::Session& session, Prompter& prompter, QWidget* parent);

}  // namespace asset8::gui
