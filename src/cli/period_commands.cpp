/*
 * Registers the `period` command group, and its three subcommands each open the company store
 * named by their options. `list` prints the PGRP_TRX calendar rows, either all of them or one
 * year's. `of-date` prints the period a date falls in. `date` prints the last day of a YYYYMM
 * period, or its first day with `--begin`. Each subcommand keeps its parsed options in a
 * `shared_ptr` that its callback captures, so the storage CLI11 writes into outlives this
 * function. Each callback checks its input before it opens the store.
 */
#include <fmt/core.h>

#include "cli/context.h"
#include "core/error.h"
#include "core/period.h"
#include "periods/calendar.h"

namespace asset8::cli {

void addPeriodCommands(CLI::App& app, Context& ctx) {
  auto* period = app.add_subcommand("period", "The financial period calendar");
  period->require_subcommand(1);

  struct ListOptions {
    CompanyOptions company;
    int year = 0;
  };
  // The options are shared between CLI11, which fills them while parsing, and the callback, which
  // reads them later.
  auto list = std::make_shared<ListOptions>();
  auto* ls = period->add_subcommand("list", "The periods of the calendar");
  list->company.add(*ls, false);
  ls->add_option("--year", list->year, "Financial year YYYY");
  ls->callback([&ctx, list] {
    auto conn = ctx.catalogue().openCompany(list->company.code);
    db::Read read{"PGRP_TRX", {}, {"YEAR", "PERIOD"}, {}};
    // A year of 0 is the default when `--year` is absent, and it leaves the read unfiltered, so
    // every year's periods are printed.
    if (list->year) read.filter(db::eq("YEAR", list->year));
    std::vector<std::vector<std::string>> rows;
    conn.store->each(read, [&](const db::Record& r) {
      rows.push_back({r.str("PERIOD"), r.date("START_DATE").toIso(), r.date("MID_DATE").toIso(),
                      r.date("END_DATE").toIso()});
      return true;
    });
    ctx.print({"PERIOD", "START_DATE", "MID_DATE", "END_DATE"}, rows);
  });

  struct OfDateOptions {
    CompanyOptions company;
    std::string date;
  };
  auto ofDate = std::make_shared<OfDateOptions>();
  auto* od = period->add_subcommand("of-date", "The period a date falls in");
  ofDate->company.add(*od, false);
  od->add_option("DATE", ofDate->date, "YYYY-MM-DD")->required();
  od->callback([&ctx, ofDate] {
    auto d = Date::parseIso(ofDate->date);
    // A malformed date fails as a validation error before any company is opened.
    if (!d) throw CLI::ValidationError("DATE", "expected YYYY-MM-DD, got " + ofDate->date);
    auto conn = ctx.catalogue().openCompany(ofDate->company.code);
    // Which of the two lookups answers depends on a setting read from this company's store.
    const bool byRange = periods::dateRangeMappingEnabled(*conn.store);
    fmt::print("{}\n", byRange ? periods::periodOfDateByRange(*conn.store, *d)
                               : periods::periodOfDate(*conn.store, *d));
  });

  struct DateOptions {
    CompanyOptions company;
    std::string period;
    bool begin = false;
  };
  auto date = std::make_shared<DateOptions>();
  auto* dt = period->add_subcommand("date", "The calendar date of a period (its last day)");
  date->company.add(*dt, false);
  dt->add_option("PERIOD", date->period, "YYYYMM")->required();
  dt->add_flag("--begin", date->begin, "The first day of the month instead");
  dt->callback([&ctx, date] {
    // The period's shape is checked before the company is opened, so a malformed period never
    // touches the store.
    if (!period::isWellFormed(date->period))
      throw CLI::ValidationError("PERIOD", "Period must in 999999 format !");
    auto conn = ctx.catalogue().openCompany(date->company.code);
    fmt::print("{}\n",
               periods::calendarDateOfPeriod(*conn.store, date->period, date->begin).toIso());
  });
}

}  // namespace asset8::cli
