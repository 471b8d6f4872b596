/*
 * A Prompter driven by a script. confirm and ask take replies from the front of `answers` and
 * `inputs`, and every text shown is appended to `said` so tests can read it back with last().
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/prompter.h"

namespace asset8::testing {

// Answers questions from a script and records everything the screen said.
class ScriptedPrompter final : public Prompter {
 public:
  std::deque<bool> answers;
  std::deque<std::string> inputs;
  std::vector<std::string> said;

  bool confirm(std::string_view text, MessageKind) override {
    said.emplace_back(text);
    // With the script used up, every question is answered no.
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void message(std::string_view text, MessageKind) override { said.emplace_back(text); }
  std::optional<std::string> ask(std::string_view, std::string_view prompt, bool) override {
    said.emplace_back(prompt);
    // With no scripted input left, ask returns nothing.
    if (inputs.empty()) return std::nullopt;
    std::string v = inputs.front();
    inputs.pop_front();
    return v;
  }
  std::string last() const { return said.empty() ? std::string() : said.back(); }
};

}  // namespace asset8::testing
