#pragma once

// A report's layout: how its data prints. Layouts are data: each report has a built-in
// one, and a stored one in REPORTS (Name, Template) replaces it when present. The stored
// form is JSON, documented in docs/report-layouts.md.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asset8::db {
class Store;
}

namespace asset8::reports {

enum class Align { Left, Center, Right };
enum class Orientation { Portrait, Landscape };

struct Font {
  std::string family = "DejaVu Sans";
  double size = 8;  // points
  bool bold = false;
  friend bool operator==(const Font&, const Font&) = default;
};

struct Fonts {
  Font title{"DejaVu Sans", 11, true};    // the report's title line
  Font heading{"DejaVu Sans", 8, true};   // other heading lines, table headings, captions
  Font body{"DejaVu Sans", 7.5, false};   // detail lines
  Font totals{"DejaVu Sans", 7.5, true};  // group footers and the summary
  friend bool operator==(const Fonts&, const Fonts&) = default;
};

// The paper. Empty paper: the selected printer's paper (A4 when none is known).
struct PageSetup {
  std::string paper;  // "A4", "A3", "Letter", "Legal"
  Orientation orientation = Orientation::Portrait;
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;  // millimetres
  friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

struct ColumnLayout {
  std::string field;    // the data field it prints
  std::string caption;  // may name headings in braces
  double width = 25;    // millimetres
  Align align = Align::Left;
  // Number pattern for amounts ("0.00;-0.00", "#0.00", "#,##0.00", "0"); empty prints a
  // value as text.
  std::string format;
  bool visible = true;
  bool total = false;  // summed in group footers and the summary line
  // A total that comes out as zero prints empty.
  bool blankZeroTotal = false;
  // The column is left out of a group whose caption for it is empty.
  bool hideWithoutCaption = false;
  friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
};

struct TableLayout {
  std::string id;                     // matches DataTable::id
  std::string heading;                // printed above the table; may name headings in braces
  std::vector<ColumnLayout> columns;  // in print order
  bool summary = true;                // a summary line with the totals at the end
  std::string summaryCaption = "TOTAL :";
  bool newPage = false;  // starts on a new page
  friend bool operator==(const TableLayout&, const TableLayout&) = default;
};

struct Layout {
  std::string name;   // the stored layout's name, also the document name
  std::string title;  // the report's title line; may name headings in braces
  // Lines under the title on every page (company, period, query, currency ...), each a
  // text that may name headings in braces.
  std::vector<std::string> headings;
  PageSetup page;
  Fonts fonts;
  std::vector<TableLayout> tables;
  friend bool operator==(const Layout&, const Layout&) = default;
};

// The JSON form. parseLayout throws BusinessError naming what it cannot read.
std::string toJson(const Layout& layout);
Layout parseLayout(std::string_view json);

// The stored layout of that name in REPORTS, if any.
std::optional<Layout> storedLayout(db::Store& store, std::string_view name);
// Writes (replaces) the stored layout of its name.
void storeLayout(db::Store& store, const Layout& layout);
// The stored layout of the name, else the given built-in one.
Layout layoutFor(db::Store& store, const Layout& builtIn);

}  // namespace asset8::reports
