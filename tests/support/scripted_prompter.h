#pragma once

// What service tests put in the user's place: answers from a script and the refusal a call
// ends in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/prompter.h"

namespace asset8::testing {

// Answers Yes/No and typed texts from a script (No / nothing once it runs out) and keeps
// what the system said and asked.
class ScriptedPrompter final : public Prompter {
 public:
  std::vector<bool> answers;
  std::vector<std::string> typed;
  std::vector<std::string> said;

  bool confirm(std::string_view text, MessageKind) override {
    said.emplace_back(text);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void message(std::string_view text, MessageKind) override { said.emplace_back(text); }
  std::optional<std::string> ask(std::string_view, std::string_view prompt, bool) override {
    said.emplace_back(prompt);
    if (typed.empty()) return std::nullopt;
    std::string t = typed.front();
    typed.erase(typed.begin());
    return t;
  }
  // What the system said or asked last ("" before it said anything).
  std::string last() const { return said.empty() ? std::string() : said.back(); }
  bool saidText(std::string_view text) const {
    for (const auto& s : said)
      if (s == text) return true;
    return false;
  }
};

// The message of the BusinessError a call throws, or "" when it throws none.
template <typename F>
std::string refusal(F&& f) {
  try {
    f();
  } catch (const BusinessError& e) {
    return e.what();
  }
  return {};
}

}  // namespace asset8::testing
