#pragma once

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/ledger_codes.h"

namespace asset8::gui {

// TForm17 "Map GL to Nature": the GL account of each nature code.
class TForm17 final : public GridDialog {
  Q_OBJECT
 public:
  TForm17(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

 private:
  setup::NatureGl mapping_;
  KeyedTableSource source_;
};

}  // namespace asset8::gui
