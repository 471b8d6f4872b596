/*
 * Builds the plain code-list dialog for asset groups. GroupCodes on its List screen feeds a
 * KeyedTableSource, and a TableGrid shows two searchable columns: the key code of up to 8
 * characters and a description of up to 30.
 */
#include "gui/setup/form_grp_code.h"

#include "gui/common/message_prompter.h"

namespace asset8::gui {

TFormGrpCode::TFormGrpCode(app::Session& session, Prompter& prompter, QWidget* parent)
    : GridDialog("TFormGrpCode", qs(setup::kCodeSetupCaption), prompter, parent),
      groups_(session, setup::GroupCodes::Screen::List),
      source_(groups_) {
  std::vector<GridColumn> columns(2);
  columns[0].field = "GROUP_CODE";
  columns[0].title = "CODE";
  columns[0].key = true;
  columns[0].maxLength = 8;
  columns[0].searchLabel = "Search Code :";
  columns[1].field = "GROUP_DESC";
  columns[1].title = "DESC";
  columns[1].maxLength = 30;
  columns[1].searchLabel = "Search Desc :";
  setGrid(new TableGrid(source_, std::move(columns), prompter, this), nullptr,
          "<F4>/<Right Click> - Delete code   <Insert>/<Double Click> - Add Code   <Esc> - Cancel");
}

}  // namespace asset8::gui
