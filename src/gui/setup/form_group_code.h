#pragma once

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/codes.h"

namespace asset8::gui {

// TFmGroupCode "Group Code Description": the classification each asset group gives its
// assets (GL account, category, location, business area, cost centre).
class TFmGroupCode final : public GridDialog {
  Q_OBJECT
 public:
  TFmGroupCode(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

 private:
  setup::GroupCodes groups_;
  KeyedTableSource source_;
};

}  // namespace asset8::gui
