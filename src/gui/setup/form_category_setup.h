#pragma once

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/category_defaults.h"

namespace asset8::gui {

// TFmCategorySetup "Default Category Setup": the depreciation defaults a new asset takes
// from its category.
class TFmCategorySetup final : public GridDialog {
  Q_OBJECT
 public:
  TFmCategorySetup(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

 private:
  setup::CategoryDefaults defaults_;
  KeyedTableSource source_;
};

// A pick list of the setup services as grid choices.
std::vector<std::pair<QString, QString>> gridChoices(const std::vector<setup::Choice>& choices);

}  // namespace asset8::gui
