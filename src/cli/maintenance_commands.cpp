// Company maintenance from the command line: the index rebuild and the release of logins,
// backup and restore of a company, and the transfer of asset records to another company.
#include <fmt/core.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

#include "cli/context.h"
#include "cli/progress.h"
#include "cli/stop.h"
#include "core/error.h"
#include "core/text.h"
#include "security/rights.h"
#include "utilities/company_archive.h"
#include "utilities/data_maintenance.h"
#include "utilities/record_transfer.h"

namespace asset8::cli {

namespace {

// Registers maintain (optimize and reuser), backup, restore and transfer. Each callback normalizes
// the company code or logs in, asks through the context prompter where the utilities offer a
// confirmation, and sends progress to stderr and results to stdout. Archive passwords come from
// $ASSET8_ARCHIVE_PASSWORD or from a terminal read with echo turned off, and are asked for only
// after the confirmation. Transfer prints the assets that failed as a table and then throws, so
// the command fails even though the other records were copied.
constexpr const char* kPasswordVariable = "ASSET8_ARCHIVE_PASSWORD";

// One line typed on the terminal without being shown.
std::string typeSecret(const std::string& prompt) {
  fmt::print(stderr, "{}: ", prompt);
  termios before{};
  // tcgetattr fails when stdin is not a terminal; echo is then left untouched and the line is
  // still read.
  const bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
  if (terminal) {
    termios quiet = before;
    // Only the ECHO bit is cleared, so line editing and Enter still work.
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  // Echo is restored before anything can throw, so the terminal is left echoing even on end of
  // input or a stop.
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &before);
  // Prints the newline that the unechoed Enter did not.
  fmt::print(stderr, "\n");
  // Checked after echo is restored, so a stop while typing ends the command with the terminal
  // intact.
  throwIfStopped();
  if (!read) throw BusinessError("No archive password was given.");
  return line;
}

// The archive password: $ASSET8_ARCHIVE_PASSWORD, else typed on the terminal (twice for a
// new archive). Never an argument, which anybody on the machine could read.
std::string archivePassword(bool newArchive) {
  // A set but empty variable counts as unset.
  if (const char* env = std::getenv(kPasswordVariable); env && *env) return env;
  // Piped input with no variable is refused, rather than the password being read from the pipe.
  if (!isatty(STDIN_FILENO))
    throw BusinessError(std::string("The archive password is read from the terminal or from ") +
                        kPasswordVariable + ".");
  std::string typed = typeSecret("Archive password");
  // Only a new archive asks twice; restore takes one entry.
  if (newArchive && typeSecret("The same password again") != typed)
    throw BusinessError("The two passwords differ.");
  return typed;
}

struct CodeOption {
  std::string code;
  void add(CLI::App& cmd) { cmd.add_option("-c,--company", code, "Company code")->required(); }
  std::string normalized() const { return app::Catalogue::normalizeCode(code); }
};

void addMaintain(CLI::App& app, Context& ctx) {
  auto* m = app.add_subcommand("maintain", "Data maintenance of a company nobody is using");
  m->require_subcommand(1);

  auto opt = std::make_shared<CodeOption>();
  auto* o =
      m->add_subcommand("optimize", "Rebuild every index of the company and check the database");
  opt->add(*o);
  addAnswerFlags(*o, ctx);
  o->callback([&ctx, opt] {
    StderrProgress progress;
    // A false result prints nothing, and the command ends without an error.
    if (!utilities::optimizeCompany(ctx.catalogue(), opt->normalized(), ctx.prompter(), progress))
      return;
    fmt::print("{}\n", utilities::kProcessSuccessful);
  });

  auto re = std::make_shared<CodeOption>();
  auto* r = m->add_subcommand(
      "reuser", "Release every login of the company (after a workstation ended without leaving)");
  re->add(*r);
  addAnswerFlags(*r, ctx);
  r->callback([&ctx, re] {
    // The releasing user is $USER in upper case, or MASTER when USER is unset or empty.
    const char* user = std::getenv("USER");
    utilities::releaseLogins(ctx.catalogue(), re->normalized(), ctx.prompter(),
                             user && *user ? text::upper(user) : "MASTER");
  });
}

void addBackupRestore(CLI::App& app, Context& ctx) {
  struct Backup {
    CodeOption company;
    std::string out;
  };
  auto b = std::make_shared<Backup>();
  auto* bc = app.add_subcommand(
      "backup",
      "Save a company into a password-protected archive (password from the terminal or "
      "$ASSET8_ARCHIVE_PASSWORD, at least twelve characters)");
  b->company.add(*bc);
  bc->add_option("--out", b->out, "The archive to write (default: CODE.ZIP in the installation)");
  addAnswerFlags(*bc, ctx);
  bc->callback([&ctx, b] {
    const std::string code = b->company.normalized();
    // Without --out, the archive is named from the normalized code, e.g. company acme gives
    // ACME.ZIP in the installation home, if normalizeCode upper-cases it.
    const std::filesystem::path out = b->out.empty()
                                          ? ctx.catalogue().installation().home() / (code + ".ZIP")
                                          : std::filesystem::path(b->out);
    // The confirmation comes before the password, so declining never asks for one.
    if (!utilities::askBeforeBackup(out, ctx.prompter())) return;
    const std::string password = archivePassword(true);
    StderrProgress progress;
    const auto m = utilities::backupCompany(ctx.catalogue(), code, out, password, progress);
    // Rows are summed over all archived tables into a 64-bit total for the summary line.
    std::int64_t rows = 0;
    for (const auto& t : m.tables) rows += t.rows;
    fmt::print("{} {} tables, {} rows: {}\n", utilities::kAddCompleted, m.tables.size(), rows,
               out.string());
  });

  struct Restore {
    CodeOption company;
    std::string file;
  };
  auto r = std::make_shared<Restore>();
  auto* rc = app.add_subcommand(
      "restore",
      "Replace every table of a company by an archive's (same archive on company folders and on "
      "the server); nothing changes unless the whole archive reads back");
  rc->add_option("FILE", r->file, "The archive")->required();
  r->company.add(*rc);
  addAnswerFlags(*rc, ctx);
  rc->callback([&ctx, r] {
    const std::string code = r->company.normalized();
    // Asks before the password is read; declining returns without touching the company.
    if (!utilities::askBeforeRestore(code, r->file, ctx.prompter())) return;
    const std::string password = archivePassword(false);
    StderrProgress progress;
    const auto m = utilities::restoreCompany(ctx.catalogue(), code, r->file, password, progress);
    std::int64_t rows = 0;
    for (const auto& t : m.tables) rows += t.rows;
    fmt::print("Restored {} tables, {} rows into {}\n", m.tables.size(), rows, code);
  });
}

void addTransfer(CLI::App& app, Context& ctx) {
  struct Options {
    CompanyOptions company;
    std::string to;
    std::string currency;
    utilities::TransferOption option = utilities::TransferOption::NewInPeriod;
    bool detailsOnly = false;
  };
  auto o = std::make_shared<Options>();
  auto* tc = app.add_subcommand(
      "transfer",
      "Transfer Record: copy asset records with their rows into another company; the assets "
      "that fail are listed and the command ends with 1");
  o->company.add(*tc, false);
  tc->add_option("--to", o->to, "Destination company code")->required();
  tc->add_option("--currency", o->currency,
                 "Convert amounts at this currency's rate of the working period");
  const std::map<std::string, utilities::TransferOption> options{
      {"all", utilities::TransferOption::All},
      {"new", utilities::TransferOption::NewInPeriod},
      {"disposed", utilities::TransferOption::DisposedInPeriod}};
  tc->add_option("--option", o->option,
                 "all, new (assets starting in the working period; default) or disposed (assets "
                 "disposed of in it)")
      ->transform(CLI::CheckedTransformer(options, CLI::ignore_case));
  tc->add_flag("--details-only", o->detailsOnly,
               "With --option new: the asset details and cost only, without the depreciation "
               "method and schedule");
  // A saved query's selection of assets (--query) belongs here, filling onlyAssets.
  tc->callback([&ctx, o] {
    app::Session s = loginFromOptions(ctx, o->company);
    // The right is checked on the source session before any record is read.
    security::requireItem(s, "TransferProgram1");
    utilities::TransferRequest request;
    request.destination = o->to;
    request.currency = o->currency;
    request.option = o->option;
    request.detailsOnly = o->detailsOnly;
    StderrProgress progress;
    const auto r = utilities::transferRecords(s, ctx.catalogue(), request, progress);
    fmt::print("Transferred {} asset record(s) to {} at rate {}\n", r.transferred,
               text::upper(text::trim(o->to)), r.rate.toString(4));
    if (r.failures.empty()) return;
    std::vector<std::vector<std::string>> rows;
    for (const auto& f : r.failures) {
      // Each failure is split at its first ": ", e.g. "A100: no category" gives A100 and "no
      // category". Without that separator the whole text lands in ASSET_NO and ERROR is empty.
      const auto colon = f.find(": ");
      rows.push_back({f.substr(0, colon), colon == std::string::npos ? "" : f.substr(colon + 2)});
    }
    ctx.print({"ASSET_NO", "ERROR"}, rows);
    // Thrown after the table is printed, so the list is shown before the command fails.
    throw BusinessError(std::to_string(r.failures.size()) +
                        " asset record(s) could not be transferred.");
  });
}

}  // namespace

void addMaintenanceCommands(CLI::App& app, Context& ctx) {
  addMaintain(app, ctx);
  addBackupRestore(app, ctx);
  addTransfer(app, ctx);
}

}  // namespace asset8::cli
