#pragma once

// A second workstation in a process of its own, for tests of what happens when a
// workstation dies holding something: `take` runs in a forked child and calls holding()
// once it holds what it took; the child then waits until it is killed.
//
//   HeldByChild child([&](const HeldByChild::Holding& holding) {
//     auto ws = openAnotherConnection();
//     auto lock = ws->lockRow("ASSET", 42);
//     holding();
//   });
//   ASSERT_TRUE(child.holds());
//   ... the lock is refused here ...
//   child.kill();
//   ... and free again within moments.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace asset8::testing {

class HeldByChild {
 public:
  using Holding = std::function<void()>;

  explicit HeldByChild(const std::function<void(const Holding&)>& take) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      try {
        take([&] {
          const char ok = 1;
          if (write(ready[1], &ok, 1) != 1) _exit(2);
          for (;;) pause();
        });
      } catch (...) {
      }
      _exit(1);
    }
    close(ready[1]);
    char ok = 0;
    holds_ = pid_ > 0 && read(ready[0], &ok, 1) == 1;
    close(ready[0]);
  }
  HeldByChild(const HeldByChild&) = delete;
  HeldByChild& operator=(const HeldByChild&) = delete;
  ~HeldByChild() { kill(); }

  // Whether the child took what it was asked to and holds it.
  bool holds() const { return holds_; }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  bool holds_ = false;
};

}  // namespace asset8::testing
