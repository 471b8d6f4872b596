#pragma once

#include <QDialog>

#include "core/prompter.h"

class QLabel;
class QProgressBar;

namespace asset8::gui {

// TFormMsg, the progress window of long runs. Esc asks whether to stop; the run
// stops at its next step.
class TFormMsg final : public QDialog, public Progress {
  Q_OBJECT
 public:
  TFormMsg(Prompter& prompter, QWidget* parent = nullptr);

  void start(long total, std::string_view text) override;
  bool step(std::string_view text = {}) override;
  void finish() override;

  bool terminateRequested() const { return terminate_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Prompter& prompter_;
  QLabel* label_;
  QProgressBar* bar_;
  bool terminate_ = false;
};

}  // namespace asset8::gui
