/*
 * Builds the grid dialog that pairs nature codes with GL accounts over a setup::NatureGl mapping.
 * The nature column looks codes up in the NTR code list, and the GL column looks them up in the GL
 * account table.
 */
#include "gui/setup/form17.h"

#include "gui/common/message_prompter.h"
#include "gui/setup/form_code.h"
#include "gui/setup/form_gltable.h"

namespace asset8::gui {

TForm17::TForm17(app::Session& session, Prompter& prompter, QWidget* parent)
    : GridDialog("TForm17", qs(setup::kNatureGlCaption), prompter, parent),
      mapping_(session),
      source_(mapping_) {
  std::vector<GridColumn> columns;
  columns.push_back(codeColumn(session, prompter, this, "NATURE_CODE", "Nature", "NTR"));
  columns.back().key = true;
  columns.back().searchLabel = "Search Code :";
  columns.push_back(glColumn(session, prompter, this, "GL_CODE", "GL"));
  // Overrides the 30-character limit that glColumn sets, so GL codes typed here are capped at 20
  // characters.
  columns.back().maxLength = 20;
  setGrid(new TableGrid(source_, std::move(columns), prompter, this), nullptr,
          "<F4> - Delete   <Insert>/<Double Click> - Add   <Alt+Down> - Look up");
}

}  // namespace asset8::gui
