#pragma once

// A report as it prints: every text worked out, every total taken. The document is made
// once from the data and the layout (makeDocument); each renderer (preview, printer, PDF,
// XLSX, CSV, HTML, text) draws this same document and computes nothing.

#include <optional>
#include <string>
#include <vector>

#include "core/money.h"
#include "reports/data.h"
#include "reports/layout.h"

namespace asset8::reports {

struct Column {
  std::string caption;
  double width = 25;  // millimetres
  Align align = Align::Left;
  bool numeric = false;  // an amount column: its cells carry their amounts
};

struct Line {
  enum class Kind { Detail, GroupHeader, GroupFooter, Summary };
  Kind kind = Kind::Detail;
  // One text per column. A group header holds a single text that spans the table.
  std::vector<std::string> texts;
  // The amount each text reads as, in the amount columns; empty elsewhere (and for a
  // total printed empty). Spreadsheets store these as numbers.
  std::vector<std::optional<Money>> amounts;
};

struct Table {
  std::string heading;  // empty: none
  std::vector<Column> columns;
  std::vector<Line> lines;
  bool newPage = false;
};

struct Document {
  std::string name;  // the layout's name: the document name of print jobs
  std::string title;
  std::vector<std::string> headings;
  PageSetup page;
  Fonts fonts;
  std::vector<Table> tables;
};

// Applies the layout to the data: column order, visibility and captions, the number
// patterns, the headings' {NAME} texts, group headers and footers, and the totals. A
// total is the sum of the column's printed texts read back as amounts, so that it always
// equals the sum of what is printed. A data table whose groups carry their own captions
// becomes one document table per group.
Document makeDocument(const ReportData& data, const Layout& layout);

// The text of an amount under a number pattern: "0.00;-0.00", "#0.00", "#,##0.00", "0",
// or a pattern with a negative section after ';' ("#,##0.00;(#,##0.00)"). Rounds half
// away from zero to the pattern's decimals.
std::string formatAmount(Money amount, std::string_view pattern);
// Reads a text made by formatAmount with that pattern back as an amount.
std::optional<Money> readAmount(std::string_view text, std::string_view pattern);

}  // namespace asset8::reports
