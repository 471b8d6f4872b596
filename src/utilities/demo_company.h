#pragma once

// The demo company: a company a new user can open and look around in, with a register
// that looks like a real one. It is made only through the services the screens use (code
// lists, the asset register, revaluations, disposals, the cost-centre allocation and the
// recalculation run), so that what the user sees is what the system itself would have
// made of the same entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "core/date.h"
#include "core/prompter.h"
#include "runs/recalculation.h"

namespace asset8::utilities {

inline constexpr std::string_view kDemoCompanyCode = "DEMO";
inline constexpr std::string_view kDemoCompanyName = "Demo Trading Pte Ltd";
inline constexpr std::string_view kBuildingDemoText = "Building the demo company";

struct DemoCompanyResult {
  std::string code;
  // The working period the register is recalculated to: the one that contains today.
  std::string period;
  // Asset numbers keyed in (a partial disposal adds a record under the same number).
  std::int64_t assets = 0;
  std::vector<std::string> categories;
  std::int64_t revaluations = 0;
  std::int64_t partialDisposals = 0;
  std::int64_t fullDisposals = 0;
  std::int64_t costCentreSplits = 0;
  runs::RecalculationResult recalculation;
};

// Creates the company `code` (refused with the catalogue's "Company already exist" when
// it is there) with the calendar year of `today` as its financial year, logs in as MASTER
// and fills the register: a few hundred assets over six categories, four locations and
// three cost centres, bought over the six years before this one and this year, with every
// method and both conventions, a revaluation of an asset and a revaluation transaction,
// one partial and a few full disposals and some depreciation split over two cost centres;
// then the whole register is recalculated to the period of `today`. The assets come from
// a fixed seed, so two demo companies made in the same year are alike.
// Should any step fail, the company is deleted again and the failure passed on.
DemoCompanyResult buildDemoCompany(app::Catalogue& catalogue, const std::string& code,
                                   const std::string& name, Progress& progress,
                                   Date today = Date::today());

}  // namespace asset8::utilities
