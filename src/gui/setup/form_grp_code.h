#pragma once

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/codes.h"

namespace asset8::gui {

// TFormGrpCode "Code Setup": the asset groups of GRPCODE as a code list (code and
// description, the code-list rules).
class TFormGrpCode final : public GridDialog {
  Q_OBJECT
 public:
  TFormGrpCode(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

 private:
  setup::GroupCodes groups_;
  KeyedTableSource source_;
};

}  // namespace asset8::gui
