#include "cli/stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace asset8::cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int sig) {
  const int savedErrno = errno;
  stopRequested = sig;
  // A question printed but not yet read would otherwise wait for an answer forever:
  // from now on the terminal gives none.
  const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (none >= 0) {
    dup2(none, STDIN_FILENO);
    close(none);
  }
  errno = savedErrno;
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
