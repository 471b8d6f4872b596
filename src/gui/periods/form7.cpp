/*
 * Asks for the first financial year of a new company. Both date edits start at
 * periods::defaultFinancialYear for today. Default resets to that year and accepts at once without
 * validation. Ok accepts only when periods::validateFinancialYear does not throw, and shows the
 * BusinessError message otherwise. choose runs the dialog modally and reads the dates back only
 * after acceptance.
 */
#include "gui/periods/form7.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/error.h"
#include "gui/common/message_prompter.h"
#include "periods/calendar.h"

namespace asset8::gui {

namespace {
// The conversions copy year, month and day as they are and do no checking of their own.
QDate toQDate(Date d) {
  return QDate(d.year(), d.month(), d.day());
}
Date fromQDate(const QDate& q) {
  return Date::fromYmd(q.year(), q.month(), q.day());
}
}  // namespace

TForm7::TForm7(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), start_(new QDateEdit(this)), end_(new QDateEdit(this)) {
  setObjectName("TForm7");
  setWindowTitle("Financial Period Setup");
  for (QDateEdit* e : {start_, end_}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat("dd/MM/yyyy");
  }
  start_->setObjectName("StartDate");
  end_->setObjectName("EndDate");
  const auto fy = periods::defaultFinancialYear(Date::today());
  setDates(fy.start, fy.end);

  auto* form = new QFormLayout;
  form->addRow("Start Date", start_);
  form->addRow("End Date", end_);

  auto* buttons = new QDialogButtonBox(this);
  // ActionRole keeps the button box from closing the dialog itself; BtnDefaultClick decides.
  auto* def = buttons->addButton("Default", QDialogButtonBox::ActionRole);
  def->setObjectName("BtnDefault");
  def->setToolTip("Default financial period from 1 JAN to 31 DEC");
  // The box's accepted signal is not connected, so only BtnOkClick's accept closes the dialog from
  // Ok.
  auto* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("BtnOk");
  ok->setDefault(true);
  connect(def, &QPushButton::clicked, this, &TForm7::BtnDefaultClick);
  connect(ok, &QPushButton::clicked, this, &TForm7::BtnOkClick);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

Date TForm7::startDate() const {
  return fromQDate(start_->date());
}
Date TForm7::endDate() const {
  return fromQDate(end_->date());
}

void TForm7::setDates(Date start, Date end) {
  start_->setDate(toQDate(start));
  end_->setDate(toQDate(end));
}

void TForm7::BtnDefaultClick() {
  const auto fy = periods::defaultFinancialYear(Date::today());
  setDates(fy.start, fy.end);
  // The default year is taken as it comes, with no validateFinancialYear call.
  accept();
}

void TForm7::BtnOkClick() {
  try {
    periods::validateFinancialYear(startDate(), endDate());
    accept();
  } catch (const BusinessError& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

std::optional<TForm7::Choice> TForm7::choose() {
  // Closing the window without Default or Ok abandons the new company rather than
  // taking dates nobody confirmed.
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Choice{startDate(), endDate()};
}

}  // namespace asset8::gui
