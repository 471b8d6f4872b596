/*
 * Builds the grid dialog of per-category depreciation defaults over a setup::CategoryDefaults
 * source. It also provides gridChoices, which turns setup choice lists into the value and caption
 * pairs a grid column offers. The category column looks codes up in the CAT code list, and the
 * method and By columns take their choices from the setup services.
 */
#include "gui/setup/form_category_setup.h"

#include "gui/common/message_prompter.h"
#include "gui/setup/form_code.h"

namespace asset8::gui {

// Keeps the input order and turns each choice into a (value, caption) pair, so an empty input
// gives an empty list.
std::vector<std::pair<QString, QString>> gridChoices(const std::vector<setup::Choice>& choices) {
  std::vector<std::pair<QString, QString>> out;
  out.reserve(choices.size());
  for (const auto& c : choices) out.emplace_back(qs(c.value), qs(c.caption));
  return out;
}

TFmCategorySetup::TFmCategorySetup(app::Session& session, Prompter& prompter, QWidget* parent)
    : GridDialog("TFmCategorySetup", qs(setup::kCategorySetupCaption), prompter, parent),
      defaults_(session),
      source_(defaults_) {
  std::vector<GridColumn> columns;
  columns.push_back(codeColumn(session, prompter, this, "CATEGORY_CODE", "Category", "CAT"));
  columns.back().key = true;
  columns.back().searchLabel = "Search Code :";
  GridColumn desc;
  desc.field = "DESC";
  desc.title = "Description";
  desc.maxLength = 40;
  columns.push_back(desc);
  GridColumn residual;
  residual.field = "RESIDUAL_AMT";
  residual.title = "Residual";
  columns.push_back(residual);
  GridColumn method;
  method.field = "DEP_METHOD";
  method.title = "Depreciation Method";
  method.choices = gridChoices(setup::categoryMethods());
  columns.push_back(method);
  GridColumn factor;
  factor.field = "DEP_FACTOR";
  factor.title = "Factor";
  columns.push_back(factor);
  GridColumn by;
  by.field = "DEP_BY";
  by.title = "By Full/Rate";
  by.choices = gridChoices(setup::depreciationConventions());
  columns.push_back(by);
  setGrid(new TableGrid(source_, std::move(columns), prompter, this), nullptr,
          "<F4> - Delete   <Insert>/<Double Click> - Add   <Alt+Down> - Look up");
  resize(860, 420);
}

}  // namespace asset8::gui
