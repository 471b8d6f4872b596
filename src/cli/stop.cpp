#include "cli/stop.h"

#include <signal.h>

#include <csignal>

namespace asset8::cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int sig) {
  stopRequested = sig;
}

}  // namespace

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting for an answer returns, so that the question is left.
  // SA_RESETHAND: a second signal is not caught again and ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() {
  return static_cast<int>(stopRequested);
}

void throwIfStopped() {
  if (stopSignal() != 0) throw Stopped();
}

}  // namespace asset8::cli
