#pragma once

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/stop.h"
#include "core/prompter.h"

namespace asset8::cli {

// Progress on standard error: a bar redrawn in place on a terminal, otherwise a plain
// line at the start, at every tenth of the way and at the end.
class StderrProgress final : public Progress {
 public:
  StderrProgress() : terminal_(isatty(STDERR_FILENO) != 0) {}

  void start(long total, std::string_view text) override {
    total_ = total;
    done_ = 0;
    shownTenth_ = 0;
    text_ = std::string(text);
    drawn_ = false;
    if (!terminal_ && !text_.empty()) fmt::print(stderr, "{}\n", text_);
  }

  bool step(std::string_view text) override {
    ++done_;
    if (!text.empty()) text_ = std::string(text);
    if (terminal_) {
      const auto now = std::chrono::steady_clock::now();
      if (!drawn_ || now - lastDraw_ > std::chrono::milliseconds(100) || done_ == total_) {
        draw();
        lastDraw_ = now;
      }
    } else if (total_ > 0) {
      const long tenth = done_ * 10 / total_;
      if (tenth > shownTenth_) {
        shownTenth_ = tenth;
        // The count once: as the step's own text has it ("Rec:5 of 10"), else after it.
        if (text_.find(fmt::format("{} of {}", done_, total_)) != std::string::npos)
          fmt::print(stderr, "{}\n", text_);
        else
          fmt::print(stderr, "{} ({}/{})\n", text_, done_, total_);
      }
    }
    return stopSignal() == 0;
  }

  void finish() override {
    if (terminal_ && drawn_) {
      draw();
      fmt::print(stderr, "\n");
    }
    drawn_ = false;
  }

 private:
  void draw() {
    constexpr int kWidth = 30;
    const long filled = total_ > 0 ? std::min<long>(kWidth, done_ * kWidth / total_) : kWidth;
    fmt::print(stderr, "\r[{}{}] {:3}% {}\x1b[K", std::string(static_cast<size_t>(filled), '#'),
               std::string(static_cast<size_t>(kWidth - filled), ' '),
               total_ > 0 ? done_ * 100 / total_ : 100, text_);
    std::fflush(stderr);
    drawn_ = true;
  }

  bool terminal_;
  long total_ = 0;
  long done_ = 0;
  long shownTenth_ = 0;
  std::string text_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace asset8::cli
