// asset8-cli depr: the depreciation schedule of one asset, worked out without a company.
#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cli/context.h"
#include "core/error.h"
#include "engine/calculators.h"
#include "engine/period_math.h"
#include "engine/schedule.h"

namespace asset8::cli {

namespace {

// Amounts and periods stay text until preview runs, so each error can name its option; an amount
// left out reads as "0", --rev-start as "000000", --residue-last as "N", and --to-year 0 means the
// year of the end period.
struct PreviewOptions {
  std::string method;
  double factor = 0;
  std::string convention;
  std::string start;
  std::string cost = "0";
  std::string install = "0";
  std::string residual = "0";
  std::string firstPeriod = "0";
  std::string revalue = "0";
  std::string revStart = "000000";
  std::string residueLast = "N";
  int toYear = 0;
};

// Converts through unsigned char so toupper never gets a negative char.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A bad amount names its option and exits with the usage code through run.
Money amountOption(const std::string& option, const std::string& text) {
  const auto m = Money::parse(text);
  if (!m) throw CLI::ValidationError(option, "expected an amount, got " + text);
  return *m;
}

// The asset as the register stores it after the posting rules of a save: total cost,
// the last period of depreciation, a live record without a disposal.
engine::AssetFigures assetOf(const PreviewOptions& o) {
  engine::AssetFigures a;
  a.DISPOSE_DATE = Date::zero();
  a.STD_METHOD = upper(o.method);
  a.STD_ISPRORATE_FULL = upper(o.convention);
  a.DEP_FACTOR = o.factor;
  a.PURCHASE_COST = amountOption("--cost", o.cost);
  a.INSTALL_COST = amountOption("--install", o.install);
  // Total cost is the sum the schedule works from, for example 1000 purchase plus 50 install gives
  // 1050.
  a.TOTAL_COST = a.PURCHASE_COST + a.INSTALL_COST;
  a.RESIDUAL = amountOption("--residual", o.residual);
  a.FIRST_PERIOD_DEP_AMT = amountOption("--first-period", o.firstPeriod);
  a.STD_REVALUE = amountOption("--revalue", o.revalue);
  a.START_DEPR = o.start;
  a.START_REV_DEP = o.revStart;
  // The end period is worked out from the start, the prorate flag ("P"), the factor and the method
  // before preview has checked the convention.
  a.RETIRE_DATE =
      engine::endPeriodOf(a.START_DEPR, a.STD_ISPRORATE_FULL == "P", a.DEP_FACTOR, a.STD_METHOD);
  return a;
}

// The save's own refusals, in its order, before anything is posted.
void checkAsTheSaveDoes(const engine::AssetFigures& a) {
  if (a.STD_METHOD == "SLM" && a.STD_ISPRORATE_FULL == "F")
    throw BusinessError("SLM method only available by Prorate.");
  // The month is compared as text, so "13" is refused; START_DEPR is already known to be six
  // characters long.
  if (engine::compareText(std::string_view(a.START_DEPR).substr(4, 2), "12") > 0)
    throw BusinessError("Invalid Start Depreciation Period.");
}

void preview(Context& ctx, const PreviewOptions& o) {
  // Only the length and a numeric year are checked here; the month is left to checkAsTheSaveDoes.
  if (o.start.size() != 6 || !engine::hasNumericYear(o.start))
    throw CLI::ValidationError("--start", "expected YYYYMM, got " + o.start);
  if (o.revStart.size() != 6)
    throw CLI::ValidationError("--rev-start", "expected YYYYMM, got " + o.revStart);
  const std::string residueLast = upper(o.residueLast);
  if (residueLast != "Y" && residueLast != "N")
    throw CLI::ValidationError("--residue-last", "expected Y or N, got " + o.residueLast);
  engine::AssetFigures a = assetOf(o);
  // The convention is checked after assetOf, so a bad amount is reported before a bad convention.
  if (a.STD_ISPRORATE_FULL != "P" && a.STD_ISPRORATE_FULL != "F")
    throw CLI::ValidationError("--convention", "expected P or F, got " + o.convention);
  checkAsTheSaveDoes(a);
  // NC passes the save's checks first, then prints no schedule and exits 0.
  if (a.STD_METHOD == "NC") {
    fmt::print("Method NC is not depreciated: the asset keeps no depreciation rows.\n");
    return;
  }
  // A factor of zero only warns, on stderr, and the schedule is still worked out.
  if (a.DEP_FACTOR == 0) fmt::print(stderr, "Warning ! Depreciation Factor not yet enter\n");

  const int startYear = engine::yearKey(std::string_view(a.START_DEPR).substr(0, 4));
  int toYear = o.toYear;
  // By default the last year is the later of the start year and the end period's year, so a start
  // of 202403 with an end period in 2028 shows 2024 through 2028.
  if (toYear == 0) {
    toYear = std::max(startYear, engine::yearKey(std::string_view(a.RETIRE_DATE).substr(0, 4)));
  }
  // An explicit --to-year before the start year or past 9999 is refused.
  if (toYear < startYear || toYear > 9999)
    throw CLI::ValidationError("--to-year", "expected a year from " + std::to_string(startYear));

  engine::CompanyParams company;
  company.RESIDUE_LAST = residueLast;
  // The two switches post as a save with the accumulation recalculated does: history rows plus the
  // adjusted accumulated depreciation column.
  const engine::PostingSwitches recalculate{.history = true, .accAdjDepColumn = true};
  std::vector<engine::DeprRow> depr;
  std::vector<engine::AccDepRow> accDep;
  std::vector<std::vector<std::string>> out;
  // Every year from the start, in order, as a save with the accumulation recalculated
  // does: each year sees the rows of the years before it and may fix the first-period
  // amount the next year posts with.
  for (int y = startYear; y <= toYear; ++y) {
    const std::string year = engine::yearText(y);
    // Each year is posted at period YYYY12 with all rows of the years before it; the third part of
    // the input is left empty.
    const engine::YearPosting posted =
        engine::postYear(a, {depr, accDep, {}}, company, year + "12", recalculate);
    depr.insert(depr.end(), posted.depr.begin(), posted.depr.end());
    accDep.push_back(posted.accDep);
    // A first-period amount fixed by this year's posting is carried into the next year's.
    if (posted.firstPeriodDepAmt) a.FIRST_PERIOD_DEP_AMT = *posted.firstPeriodDepAmt;
    // ACC_DEP and END_PERIOD belong to the year and repeat on each of its rows.
    for (const engine::DeprRow& row : posted.depr)
      out.push_back({row.YEAR, row.PERIOD, row.AMOUNT.toString(2), row.AMT_CCA.toString(2),
                     posted.accDep.ACC_DEP.toString(2), posted.endPeriod});
  }
  ctx.print({"YEAR", "PERIOD", "AMOUNT", "AMT_CCA", "ACC_DEP", "END_PERIOD"}, out);
}

}  // namespace

void addDeprCommands(CLI::App& app, Context& ctx) {
  auto* depr = app.add_subcommand("depr", "Depreciation schedules");
  depr->require_subcommand(1);

  auto o = std::make_shared<PreviewOptions>();
  auto* pv = depr->add_subcommand(
      "preview",
      "The schedule a new asset gets when saved with the accumulation recalculated, "
      "without a company");
  pv->add_option("--method", o->method, "SLY, SLP, SLM, SLN, SNM or NC")->required();
  pv->add_option("--factor", o->factor, "Life in years (SLY), rate in % (SLP), months (SLM)");
  pv->add_option("--convention", o->convention, "P prorated (monthly) or F full (yearly)")
      ->required();
  pv->add_option("--start", o->start, "Start depreciation period YYYYMM")->required();
  pv->add_option("--cost", o->cost, "Purchase cost");
  pv->add_option("--install", o->install, "Install cost");
  pv->add_option("--residual", o->residual, "Residual value");
  pv->add_option("--first-period", o->firstPeriod, "First period depreciation amount");
  auto* revalue = pv->add_option("--revalue", o->revalue, "Revaluation amount");
  auto* revStart =
      pv->add_option("--rev-start", o->revStart, "Start period of the revaluation YYYYMM");
  // --revalue needs --rev-start, while --rev-start alone is accepted.
  revalue->needs(revStart);
  pv->add_option("--residue-last", o->residueLast, "Y holds the residual back to the end");
  pv->add_option("--to-year", o->toYear, "Last year shown (default: the year of the end period)");
  pv->callback([&ctx, o] { preview(ctx, *o); });
}

}  // namespace asset8::cli
