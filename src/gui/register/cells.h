#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "core/date.h"
#include "core/money.h"

class QTableWidgetItem;

// What the asset dialogs' grids and boxes share: read-only cells, amounts right-aligned
// with two decimals, dates in the company's date format.
namespace asset8::gui::cells {

QTableWidgetItem* fixed(const QString& text);
QTableWidgetItem* amount(const Money& value, bool editable = false);
// A date as the company writes it; empty for the zero date.
QString dateText(const Date& date, std::string_view dateFormat);
// A typed date in the company's format: nullopt when it is not one, the zero date when
// nothing was typed.
std::optional<Date> parseDate(const QString& text, std::string_view dateFormat);

}  // namespace asset8::gui::cells
