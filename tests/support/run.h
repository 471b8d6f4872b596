/*
 * Runs asset8-cli to its end as a shell command and hands back its exit code, standard output and
 * standard error. runCli builds the command line from arguments quoted by shellQuote, reads
 * standard output through the pipe, then reads standard error back from a file in `work`.
 */
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace asset8::testing {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

// Wraps the text in single quotes and writes each quote inside as '\'', so the shell passes it as
// one word: it's becomes 'it'\''s'.
inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Runs asset8-cli (from $ASSET8_BIN) with the arguments, no standard input.
inline RunResult runCli(const std::vector<std::string>& args, const std::filesystem::path& work) {
  const char* bin = std::getenv("ASSET8_BIN");
  std::string cmd = shellQuote(std::string(bin ? bin : ".") + "/asset8-cli");
  for (const auto& a : args) cmd += " " + shellQuote(a);
  const auto errFile = work / "stderr.txt";
  // Standard error goes to a file because popen only captures standard output.
  cmd += " </dev/null 2>" + shellQuote(errFile.string());
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  // -1 when the program was killed by a signal.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

}  // namespace asset8::testing
