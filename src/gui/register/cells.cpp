/*
 * Cell and date helpers for the asset dialogs' grids: fixed makes a selectable cell that cannot be
 * edited, amount formats money with two decimals right-aligned, and dates are written and read in
 * the company's format.
 */
#include "gui/register/cells.h"

#include <QDate>
#include <QTableWidgetItem>

#include "gui/common/message_prompter.h"

namespace asset8::gui::cells {

QTableWidgetItem* fixed(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

QTableWidgetItem* amount(const Money& value, bool editable) {
  auto* item =
      editable ? new QTableWidgetItem(qs(value.toString(2))) : fixed(qs(value.toString(2)));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

namespace {
QString qtFormat(std::string_view dateFormat) {
  // Any format other than DD/MM/YYYY is read month first.
  return dateFormat == "DD/MM/YYYY" ? "dd/MM/yyyy" : "MM/dd/yyyy";
}
}  // namespace

QString dateText(const Date& date, std::string_view dateFormat) {
  if (date.isZero()) return {};
  return qs(date.toText(dateFormat));
}

std::optional<Date> parseDate(const QString& text, std::string_view dateFormat) {
  const QString t = text.trimmed();
  // Blank or all-space text gives the default Date rather than a failure.
  if (t.isEmpty()) return Date();
  const QDate d = QDate::fromString(t, qtFormat(dateFormat));
  // A date must pass both Qt's check and Date's own before it is built.
  if (!d.isValid() || !Date::isValidYmd(d.year(), d.month(), d.day())) return std::nullopt;
  return Date::fromYmd(d.year(), d.month(), d.day());
}

}  // namespace asset8::gui::cells
