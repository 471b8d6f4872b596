#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/codes.h"

namespace asset8::gui {

// TFormCode "Code Setup", one code list of CODE, titled after its category. Opened from
// the control centre, or from another screen's look-up with the code typed there: the
// list then starts a new row with that code (or stands on it when it is there).
class TFormCode final : public GridDialog {
  Q_OBJECT
 public:
  TFormCode(app::Session& session, std::string_view category, Prompter& prompter,
            const std::string& prefilled = {}, QWidget* parent = nullptr);

  // The code of the current row when the user left with "&Close"; nullopt otherwise.
  std::optional<std::string> result() const;

 private:
  setup::CodeList list_;
  KeyedTableSource source_;
};

// Opens the code list of a category for a look-up and returns the chosen code.
std::optional<std::string> openCodeList(app::Session& session, std::string_view category,
                                        Prompter& prompter, const std::string& prefilled,
                                        QWidget* parent);

// A grid column whose codes come from a code list of CODE.
GridColumn codeColumn(app::Session& session, Prompter& prompter, QWidget* parent, std::string field,
                      QString title, std::string_view category);

}  // namespace asset8::gui
