#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/prompter.h"
#include "db/value.h"

namespace asset8::cli {

enum class Format { Table, Csv, Json };

// What every command shares: the global options, the installation and the way
// questions are answered.
struct Context {
  std::string home;
  Format format = Format::Table;
  bool yes = false;
  bool no = false;

  app::Catalogue& catalogue();
  Prompter& prompter();

  // Prints rows in the chosen format.
  void print(const std::vector<std::string>& columns,
             const std::vector<std::vector<std::string>>& rows) const;

 private:
  std::unique_ptr<app::Catalogue> catalogue_;
  std::unique_ptr<Prompter> prompter_;
};

// Options of a command that works inside a company; -u/-p/-P are used by the commands
// that need a login.
struct CompanyOptions {
  std::string code;
  std::string user;
  std::string password;
  std::string period;
  // A saved query put in force after the login (commands that work on the selection).
  std::string query;
  void add(CLI::App& cmd, bool loginRequired);
  void addQuery(CLI::App& cmd);
};

// Exit codes of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // a business rule refused the command
inline constexpr int kExitUsage = 2;    // the command could not be read
inline constexpr int kExitFailed = 3;   // the store (or the system under it) failed

// Parses and runs the command line; every error of the services and of the parser is
// told on stderr and turned into its exit code here, and nowhere else.
int run(CLI::App& app, int argc, char** argv);

// Adds --yes/--no to a command whose work asks questions.
void addAnswerFlags(CLI::App& cmd, Context& ctx);

// The command groups.
void addCompanyCommands(CLI::App& app, Context& ctx);
void addPeriodCommands(CLI::App& app, Context& ctx);
void addSqlCommand(CLI::App& app, Context& ctx);
void addSecurityCommands(CLI::App& app, Context& ctx);
void addSetupCommands(CLI::App& app, Context& ctx);
void addAssetCommands(CLI::App& app, Context& ctx);
void addDeprCommands(CLI::App& app, Context& ctx);
void addDisposeCommands(CLI::App& app, Context& ctx);
void addRunCommands(CLI::App& app, Context& ctx);
void addReportCommands(CLI::App& app, Context& ctx);
void addMaintenanceCommands(CLI::App& app, Context& ctx);
void addQueryCommands(CLI::App& app, Context& ctx);
void addBulkCommands(CLI::App& app, Context& ctx);
void addMassDisposeCommands(CLI::App& app, Context& ctx);

// Logs in for a command: -u defaults to MASTER, the password to $ASSET8_PASSWORD, the
// period to the one containing today. The session leaves the company when it ends.
app::Session loginFromOptions(Context& ctx, const CompanyOptions& options);

// Answers one question of the system itself and passes everything else on.
class AnsweringPrompter final : public Prompter {
 public:
  AnsweringPrompter(Prompter& inner, std::string_view question, bool answer)
      : inner_(inner), question_(question), answer_(answer) {}
  bool confirm(std::string_view text, MessageKind kind) override {
    return text == question_ ? answer_ : inner_.confirm(text, kind);
  }
  void message(std::string_view text, MessageKind kind) override { inner_.message(text, kind); }
  std::optional<std::string> ask(std::string_view caption, std::string_view prompt,
                                 bool secret) override {
    return inner_.ask(caption, prompt, secret);
  }

 private:
  Prompter& inner_;
  std::string question_;
  bool answer_;
};

// Keeps what the system tells instead of showing it, so that a command can print it its
// own way or refuse with it.
class RecordingPrompter final : public Prompter {
 public:
  explicit RecordingPrompter(Prompter& inner) : inner_(inner) {}
  bool confirm(std::string_view text, MessageKind kind) override {
    return inner_.confirm(text, kind);
  }
  void message(std::string_view text, MessageKind) override { told.emplace_back(text); }
  std::optional<std::string> ask(std::string_view caption, std::string_view prompt,
                                 bool secret) override {
    return inner_.ask(caption, prompt, secret);
  }
  std::vector<std::string> told;

 private:
  Prompter& inner_;
};

}  // namespace asset8::cli
