#pragma once

#include <stdexcept>
#include <string_view>

#include "core/prompter.h"

// Ctrl-C and SIGTERM stop a command the ordinary way: the question being asked is
// abandoned, a long run ends after the asset it is on, and every session that the
// command opened leaves its company (its login released, the open-login count lowered)
// before the program ends with 128 + the signal's number. A second signal ends the
// program at once; the login it leaves behind is taken over by the next login of the ID.
namespace asset8::cli {

class Stopped : public std::runtime_error {
 public:
  Stopped() : std::runtime_error("Stopped.") {}
};

void installStopHandlers();
// The signal that asked the command to stop; 0 while none did.
int stopSignal();
// Throws Stopped once a signal asked the command to stop.
void throwIfStopped();

// Progress that shows nothing and stops when a signal asks for it.
class QuietProgress final : public Progress {
 public:
  void start(long, std::string_view) override {}
  bool step(std::string_view) override { return stopSignal() == 0; }
  void finish() override {}
};

}  // namespace asset8::cli
