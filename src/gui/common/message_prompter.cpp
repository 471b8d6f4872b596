/*
 * Implements the prompter with modal message boxes and a text-input dialog, all parented to the
 * stored widget. Each message kind is mapped to an icon and a title. qs and ss convert between
 * UTF-8 standard strings and QString.
 */
#include "gui/common/message_prompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace asset8::gui {

QString qs(std::string_view s) {
  // The length is passed explicitly, so a view that is not null-terminated, or one holding
  // embedded nulls, converts whole.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ss(const QString& s) {
  return s.toStdString();
}

namespace {
QMessageBox::Icon iconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Confirmation:
      return QMessageBox::Question;
    case MessageKind::Information:
      // Information breaks out to the default after the switch, which also covers any value
      // outside the listed kinds.
      break;
  }
  return QMessageBox::Information;
}

QString titleOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return QStringLiteral("Warning");
    case MessageKind::Error:
      return QStringLiteral("Error");
    case MessageKind::Confirmation:
      return QStringLiteral("Confirm");
    case MessageKind::Information:
      break;
  }
  return QStringLiteral("Information");
}
}  // namespace

bool MessagePrompter::confirm(std::string_view text, MessageKind kind) {
  QMessageBox box(iconOf(kind), titleOf(kind), qs(text), QMessageBox::Yes | QMessageBox::No,
                  parent_);
  // No is the default, so pressing Enter alone never confirms.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool MessagePrompter::choose(std::string_view text, std::string_view first,
                             std::string_view second) {
  QMessageBox box(QMessageBox::Question, titleOf(MessageKind::Confirmation), qs(text),
                  QMessageBox::NoButton, parent_);
  QPushButton* firstButton = box.addButton(qs(first), QMessageBox::AcceptRole);
  box.addButton(qs(second), QMessageBox::RejectRole);
  box.setDefaultButton(firstButton);
  box.exec();
  // Only a click on the first button returns true; the second button, Esc or closing the box all
  // return false.
  return box.clickedButton() == firstButton;
}

void MessagePrompter::message(std::string_view text, MessageKind kind) {
  QMessageBox box(iconOf(kind), titleOf(kind), qs(text), QMessageBox::Ok, parent_);
  box.exec();
}

std::optional<std::string> MessagePrompter::ask(std::string_view caption, std::string_view prompt,
                                                bool secret) {
  bool ok = false;
  const QString value =
      QInputDialog::getText(parent_, qs(caption), qs(prompt),
                            secret ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
  // Cancelling gives nullopt, while accepting an empty entry gives an empty string.
  if (!ok) return std::nullopt;
  return ss(value);
}

}  // namespace asset8::gui
