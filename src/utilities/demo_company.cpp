#include "utilities/demo_company.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "app/session.h"
#include "core/error.h"
#include "core/period.h"
#include "register/asset_register.h"
#include "register/cost_centres.h"
#include "runs/revaluation.h"
#include "security/login.h"
#include "security/passwords.h"
#include "setup/codes.h"
#include "transactions/cost_allocation.h"
#include "transactions/disposal.h"

namespace asset8::utilities {

namespace {

// Answers what the services ask on the way: whether a disposal takes only some units,
// as the step in hand wants; No to anything else, so that nothing is reset behind the
// entries. What they tell is not shown: the entries are the system's own.
class DemoPrompter final : public Prompter {
 public:
  bool partial = false;
  bool confirm(std::string_view text, MessageKind) override {
    return text == transactions::kPartialQuestion && partial;
  }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

// Yes to the questions of deleting the company again after a failure.
class YesPrompter final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return true; }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

struct Code {
  std::string_view code;
  std::string_view description;
};

constexpr std::array kLocations{Code{"HQ", "Head Office"}, Code{"FACTORY", "Factory"},
                                Code{"WAREHSE", "Central Warehouse"},
                                Code{"BRANCH", "Branch Showroom"}};
constexpr std::array kCostCentres{Code{"ADMIN", "Administration"}, Code{"PROD", "Production"},
                                  Code{"SALES", "Sales & Distribution"}};
constexpr std::array kPurchasers{Code{"RECYCLE", "Metal Recyclers"},
                                 Code{"DEALER", "Used Equipment Dealer"}};

// A kind of asset: its name, the range of its cost per unit, how many units a purchase
// takes, and where it is kept and charged.
struct Item {
  std::string_view name;
  double lowCost;
  double highCost;
  int maxUnits;
  int location;    // index into kLocations; -1: any
  int costCentre;  // index into kCostCentres; -1: any
};

// A way a category is depreciated: the method with its factor and the convention ("P",
// "F", or empty for either).
struct Policy {
  std::string_view method;
  double factor;
  std::string_view convention;
};

struct Category {
  Code code;
  int count;
  std::vector<Item> items;
  std::vector<Policy> policies;
};

const std::vector<Category>& categories() {
  static const std::vector<Category> list{
      {{"BLDG", "Buildings"},
       6,
       {{"Factory Building", 1'800'000, 3'200'000, 1, 1, 1},
        {"Warehouse Extension", 650'000, 1'200'000, 1, 2, 2},
        {"Head Office Renovation", 280'000, 520'000, 1, 0, 0},
        {"Canteen Block", 150'000, 260'000, 1, 1, 0}},
       {{"SLY", 50, "F"}, {"SLP", 2, "F"}, {"SLY", 30, "P"}}},
      {{"MACH", "Machinery"},
       60,
       {{"CNC Lathe", 85'000, 240'000, 1, 1, 1},
        {"Milling Machine", 60'000, 180'000, 1, 1, 1},
        {"Hydraulic Press", 45'000, 120'000, 1, 1, 1},
        {"Air Compressor", 8'000, 26'000, 1, 1, 1},
        {"Injection Moulding Machine", 120'000, 350'000, 1, 1, 1},
        {"Forklift Truck 2.5t", 28'000, 46'000, 1, 2, 2},
        {"Packaging Line", 75'000, 160'000, 1, 1, 1},
        {"Welding Set", 3'500, 9'800, 2, 1, 1},
        {"Standby Generator", 40'000, 95'000, 1, 1, 0}},
       {{"SLY", 10, ""}, {"SLM", 120, "P"}, {"SLY", 7, ""}, {"SLP", 15, ""}}},
      {{"VEH", "Motor Vehicles"},
       35,
       {{"Delivery Van", 38'000, 62'000, 1, 2, 2},
        {"Pick-up Truck", 45'000, 78'000, 1, 2, 2},
        {"Executive Saloon", 95'000, 180'000, 1, 0, 0},
        {"Prime Mover", 150'000, 220'000, 1, 2, 2},
        {"10-ft Lorry", 55'000, 90'000, 1, 2, 2},
        {"Dispatch Motorcycle", 6'000, 11'000, 1, 0, 2}},
       {{"SLP", 20, ""}, {"SLY", 5, ""}, {"SLM", 60, "P"}}},
      {{"FURN", "Furniture & Fittings"},
       70,
       {{"Office Workstation Cluster", 2'800, 7'500, 4, 0, 0},
        {"Executive Desk", 1'200, 3'600, 1, 0, 0},
        {"Conference Table", 2'500, 8'000, 1, 0, 0},
        {"Ergonomic Chairs", 280, 650, 40, -1, -1},
        {"Filing Cabinets", 350, 900, 12, -1, 0},
        {"Reception Counter", 6'000, 14'000, 1, 3, 2},
        {"Partition Panels", 4'500, 12'000, 1, 0, 0},
        {"Showroom Display Fittings", 9'000, 28'000, 1, 3, 2},
        {"Pallet Racking", 7'500, 22'000, 1, 2, 2}},
       {{"SLY", 10, ""}, {"SLP", 10, ""}, {"SLY", 8, ""}}},
      {{"COMP", "Computers"},
       90,
       {{"Laptop 14in", 1'300, 2'600, 20, -1, -1},
        {"Desktop PC", 900, 1'800, 15, -1, -1},
        {"File Server", 9'000, 24'000, 1, 0, 0},
        {"Network Switch 48-port", 2'200, 5'500, 2, -1, 0},
        {"Firewall Appliance", 3'500, 9'000, 1, 0, 0},
        {"Colour Laser Printer", 1'200, 4'200, 3, -1, -1},
        {"Storage Array", 18'000, 45'000, 1, 0, 0},
        {"Wireless Access Points", 250, 600, 10, -1, 0}},
       {{"SLM", 36, "P"}, {"SLY", 3, ""}, {"SLP", 33.33, ""}}},
      {{"OFF", "Office Equipment"},
       60,
       {{"Photocopier", 4'500, 12'000, 1, -1, 0},
        {"Air-conditioning Unit", 1'800, 4'800, 6, -1, -1},
        {"Projector", 900, 2'800, 3, -1, 2},
        {"Telephone System", 6'000, 18'000, 1, 0, 0},
        {"CCTV System", 4'000, 15'000, 1, -1, 0},
        {"Time Attendance Terminal", 800, 1'900, 2, 1, 1},
        {"Paper Shredder", 180, 450, 4, -1, 0},
        {"Water Dispenser", 150, 380, 3, -1, 0}},
       {{"SLY", 5, ""}, {"SLP", 20, ""}}},
  };
  return list;
}

// An asset as drawn: what is keyed into the register for it.
struct Drawn {
  std::string no;
  std::string name;
  std::string category;
  std::string method;
  double factor = 0;
  std::string convention;
  double units = 1;
  Money unitCost;
  Date purchase;
  std::string location;
  std::string costCentre;
};

class Builder {
 public:
  Builder(app::Session& session, Progress& progress, Date today)
      : session_(session),
        progress_(progress),
        today_(today),
        assets_(session, prompter_),
        random_(20'240'601) {}

  DemoCompanyResult run() {
    result_.code = session_.companyCode();
    result_.period = session_.period();
    addCodes();
    const std::vector<Drawn> drawn = draw();
    progress_.start(static_cast<long>(drawn.size()), kBuildingDemoText);
    for (const Drawn& d : drawn) {
      add(d);
      progress_.step();
    }
    progress_.finish();
    switchToNetBook(drawn);
    revalue(drawn);
    dispose(drawn);
    splitCostCentres(drawn);
    result_.recalculation =
        runs::runRecalculation(session_, prompter_, progress_, {result_.period, false});
    if (!result_.recalculation.ok()) {
      const runs::FailedAsset& f = result_.recalculation.failed.front();
      throw BusinessError(f.key.assetNo + ": " + f.message);
    }
    return std::move(result_);
  }

 private:
  void addCodes() {
    setup::CodeList categoryList(session_, "CAT");
    for (const Category& c : categories()) {
      categoryList.add(c.code.code, c.code.description);
      result_.categories.emplace_back(c.code.code);
    }
    setup::CodeList locations(session_, "LOC");
    for (const Code& c : kLocations) locations.add(c.code, c.description);
    setup::CodeList centres(session_, "COS");
    for (const Code& c : kCostCentres) centres.add(c.code, c.description);
    setup::CodeList purchasers(session_, transactions::kPurchaserCategory);
    for (const Code& c : kPurchasers) purchasers.add(c.code, c.description);
  }

  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Every asset of every category, in the order they are keyed in.
  std::vector<Drawn> draw() {
    std::vector<Drawn> out;
    const int thisYear = today_.year();
    for (const Category& c : categories()) {
      for (int n = 1; n <= c.count; ++n) {
        const Item& item =
            c.items[static_cast<size_t>(uniform(0, static_cast<int>(c.items.size()) - 1))];
        const Policy& policy =
            c.policies[static_cast<size_t>(uniform(0, static_cast<int>(c.policies.size()) - 1))];
        Drawn d;
        d.no = numbered(c.code.code, n);
        d.name = std::string(item.name);
        d.category = std::string(c.code.code);
        d.method = std::string(policy.method);
        d.factor = policy.factor;
        d.convention = policy.convention.empty() ? (uniform(0, 1) ? "P" : "F")
                                                 : std::string(policy.convention);
        d.units = item.maxUnits > 1 ? uniform(2, item.maxUnits) : 1;
        // Costs in whole dollars for the large items, in cents for the small ones.
        const double cost =
            std::uniform_real_distribution<double>(item.lowCost, item.highCost)(random_);
        d.unitCost = Money::fromDouble(cost >= 10'000 ? std::round(cost / 10) * 10
                                                      : std::round(cost * 100) / 100);
        // Buildings are the oldest; most of the rest was bought in the last six years,
        // a few this year up to today.
        const int year = c.code.code == "BLDG" ? thisYear - uniform(5, 6)
                                               : thisYear - std::min(6, uniform(0, 7));
        const int lastMonth = year == thisYear ? today_.month() : 12;
        const int month = uniform(1, lastMonth);
        const int lastDay = year == thisYear && month == today_.month()
                                ? today_.day()
                                : Date::daysInMonth(year, month);
        d.purchase = Date::fromYmd(year, month, uniform(1, lastDay));
        d.location = std::string(
            kLocations[static_cast<size_t>(item.location >= 0 ? item.location : uniform(0, 3))]
                .code);
        d.costCentre =
            std::string(kCostCentres[static_cast<size_t>(item.costCentre >= 0 ? item.costCentre
                                                                              : uniform(0, 2))]
                            .code);
        out.push_back(std::move(d));
      }
    }
    // Small office items below the capitalisation limit are registered but not
    // depreciated.
    for (Drawn& d : out)
      if (d.category == "OFF" && d.unitCost < Money::fromDouble(500)) d.method = "NC";
    return out;
  }

  static std::string numbered(std::string_view prefix, int n) {
    std::string digits = std::to_string(n);
    return std::string(prefix) + std::string(4 - std::min<size_t>(4, digits.size()), '0') + digits;
  }

  void add(const Drawn& d) {
    reg::AssetEdit e = assets_.startNew();
    assets_.set(e, "ASSET_NO", d.no);
    assets_.set(e, "ASSET_NAME", d.name);
    assets_.set(e, "CATEGORY", d.category);
    assets_.set(e, "LOCATION", d.location);
    assets_.set(e, "COST_CTR", d.costCentre);
    assets_.set(e, "PURCHASE_DATE", d.purchase);
    // The financial year is the calendar year, whose periods are the months: a purchase
    // of an earlier year, before the company's calendar, starts in the month it was made.
    assets_.set(e, "START_DEPR", period::make(d.purchase.year(), d.purchase.month()));
    assets_.set(e, "QUANTITY", d.units);
    assets_.set(e, "PURCHASE_COST", d.unitCost * d.units);
    assets_.set(e, "RESIDUAL", Money());
    assets_.set(e, "STD_METHOD", d.method);
    assets_.set(e, "DEP_FACTOR", d.method == "NC" ? 0.0 : d.factor);
    assets_.set(e, "STD_ISPRORATE_FULL", d.convention);
    assets_.save(e);
    ++result_.assets;
  }

  // Drawn assets bought before this year, in the order drawn, that match.
  template <typename Pred>
  std::vector<const Drawn*> older(const std::vector<Drawn>& drawn, Pred pred) const {
    std::vector<const Drawn*> out;
    for (const Drawn& d : drawn)
      if (d.purchase.year() < today_.year() && d.method != "NC" && pred(d)) out.push_back(&d);
    return out;
  }

  // A register switches an asset to the net-book method once it is on the books, never
  // when it is keyed in: a few machines go over to it this year.
  void switchToNetBook(const std::vector<Drawn>& drawn) {
    const auto machines =
        older(drawn, [](const Drawn& d) { return d.category == "MACH" && d.method == "SLY"; });
    for (size_t i = 0; i < machines.size() && i < 4; ++i) {
      reg::AssetEdit e = assets_.startEdit(reg::AssetKey::live(machines[i]->no));
      assets_.set(e, "STD_METHOD", "SLN");
      assets_.set(e, "DEP_FACTOR", 6.0);
      assets_.save(e);
      switched_.push_back(machines[i]->no);
    }
  }

  bool switched(const std::string& no) const {
    return std::find(switched_.begin(), switched_.end(), no) != switched_.end();
  }

  // The first period of this year as a date: what has happened this year is dated in it,
  // so that it lies before today whatever today is.
  Date yearStart() const { return Date::fromYmd(today_.year(), 1, 1); }

  // A building revalued at the start of the year by a fifth of its cost, and a
  // factory machine's upgrade booked as a revaluation transaction spread over a year.
  void revalue(const std::vector<Drawn>& drawn) {
    const auto buildings = older(drawn, [](const Drawn& d) { return d.category == "BLDG"; });
    if (!buildings.empty()) {
      const Drawn& b = *buildings.front();
      reg::AssetEdit e = assets_.startEdit(reg::AssetKey::live(b.no));
      assets_.set(e, "STD_REVALUE", (b.unitCost * 0.2).roundedTo(0));
      assets_.set(e, "STD_REVALUE_DATE", yearStart());
      e.recalculate = true;
      assets_.save(e);
      ++result_.revaluations;
    }
    const auto machines = older(drawn, [this](const Drawn& d) {
      return d.category == "MACH" && d.units == 1 && !switched(d.no);
    });
    if (!machines.empty()) {
      const Drawn& m = *machines.front();
      runs::RevaluationTransactions(assets_).add(reg::AssetKey::live(m.no),
                                                 {{"REV_DATE", yearStart()},
                                                  {"REV_AMOUNT", (m.unitCost * 0.1).roundedTo(0)},
                                                  {"NUMMTH", 12},
                                                  {"REMARKS", "Control system upgrade"}});
      ++result_.revaluations;
      revalued_.push_back(m.no);
    }
  }

  bool revalued(const std::string& no) const {
    return std::find(revalued_.begin(), revalued_.end(), no) != revalued_.end();
  }

  // Some of the oldest chairs sold, and a few worn-out vehicles and computers scrapped or
  // traded in, all in the first period of this year.
  void dispose(const std::vector<Drawn>& drawn) {
    const auto chairs =
        older(drawn, [](const Drawn& d) { return d.category == "FURN" && d.units >= 10; });
    if (!chairs.empty()) {
      const Drawn& c = *chairs.front();
      const double units = std::floor(c.units / 4);
      disposeOne(c, units, c.unitCost * units * 0.15, kPurchasers[1].code);
      ++result_.partialDisposals;
    }
    for (const std::string_view category : {"VEH", "COMP"}) {
      const bool vehicle = category == "VEH";
      const auto worn = older(drawn, [&](const Drawn& d) {
        return d.category == category && d.units == 1 && d.purchase.year() <= today_.year() - 4;
      });
      for (size_t i = 0; i < worn.size() && i < 2; ++i) {
        const Drawn& d = *worn[i];
        disposeOne(d, d.units, vehicle ? (d.unitCost * 0.3).roundedTo(0) : Money(),
                   kPurchasers[vehicle ? 1 : 0].code);
        ++result_.fullDisposals;
      }
    }
  }

  void disposeOne(const Drawn& d, double units, Money proceeds, std::string_view purchaser) {
    transactions::Disposal screen(session_, prompter_);
    screen.select(reg::AssetKey::live(d.no));
    prompter_.partial = units < d.units;
    const bool started = screen.startNew();
    prompter_.partial = false;
    if (!started) throw BusinessError("Asset " + d.no + " is disposed already");
    if (units < d.units) screen.setUnits(units);
    screen.setPeriod(screen.setDate(yearStart()));
    screen.setTreatment(transactions::Treatment::Prorate);
    screen.setAmount(proceeds.roundedTo(2));
    screen.setPurchaser(purchaser);
    screen.setRemarks(units < d.units ? "Surplus units sold" : "End of useful life");
    screen.save();
  }

  // A few shared machines with years of life ahead charge their depreciation to
  // production and administration: the split is saved in the first period of each year
  // on file and allocated over the rest of that year, as a user does year by year.
  void splitCostCentres(const std::vector<Drawn>& drawn) {
    const auto shared = older(drawn, [this](const Drawn& d) {
      return d.category == "MACH" && d.costCentre == "PROD" && d.factor >= 10 &&
             d.method != "SLP" && !switched(d.no) && !revalued(d.no);
    });
    transactions::CostAllocation screen(session_, prompter_);
    for (size_t i = 0; i < shared.size() && i < 3; ++i) {
      const reg::AssetKey key = reg::AssetKey::live(shared[i]->no);
      std::vector<std::string> firstPeriods;
      for (const std::string& p : reg::CostCentreRows(session_.store(), key).periods())
        if (firstPeriods.empty() || firstPeriods.back().substr(0, 4) != p.substr(0, 4))
          firstPeriods.push_back(p);
      screen.select(key);
      for (const std::string& p : firstPeriods) {
        screen.setPeriod(p);
        screen.close();
        screen.addRow("PROD", 70);
        screen.addRow("ADMIN", 30);
        screen.save();
        screen.allocate();
      }
      ++result_.costCentreSplits;
    }
  }

  app::Session& session_;
  Progress& progress_;
  Date today_;
  DemoPrompter prompter_;
  reg::AssetRegister assets_;
  std::mt19937 random_;
  std::vector<std::string> switched_;
  std::vector<std::string> revalued_;
  DemoCompanyResult result_;
};

}  // namespace

DemoCompanyResult buildDemoCompany(app::Catalogue& catalogue, const std::string& code,
                                   const std::string& name, Progress& progress, Date today) {
  const std::string company = app::Catalogue::normalizeCode(code);
  catalogue.createCompany(company, name,
                          {Date::fromYmd(today.year(), 1, 1), Date::fromYmd(today.year(), 12, 31)});
  try {
    security::LoginRequest request;
    request.id = std::string(app::kMasterUser);
    request.password = std::string(security::kResetPassword);
    security::LoginOptions options;
    options.today = today;
    YesPrompter yes;
    options.prompter = &yes;
    app::Session session = security::openSession(catalogue, company, request, options);
    return Builder(session, progress, today).run();
  } catch (...) {
    // A half-made demo would pass for a whole one the next time it is looked for.
    try {
      YesPrompter yes;
      catalogue.deleteCompany(company, yes, [](db::Store&) { return true; });
    } catch (...) {
    }
    throw;
  }
}

}  // namespace asset8::utilities
