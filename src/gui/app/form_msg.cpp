/*
 * Drives the progress window of a long run. start sets the bar's range to the item count and shows
 * the window, and each step moves the bar on by one. finish hides the window. A confirmed Esc only
 * sets a flag, which step returns, so the caller stops at its next step.
 */
#include "gui/app/form_msg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/common/message_prompter.h"

namespace asset8::gui {

TFormMsg::TFormMsg(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName("TFormMsg");
  setWindowTitle("Progress Bar");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  setMinimumWidth(420);
}

void TFormMsg::start(long total, std::string_view text) {
  // Clearing the flag lets the window serve a new run after an earlier one was stopped.
  terminate_ = false;
  bar_->setRange(0, static_cast<int>(total));
  bar_->setValue(0);
  label_->setText(qs(text));
  show();
  // Pumps events once so the window is drawn before the first item starts.
  QApplication::processEvents();
}

bool TFormMsg::step(std::string_view text) {
  // Let the window repaint and take the user's Esc between items.
  QApplication::processEvents();
  bar_->setValue(bar_->value() + 1);
  if (!text.empty()) label_->setText(qs(text));
  return !terminate_;
}

void TFormMsg::finish() {
  hide();
}

void TFormMsg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (prompter_.confirm("Terminate processing ?", MessageKind::Confirmation)) terminate_ = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace asset8::gui
