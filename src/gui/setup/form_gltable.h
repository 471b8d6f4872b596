#pragma once

#include <string>

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/ledger_codes.h"

namespace asset8::gui {

// TFormGLTABLE "General Ledger Setup Table": the GL accounts of GLCODE. "&Close" posts
// a row in edit and closes. Opened from another screen's look-up it starts a new row
// with the account typed there.
class TFormGLTABLE final : public GridDialog {  // NOLINT(readability-identifier-naming)
  Q_OBJECT
 public:
  TFormGLTABLE(app::Session& session, Prompter& prompter, const std::string& prefilled = {},
               QWidget* parent = nullptr);

  // The account of the current row when the user left with "&Close".
  std::optional<std::string> result() const;

 private:
  setup::GlAccounts accounts_;
  KeyedTableSource source_;
};

// A grid column whose accounts come from GLCODE.
GridColumn glColumn(app::Session& session, Prompter& prompter, QWidget* parent, std::string field,
                    QString title);

}  // namespace asset8::gui
