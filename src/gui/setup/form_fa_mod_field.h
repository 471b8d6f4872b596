#pragma once

#include <memory>

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/captions.h"

class QComboBox;
class QPushButton;

namespace asset8::gui {

// TFmFAModField "Modify Screen Field Description": the captions of the asset register's
// fields, one register screen at a time.
class TFmFAModField final : public GridDialog {
  Q_OBJECT
 public:
  TFmFAModField(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);
  ~TFmFAModField() override;

  QComboBox* screenBox() const { return screen_; }
  void chooseScreen(const QString& form);

 private:
  class Captions;

  setup::FieldCaptions captions_;
  std::string form_;
  std::unique_ptr<Captions> source_;
  QComboBox* screen_;
};

}  // namespace asset8::gui
