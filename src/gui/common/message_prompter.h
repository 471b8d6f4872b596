#pragma once

#include <QWidget>

#include "core/prompter.h"

namespace asset8::gui {

// The prompter of the desktop program: message boxes of the stated kind and buttons.
class MessagePrompter final : public Prompter {
 public:
  explicit MessagePrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  bool confirm(std::string_view text, MessageKind kind) override;
  bool choose(std::string_view text, std::string_view first, std::string_view second) override;
  void message(std::string_view text, MessageKind kind) override;
  std::optional<std::string> ask(std::string_view caption, std::string_view prompt,
                                 bool secret) override;

 private:
  QWidget* parent_;
};

QString qs(std::string_view s);
std::string ss(const QString& s);

}  // namespace asset8::gui
