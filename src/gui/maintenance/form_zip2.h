#pragma once

#include <QDialog>
#include <filesystem>
#include <string>

#include "app/catalogue.h"
#include "core/prompter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace asset8::gui {

// TFormZip2, the backup and restore window of one company: the archive's file name, the
// password it is written or read with, START, a status line, a progress bar and abort.
class TFormZip2 final : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { Backup, Restore };
  TFormZip2(app::Catalogue& catalogue, std::string code, Mode mode, Prompter& prompter,
            QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  QString status() const;
  int percent() const;
  // Whether the last START ran its command to a good end.
  bool finished() const { return finished_; }

 public slots:
  void BtnStartClick();
  void BtnFolderClick();
  void BtnAbortClick();

 private:
  class BarProgress;
  bool clearDisk(const std::filesystem::path& archive);
  // Runs the mode's command; false when a question ended it.
  bool run();

  app::Catalogue& catalogue_;
  std::string code_;
  Mode mode_;
  Prompter& prompter_;
  bool running_ = false;
  bool abort_ = false;
  bool finished_ = false;

  QLineEdit* file_;
  QLineEdit* password_;
  QCheckBox* clearDisk_;
  QLabel* status_;
  QProgressBar* bar_;
  QPushButton* start_;
  QPushButton* abortButton_;
};

}  // namespace asset8::gui
