#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

#include "app/catalogue.h"
#include "core/prompter.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace asset8::gui {

class TFormZip2;

// TFormDataMaintenance, opened by the company list's Diagnostic command for the company
// chosen there: the index rebuild, the release of logins, and the backup and restore
// window. Ctrl+F12 and the company's master password turn on the super mode, in which the
// rebuild can be pointed at another company folder.
class TFormDataMaintenance final : public QDialog {
  Q_OBJECT
 public:
  TFormDataMaintenance(app::Catalogue& catalogue, std::string code, Prompter& prompter,
                       QWidget* parent = nullptr);

  // The archive window in backup or restore mode, run modally; tests put their own.
  using ArchiveWindow = std::function<void(TFormZip2&)>;
  void setArchiveWindow(ArchiveWindow w) { archiveWindow_ = std::move(w); }

  bool superMode() const { return superMode_; }
  // "File 5/62", "Table Name: ASSET.ADT" and the path box, as shown.
  QString fileText() const;
  QString tableText() const;
  QString pathText() const;

 public slots:
  void BtnOptimizeClick();
  void BtnReuserClick();
  void BtnBackupClick();
  void BtnRestoreClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class GaugeProgress;
  void archive(bool restore);
  void askSuperPassword();

  app::Catalogue& catalogue_;
  std::string code_;
  Prompter& prompter_;
  // The company folder, or the company's schema on the server.
  std::string maintenancePath_;
  bool superMode_ = false;
  ArchiveWindow archiveWindow_;

  QProgressBar* gauge_;
  QLineEdit* file_;
  QLineEdit* table_;
  QLineEdit* path_;
  QCheckBox* reindex_;
  QCheckBox* integrity_;
  QCheckBox* valueCheck_;
};

}  // namespace asset8::gui
