#pragma once

#include <string_view>
#include <vector>

#include "core/money.h"
#include "setup/common.h"

// The defaults a new asset takes from its category: depreciation (CATDEF) and capital
// allowance (CAPDEF). One row per category; the asset register reads the row of the
// asset's category.
namespace asset8::setup {

inline constexpr std::string_view kCategorySetupCaption = "Default Category Setup";
inline constexpr std::string_view kCapitalSetupCaption = "Default Capital Allowance Setup";
inline constexpr std::string_view kDeleteDefaultsQuestion = "Do you want to Delete Record ?";
inline constexpr std::string_view kFullWithInitialPercent =
    "FULL Method is not allow to enter Initial Percent!";
inline constexpr std::string_view kLessInitialWithoutPercent =
    "LESS INITIAL Method Must enter Initial Percent!";
inline constexpr std::string_view kCapitalSetupFooter =
    "<F4>/<Right Click>  - Delete  code   <Insert>/<Double Click> - Add Code      ";

inline constexpr Right kCategorySetupWriteRight{"DefaultCategorySetup1",
                                                "Default Depr.Method for Category"};
inline constexpr Right kCategorySetupDeleteRight{"DefaultCategorySetup1", "Category Setup Delete"};
inline constexpr Right kCapitalSetupWriteRight{"DefaultCapitalSetup1",
                                               "Default Capital Allowance Setup"};
inline constexpr Right kCapitalSetupDeleteRight{"DefaultCapitalSetup1", "Capital Setup Delete"};

// A choice of a pick list: the stored value and what the screen shows.
struct Choice {
  std::string_view value;
  std::string_view caption;
};

// Depreciation methods of the category defaults, and the two conventions.
const std::vector<Choice>& categoryMethods();
const std::vector<Choice>& depreciationConventions();
// Allowance methods ("Full", "Less Initial Amount") and years/rate codes.
const std::vector<Choice>& allowanceMethods();
const std::vector<Choice>& allowanceFactorCodes();

// TFmCategorySetup on CATDEF: Category (a CAT code, its description looked up),
// Description, Residual, Depreciation Method, Factor, By Full/Rate.
class CategoryDefaults : public KeyedTable {
 public:
  explicit CategoryDefaults(app::Session& session);

 protected:
  void validate(db::Record& row, bool inserting) const override;
};

// TFmCapitalSetup on CAPDEF: Category, Method (years/rate), Factor, Default Maximum
// Amount, Initial Capital Allowance Method, Initial Allowance by percent.
class CapitalDefaults : public KeyedTable {
 public:
  explicit CapitalDefaults(app::Session& session);

  // The refusals of a row about to be posted, on their own.
  static void checkInitialPercent(std::string_view method, Money percent);

 protected:
  void validate(db::Record& row, bool inserting) const override;
};

}  // namespace asset8::setup
