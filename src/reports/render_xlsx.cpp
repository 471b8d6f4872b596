/*
 * Writes a document to a one-sheet XLSX workbook with libxlsxwriter. Sheet wraps the workbook. Its
 * constructor creates the workbook and open() adds the worksheet. text() and number() write cells
 * left to right in the current row, nextRow() moves down, and close() saves the file. Any library
 * error becomes a BusinessError naming the file. writeXlsx sets the column widths first, then
 * writes the title, the headings and each table below the last. Each distinct pair of number
 * format and boldness gets one format object, reused for every later cell.
 */
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/error.h"
#include "reports/render.h"

namespace asset8::reports {

namespace {

// Excel's width unit is the width of a digit of its default font, about 1.9 mm.
constexpr double kMmPerCharacter = 1.9;
constexpr size_t kSheetNameLength = 31;

// Excel refuses these in a sheet name, and names longer than 31 characters.
std::string sheetName(const std::string& name) {
  std::string clean;
  for (char c : name) {
    // Forbidden characters are dropped, and runs of spaces, including leading ones, shrink to at
    // most one.
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) continue;
    if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
    clean += c;
  }
  // Cut at a character boundary: counted in characters, stored as UTF-8.
  size_t chars = 0, end = 0;
  // Counts characters by taking one lead byte plus its UTF-8 continuation bytes (10xxxxxx) per
  // pass, so a 40-character name keeps 31 characters whatever its byte length.
  while (end < clean.size() && chars < kSheetNameLength) {
    ++end;
    while (end < clean.size() && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  clean.resize(end);
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '\'')) clean.pop_back();
  while (!clean.empty() && clean.front() == '\'') clean.erase(0, 1);
  // A name left empty after its end apostrophes and trailing spaces are dropped becomes Sheet1.
  return clean.empty() ? "Sheet1" : clean;
}

// The number format that shows an amount as its printed text does: the same decimals,
// thousands separators and brackets for negatives.
std::string numberFormat(std::string_view text) {
  int decimals = 0;
  if (auto dot = text.rfind('.'); dot != std::string_view::npos)
    while (dot + 1 + decimals < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[dot + 1 + decimals])))
      ++decimals;
  // Example: "(1,234.50)" has 2 decimals, a comma and a bracket, giving #,##0.00;(#,##0.00); "17"
  // gives 0.
  std::string format = text.find(',') != std::string_view::npos ? "#,##0" : "0";
  if (decimals > 0) format += "." + std::string(decimals, '0');
  if (text.find('(') != std::string_view::npos) format += ";(" + format + ")";
  return format;
}

class Sheet {
 public:
  explicit Sheet(const std::filesystem::path& file) : file_(file) {
    book_.reset(workbook_new(file.string().c_str()));
    // A null workbook from workbook_new means the file could not be set up.
    if (!book_) fail(LXW_ERROR_CREATING_XLSX_FILE);
    bold_ = addFormat();
    format_set_bold(bold_);
  }

  void open(const std::string& name) {
    const std::string clean = sheetName(name);
    // Validating first makes a refused name report the library's own reason.
    check(workbook_validate_sheet_name(book_.get(), clean.c_str()));
    sheet_ = workbook_add_worksheet(book_.get(), clean.c_str());
    if (!sheet_) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  }

  void text(const std::string& value, bool bold) {
    // An empty text leaves the cell blank but still moves to the next column.
    if (!value.empty())
      check(worksheet_write_string(sheet_, row_, col_, value.c_str(), bold ? bold_ : nullptr));
    ++col_;
  }
  void number(Money value, std::string_view printed, bool bold) {
    check(
        worksheet_write_number(sheet_, row_, col_, value.toDouble(), numberFormat(printed, bold)));
    ++col_;
  }
  void nextRow() {
    ++row_;
    col_ = 0;
  }
  void columnWidth(int column, double mm) {
    // Converts millimetres to Excel's character units: 38 mm gives 20.
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(column),
                               static_cast<lxw_col_t>(column), mm / kMmPerCharacter, nullptr));
  }

  void close() {
    // release() hands the workbook to workbook_close, which frees it, so the unique_ptr's deleter
    // does not free it again.
    const lxw_error error = workbook_close(book_.release());
    if (error != LXW_NO_ERROR) fail(error);
  }

 private:
  struct Free {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
  };

  lxw_format* addFormat() {
    lxw_format* format = workbook_add_format(book_.get());
    if (!format) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return format;
  }
  lxw_format* numberFormat(std::string_view printed, bool bold) {
    // Keyed on the format string and boldness, so cells printed alike share one format object.
    auto key = std::make_pair(reports::numberFormat(printed), bold);
    auto it = formats_.find(key);
    if (it != formats_.end()) return it->second;
    lxw_format* format = addFormat();
    format_set_num_format(format, key.first.c_str());
    if (bold) format_set_bold(format);
    formats_.emplace(std::move(key), format);
    return format;
  }
  void check(lxw_error error) const {
    if (error != LXW_NO_ERROR) fail(error);
  }
  [[noreturn]] void fail(lxw_error error) const {
    throw BusinessError("Cannot write " + file_.string() + ": " + lxw_strerror(error));
  }

  std::filesystem::path file_;
  std::unique_ptr<lxw_workbook, Free> book_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  std::map<std::pair<std::string, bool>, lxw_format*> formats_;
  lxw_row_t row_ = 0;
  lxw_col_t col_ = 0;
};

}  // namespace

void writeXlsx(const Document& doc, const std::filesystem::path& file) {
  Sheet sheet(file);
  sheet.open(doc.name);

  std::vector<double> widths;
  for (const Table& table : doc.tables) {
    // All tables share the sheet's columns, so each column takes the widest width any table gives
    // it.
    if (widths.size() < table.columns.size()) widths.resize(table.columns.size());
    for (size_t c = 0; c < table.columns.size(); ++c)
      widths[c] = std::max(widths[c], table.columns[c].width);
  }
  for (size_t c = 0; c < widths.size(); ++c) sheet.columnWidth(static_cast<int>(c), widths[c]);

  if (!doc.title.empty()) {
    sheet.text(doc.title, true);
    sheet.nextRow();
  }
  for (const std::string& heading : doc.headings) {
    sheet.text(heading, false);
    sheet.nextRow();
  }
  for (const Table& table : doc.tables) {
    // A blank row goes before each table.
    sheet.nextRow();
    if (!table.heading.empty()) {
      sheet.text(table.heading, true);
      sheet.nextRow();
    }
    for (const Column& column : table.columns) sheet.text(column.caption, true);
    sheet.nextRow();
    for (const Line& line : table.lines) {
      // Every line but a detail line is bold.
      const bool bold = line.kind != Line::Kind::Detail;
      for (size_t c = 0; c < line.texts.size(); ++c) {
        if (c < line.amounts.size() && line.amounts[c])
          sheet.number(*line.amounts[c], line.texts[c], bold);
        else
          sheet.text(line.texts[c], bold);
      }
      sheet.nextRow();
    }
  }
  sheet.close();
}

}  // namespace asset8::reports
