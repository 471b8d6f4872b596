#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace asset8 {

enum class MessageKind { Information, Warning, Error, Confirmation };

// What an operation asks or tells the user in the middle of its work. The desktop
// program answers with dialogs, the command line with its flags and the terminal,
// tests with scripted answers. The texts are the system's own and come from the
// domain code.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // A Yes/No question; true for Yes.
  virtual bool confirm(std::string_view text, MessageKind kind = MessageKind::Confirmation) = 0;
  // A question answered with one of two named buttons, the first being the default; true
  // for the first. Where buttons cannot be named it is asked as a Yes/No question.
  virtual bool choose(std::string_view text, std::string_view /*first*/,
                      std::string_view /*second*/) {
    return confirm(text);
  }
  // A message with one button.
  virtual void message(std::string_view text, MessageKind kind = MessageKind::Information) = 0;
  // A line of input (a password is asked with secret set); nullopt when cancelled.
  virtual std::optional<std::string> ask(std::string_view caption, std::string_view prompt,
                                         bool secret = false) = 0;
};

// Progress of a long run. step() returns false once the user asked to stop.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void start(long total, std::string_view text) = 0;
  virtual bool step(std::string_view text = {}) = 0;
  virtual void finish() = 0;
};

// Progress that shows nothing and never stops.
class SilentProgress final : public Progress {
 public:
  void start(long, std::string_view) override {}
  bool step(std::string_view) override { return true; }
  void finish() override {}
};

}  // namespace asset8
