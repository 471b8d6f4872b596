#include "cli/context.h"
#include "core/error.h"
#include "db/user_query.h"
#include "security/login.h"

namespace asset8::cli {

namespace {

// Who may read a company's tables directly: the accounts that the utilities are for.
constexpr std::string_view kSqlRefused = "The sql command is for MASTER and the service user only.";

std::string periodForQuery(db::Store& store) {
  std::string today = security::defaultLoginPeriod(store);
  if (today.size() >= 4 && store.seek("FASYS", "PRIMARY", {db::Value(today.substr(0, 4))}))
    return today;
  const auto last = store.first(db::Read{"FASYS", {}, {"YEAR DESC"}, 1});
  return last ? last->str("YEAR") + "01" : today;
}

}  // namespace

void addSqlCommand(CLI::App& app, Context& ctx) {
  struct SqlOptions {
    CompanyOptions company;
    std::string sql;
  };
  auto opts = std::make_shared<SqlOptions>();
  auto* cmd = app.add_subcommand(
      "sql", "Run a SELECT on a company's tables (read-only; MASTER or the service user)");
  opts->company.add(*cmd, false);
  cmd->add_option("SQL", opts->sql, "The SELECT statement")->required();
  cmd->callback([&ctx, opts] {
    // A connection of its own that cannot write, for the query alone.
    auto conn = ctx.catalogue().openCompany(opts->company.code, true, true);
    // The working period does not matter to a query: without -P the login takes the
    // period of today, or the first period of the last year the company has.
    CompanyOptions login = opts->company;
    if (login.period.empty()) login.period = periodForQuery(*conn.store);
    const app::Session session = loginFromOptions(ctx, login);
    if (!session.isBuiltIn()) throw BusinessError(std::string(kSqlRefused));
    // What the engine refuses in a typed query (a write on the read-only connection, a
    // table the query may not read) is the user's query refused, not the store failing.
    db::ResultSet rs;
    try {
      rs = conn.store->userQuery(opts->sql);
    } catch (const StoreError& e) {
      throw BusinessError(e.what());
    }
    // An aggregate over a money column comes back as a count of ten-thousandths; it is
    // shown as the money it is. Columns read straight from a table are typed already.
    const auto money = db::moneyAggregateItems(opts->sql, conn.store->schema());
    const bool aligned = money.size() == rs.columns.size();
    std::vector<std::vector<std::string>> rows;
    rows.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
      std::vector<std::string> cells;
      for (size_t c = 0; c < r.size(); ++c) {
        const bool isMoney = aligned && money[c] && !rs.origins[c];
        cells.push_back(isMoney ? db::aggregateAsMoney(r[c]).display() : r[c].display());
      }
      rows.push_back(std::move(cells));
    }
    ctx.print(rs.columns, rows);
  });
}

}  // namespace asset8::cli
