#pragma once

#include <QDialog>
#include <optional>

#include "core/date.h"
#include "core/prompter.h"

class QDateEdit;

namespace asset8::gui {

// TForm7 "Financial Period Setup": the first financial year of a new company.
class TForm7 final : public QDialog {
  Q_OBJECT
 public:
  TForm7(Prompter& prompter, QWidget* parent = nullptr);

  Date startDate() const;
  Date endDate() const;
  void setDates(Date start, Date end);

  // Shows the dialog; the chosen year, or nullopt when the creation is abandoned.
  struct Choice {
    Date start;
    Date end;
  };
  std::optional<Choice> choose();

 public slots:
  void BtnDefaultClick();
  void BtnOkClick();

 private:
  Prompter& prompter_;
  QDateEdit* start_;
  QDateEdit* end_;
};

}  // namespace asset8::gui
