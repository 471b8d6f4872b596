// Changes across the selected assets: the global change, each asset saved through the
// register.
#include <fmt/core.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/progress.h"
#include "core/error.h"
#include "core/text.h"
#include "query/apply.h"
#include "register/bulk_edit.h"
#include "security/audit.h"
#include "security/rights.h"

namespace asset8::cli {

namespace {

// Options of bulk set, kept in a shared_ptr so the callback, which runs after parsing, still sees
// the parsed values.
struct BulkOptions {
  CompanyOptions company;
  std::vector<std::string> pairs;
  std::string query;
  bool recalculate = false;
};

// FIELD=VALUE pairs read against the catalogue of the global change. Several fields are
// keyed into each asset before its one save, so the save checks them together.
std::vector<reg::BulkValue> valuesOf(db::Store& store, const std::vector<std::string>& pairs) {
  std::vector<reg::BulkValue> out;
  for (const std::string& pair : pairs) {
    const auto eq = pair.find('=');
    // A pair without '=' or starting with it, like "=5", is refused; only the first '=' splits, so
    // "NOTE=a=b" sets NOTE to "a=b", and an empty value after '=' is kept.
    if (eq == std::string::npos || eq == 0) throw UsageError(pair + ": expected FIELD=VALUE");
    // Only the field name is trimmed; the value goes on exactly as typed.
    const std::string field = text::trim(pair.substr(0, eq));
    const auto entry = reg::globalFieldOf(store, field);
    if (!entry) {
      // For an unknown field the error lists every field of the global change, comma-separated, so
      // the name can be corrected.
      std::string known;
      for (const reg::GlobalField& f : reg::globalFields(store))
        known += (known.empty() ? "" : ", ") + f.field;
      throw UsageError(pair + ": " + field + " is not a field of the global change (" + known +
                       ")");
    }
    // The value is keyed by the catalogue entry's number, not its name; pairs are kept in the
    // order given and a repeated field is not merged.
    out.push_back({entry->no, pair.substr(eq + 1)});
  }
  return out;
}

}  // namespace

void addBulkCommands(CLI::App& app, Context& ctx) {
  auto* bulk = app.add_subcommand("bulk", "Changes across the selected assets");
  // bulk alone, without set, is a parse error.
  bulk->require_subcommand(1);

  auto o = std::make_shared<BulkOptions>();
  auto* set = bulk->add_subcommand(
      "set",
      "Global change: set fields in every selected asset (of a saved query), each asset saved "
      "and recomputed; asks first (--yes/--no); exit 1 when some asset was refused");
  o->company.add(*set, false);
  set->add_option("FIELD=VALUE", o->pairs, "The fields and their values (dates YYYY-MM-DD)")
      ->required();
  set->add_option("--query", o->query, "Only the assets of this saved query");
  set->add_flag("--recalculate", o->recalculate,
                "\"Recalculate Accm.Depr ?\": rebuild each asset from its start year");
  addAnswerFlags(*set, ctx);
  // The pairs are read only after the login and the rights check, because they are looked up in
  // the company's store; the entry into the global change is logged before any of them is checked.
  set->callback([&ctx, o] {
    app::Session s = loginFromOptions(ctx, o->company);
    security::requireItem(s, "GlobalChange2");
    security::logOperation(s, security::op::kGlobalChangesLogIn);
    const std::vector<reg::BulkValue> values = valuesOf(s.store(), o->pairs);
    StderrProgress progress;
    const auto limit = query::queryLimit(s, text::upper(o->query), ctx.prompter(), progress);
    reg::GlobalChange change(s, ctx.prompter());
    const reg::BulkPlan plan = change.plan({values, limit, o->recalculate});
    fmt::print("{}\n", plan.preview());
    // An empty plan still prints its preview, then ends with exit 0 without running the change.
    if (plan.assets.empty()) {
      fmt::print("Nothing to change.\n");
      return;
    }
    const auto result = change.run(plan, progress);
    // No result at all means the run stopped before changing anything, and the command is refused.
    if (!result) throw BusinessError("Nothing was changed.");
    fmt::print("{}\n", result->report());
    // Warnings name each asset by its trimmed asset number and go to stderr, apart from the report
    // on stdout.
    for (const reg::BulkNote& n : result->warnings)
      fmt::print(stderr, "{}: {}\n", text::trim(n.key.assetNo), n.text);
    // A store failure is raised ahead of the count of unchanged assets.
    if (result->failure) throw StoreError(*result->failure);
    // With a total of 10 and 7 changed the refusal reads "3 of 10 assets were not changed.", the
    // exit 1 the help text promises.
    if (!result->complete())
      throw BusinessError(std::to_string(result->total - result->changed) + " of " +
                          std::to_string(result->total) + " assets were not changed.");
  });
}

}  // namespace asset8::cli
