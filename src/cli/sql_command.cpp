#include "cli/context.h"
#include "core/error.h"
#include "db/dialect.h"

namespace asset8::cli {

void addSqlCommand(CLI::App& app, Context& ctx) {
  struct SqlOptions {
    CompanyOptions company;
    std::string sql;
  };
  auto opts = std::make_shared<SqlOptions>();
  auto* cmd = app.add_subcommand("sql", "Run a SELECT on a company's tables (read-only)");
  opts->company.add(*cmd, false);
  cmd->add_option("SQL", opts->sql, "The SELECT statement")->required();
  cmd->callback([&ctx, opts] {
    if (!db::isSelectStatement(opts->sql))
      throw BusinessError("Only a single SELECT statement can be run here.");
    auto conn = ctx.catalogue().openCompany(opts->company.code, true, true);
    const db::ResultSet rs = conn.store->query(opts->sql);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
      std::vector<std::string> cells;
      for (const auto& v : r) cells.push_back(v.display());
      rows.push_back(std::move(cells));
    }
    ctx.print(rs.columns, rows);
  });
}

}  // namespace asset8::cli
