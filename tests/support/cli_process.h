#pragma once

// asset8-cli running as a workstation of its own, on a terminal that the test holds:
// a command that asks a question stops there, still logged in, until the test answers.
// That is how a test keeps several workstations inside one company at once.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace asset8::testing {

// Where asset8-cli is: $ASSET8_BIN (set by ctest), else beside the test program.
inline std::filesystem::path cliProgram() {
  if (const char* bin = std::getenv("ASSET8_BIN"); bin && *bin)
    return std::filesystem::path(bin) / "asset8-cli";
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "asset8-cli";
}

class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    const std::string slave = ptsname(master_);
    const std::string program = cliProgram().string();
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(127);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(program.c_str(), raw.data());
      _exit(127);
    }
  }
  ~CliProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads what the program writes until the text shows; false when the program ends
  // or the time runs out first.
  bool waitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return waitUntil([&](const std::string& out) { return out.find(text) != std::string::npos; },
                     limit);
  }

  // Reads what the program writes until `seen` holds for all of it so far; false when
  // the program ends or the time runs out first.
  bool waitUntil(const std::function<bool(const std::string&)>& seen,
                 std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!seen(output_)) {
      if (std::chrono::steady_clock::now() >= end) return false;
      if (!readSome(200) && !alive()) {
        while (readSome(0)) {
        }
        return seen(output_);
      }
    }
    return true;
  }

  // Sends the program a signal.
  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // Types a line on the terminal.
  void answer(const std::string& line) {
    const std::string typed = line + "\n";
    if (write(master_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
      throw std::runtime_error("cannot type on the terminal");
  }

  // Waits for the program to end, collecting what it writes; its exit code (-1 when it
  // did not exit normally, killed by a signal).
  int finish() {
    while (readSome(200) || alive()) {
    }
    while (readSome(0)) {
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  const std::string& output() const { return output_; }

 private:
  // False when nothing came within the time or the terminal has closed.
  bool readSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  bool alive() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace asset8::testing
