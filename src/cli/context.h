#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
  void add(CLI::App& cmd, bool loginRequired);
};

// Runs a command's work; a value that cannot be read (std::invalid_argument) is a
// usage error.
void runCommand(const std::function<void()>& work);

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

// Logs in for a command: -u defaults to MASTER, the password to $ASSET8_PASSWORD, the
// period to the one containing today. The session leaves the company when it ends.
app::Session loginFromOptions(Context& ctx, const CompanyOptions& options);

}  // namespace asset8::cli
