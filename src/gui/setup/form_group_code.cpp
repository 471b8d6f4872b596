/*
 * Builds the asset-group defaults dialog. A GroupCodes service opened on its Defaults screen feeds
 * a KeyedTableSource, and a TableGrid shows its rows in seven columns: the key code and
 * description, then a GL account column from glColumn and four code-list columns from codeColumn.
 * The four code-list columns are tied to the lists CAT, LOC, DEP and COS.
 */
#include "gui/setup/form_group_code.h"

#include "gui/common/message_prompter.h"
#include "gui/setup/form_code.h"
#include "gui/setup/form_gltable.h"

namespace asset8::gui {

// groups_ is declared before source_ in the class, so it is constructed first and source_ can be
// built on it.
TFmGroupCode::TFmGroupCode(app::Session& session, Prompter& prompter, QWidget* parent)
    : GridDialog("TFmGroupCode", qs(setup::kGroupDefaultsCaption), prompter, parent),
      groups_(session, setup::GroupCodes::Screen::Defaults),
      source_(groups_) {
  // The two plain columns are sized up front and filled by index. The lookup columns are appended
  // after them, so the key column stays first.
  std::vector<GridColumn> columns(2);
  columns[0].field = "GROUP_CODE";
  columns[0].title = "Group Code";
  columns[0].key = true;
  columns[0].maxLength = 8;
  columns[0].searchLabel = "Search Code :";
  columns[1].field = "GROUP_DESC";
  columns[1].title = "Desc";
  columns[1].maxLength = 30;
  columns.push_back(glColumn(session, prompter, this, "GL_ACCT", "GL"));
  columns.push_back(codeColumn(session, prompter, this, "CATEGORY", "Category", "CAT"));
  columns.push_back(codeColumn(session, prompter, this, "LOCATION", "Location", "LOC"));
  columns.push_back(codeColumn(session, prompter, this, "DEPT", "Business Area", "DEP"));
  columns.push_back(codeColumn(session, prompter, this, "COST_CTR", "Cost Center", "COS"));
  setGrid(new TableGrid(source_, std::move(columns), prompter, this), nullptr,
          "<F4>/<Right Click> - Delete   <Insert>/<Double Click> - Add   <Alt+Down> - Look up");
  resize(820, 420);
}

}  // namespace asset8::gui
