// asset8-cli: the command-line face of Asset8's services, for scripting and batch runs.
#include <CLI/CLI.hpp>
#include <map>

#include "cli/context.h"
#include "cli/stop.h"

// Builds the asset8-cli command tree: global --home and --format write into one shared Context,
// each add function registers its commands with callbacks holding that context, stop handlers are
// installed, and cli::run parses and dispatches. Exactly one top-level command is required.
// --format accepts table, csv or json in any letter case and stores the matching Format value.
int main(int argc, char** argv) {
  using namespace asset8;
  cli::Context ctx;
  CLI::App app{"Asset8 fixed-asset register, command line", "asset8-cli"};
  app.require_subcommand(1);
  app.add_option("--home", ctx.home,
                 "Installation folder (default $ASSET8_HOME, else ~/.local/share/asset8)");
  const std::map<std::string, cli::Format> formats{
      {"table", cli::Format::Table}, {"csv", cli::Format::Csv}, {"json", cli::Format::Json}};
  app.add_option("--format", ctx.format, "Output format: table, csv or json")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case));
  cli::addCompanyCommands(app, ctx);
  cli::addPeriodCommands(app, ctx);
  cli::addSqlCommand(app, ctx);
  cli::addSecurityCommands(app, ctx);
  cli::addSetupCommands(app, ctx);
  cli::addAssetCommands(app, ctx);
  cli::addDeprCommands(app, ctx);
  cli::addDisposeCommands(app, ctx);
  cli::addRunCommands(app, ctx);
  cli::addReportCommands(app, ctx);
  cli::addMaintenanceCommands(app, ctx);
  cli::addQueryCommands(app, ctx);
  cli::addBulkCommands(app, ctx);
  cli::addMassDisposeCommands(app, ctx);
  cli::installStopHandlers();

  return cli::run(app, argc, argv);
}
