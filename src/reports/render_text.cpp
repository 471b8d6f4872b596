// The renderers that write text: CSV, HTML and the plain-text pages of "print to file".

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/csv.h"
#include "core/error.h"
#include "reports/render.h"

namespace asset8::reports {

namespace {

// An amount as a plain number (no thousands separators, a leading minus) with the
// decimals it printed with.
std::string plainNumber(const std::string& text, Money amount) {
  // Counts the digits after the last dot: "1,234.50" gives 2, so the amount is written with two
  // decimals; a text with no dot gives 0.
  const size_t dot = text.rfind('.');
  int decimals = 0;
  if (dot != std::string::npos)
    while (dot + 1 + static_cast<size_t>(decimals) < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[dot + 1 + static_cast<size_t>(decimals)])))
      ++decimals;
  return amount.toString(decimals);
}

void csvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  // Each record ends in CR LF, as RFC 4180 has it; csv::line joins and quotes the fields.
  out << csv::line(fields) << "\r\n";
}

// Escapes &, <, > and double quotes, which covers element text and the double-quoted attributes
// written here.
std::string html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const char* alignCss(Align a) {
  return a == Align::Right ? "right" : a == Align::Center ? "center" : "left";
}

const char* lineClass(Line::Kind k) {
  switch (k) {
    case Line::Kind::Detail:
      return "detail";
    case Line::Kind::GroupHeader:
      return "group";
    case Line::Kind::GroupFooter:
      return "groupfooter";
    case Line::Kind::Summary:
      return "summary";
  }
  // Reached only for a kind value outside the enumerators.
  return "detail";
}

// Plain text: a character is 2.54 mm wide (ten to the inch), a page 60 lines long.
constexpr double kMillimetresPerChar = 2.54;
constexpr size_t kLinesPerPage = 60;

size_t chars(double millimetres) {
  // Rounds to whole characters, with a minimum of 1: a 30 mm column gives lround(11.81) = 12
  // characters, and a 1 mm column gives 1.
  return std::max<size_t>(1, static_cast<size_t>(std::lround(millimetres / kMillimetresPerChar)));
}

std::string cell(std::string text, size_t width, Align align) {
  // Text wider than the column is cut at the right. A centred cell puts the odd pad space on the
  // right: width 7 and a 4-character text give 1 space before and 2 after.
  if (text.size() > width) text.resize(width);
  const size_t pad = width - text.size();
  switch (align) {
    case Align::Right:
      return std::string(pad, ' ') + text;
    case Align::Center:
      return std::string(pad / 2, ' ') + text + std::string(pad - pad / 2, ' ');
    case Align::Left:
      break;
  }
  return text + std::string(pad, ' ');
}

std::string rightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string textRow(const Table& t, const Line& l) {
  // A group header prints only its first text, unpadded across the columns.
  if (l.kind == Line::Kind::GroupHeader) return l.texts.empty() ? "" : l.texts.front();
  std::string row;
  // Texts beyond the last column, and columns beyond the last text, are left out.
  for (size_t i = 0; i < t.columns.size() && i < l.texts.size(); ++i) {
    if (i) row += ' ';
    row += cell(l.texts[i], chars(t.columns[i].width), t.columns[i].align);
  }
  return rightTrimmed(row);
}

std::string captionRow(const Table& t) {
  std::string row;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (i) row += ' ';
    row += cell(t.columns[i].caption, chars(t.columns[i].width), t.columns[i].align);
  }
  return rightTrimmed(row);
}

std::string ruleRow(const Table& t) {
  size_t width = 0;
  // Adds one separator space per column and drops the last one: columns of 12 and 5 characters
  // give an 18-dash rule.
  for (const Column& c : t.columns) width += chars(c.width) + 1;
  return std::string(width ? width - 1 : 0, '-');
}

}  // namespace

void writeCsv(const Document& doc, std::ostream& out) {
  // A table's heading becomes its own record only when there are several tables to tell apart.
  const bool several = doc.tables.size() > 1;
  for (size_t n = 0; n < doc.tables.size(); ++n) {
    const Table& t = doc.tables[n];
    // A blank line separates consecutive tables.
    if (n) out << "\r\n";
    if (several && !t.heading.empty()) csvRecord(out, {t.heading});
    std::vector<std::string> fields;
    for (const Column& c : t.columns) fields.push_back(c.caption);
    csvRecord(out, fields);
    for (const Line& l : t.lines) {
      fields.clear();
      for (size_t i = 0; i < l.texts.size(); ++i) {
        // A cell is written as an amount only where amounts holds a value at that index; other
        // cells keep their printed text.
        const bool amount = i < l.amounts.size() && l.amounts[i].has_value();
        fields.push_back(amount ? plainNumber(l.texts[i], *l.amounts[i]) : l.texts[i]);
      }
      csvRecord(out, fields);
    }
  }
}

void writeHtml(const Document& doc, std::ostream& out) {
  // The body font's family and size become the page's CSS font.
  out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << html(doc.name)
      << "</title>\n<style>body{font-family:'" << html(doc.fonts.body.family)
      << "',sans-serif;font-size:" << doc.fonts.body.size
      << "pt}table{border-collapse:collapse;margin-bottom:1em}"
         "th,td{padding:1px 6px;white-space:nowrap}th{border-bottom:1px solid #000}"
         "tr.group td{font-weight:bold;padding-top:6px}"
         "tr.groupfooter td,tr.summary td{font-weight:bold;border-top:1px solid #000}"
         "</style></head><body>\n";
  out << "<h1>" << html(doc.title) << "</h1>\n";
  for (const std::string& h : doc.headings) out << "<p>" << html(h) << "</p>\n";
  for (const Table& t : doc.tables) {
    if (!t.heading.empty()) out << "<h2>" << html(t.heading) << "</h2>\n";
    out << "<table>\n<thead><tr>";
    for (const Column& c : t.columns)
      out << "<th style=\"text-align:" << alignCss(c.align) << "\">" << html(c.caption) << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    for (const Line& l : t.lines) {
      out << "<tr class=\"" << lineClass(l.kind) << "\">";
      // A group header is one cell spanning every column, holding its first text.
      if (l.kind == Line::Kind::GroupHeader) {
        out << "<td colspan=\"" << t.columns.size() << "\">"
            << html(l.texts.empty() ? "" : l.texts.front()) << "</td>";
      } else {
        // Texts beyond the columns are not written.
        for (size_t i = 0; i < l.texts.size() && i < t.columns.size(); ++i)
          out << "<td style=\"text-align:" << alignCss(t.columns[i].align) << "\">"
              << html(l.texts[i]) << "</td>";
      }
      out << "</tr>\n";
    }
    out << "</tbody></table>\n";
  }
  out << "</body></html>\n";
}

void writeText(const Document& doc, std::ostream& out) {
  // Lay every line out first so that each page can say how many pages there are.
  struct PageLine {
    const Table* table;
    std::string text;
    bool heading = false;  // the table's heading, printed above its captions
  };
  std::vector<PageLine> body;
  for (const Table& t : doc.tables) {
    if (!t.heading.empty()) body.push_back({&t, t.heading, true});
    for (const Line& l : t.lines) {
      // Group footers and summaries get a rule line above them.
      if (l.kind == Line::Kind::GroupFooter || l.kind == Line::Kind::Summary)
        body.push_back({&t, ruleRow(t)});
      body.push_back({&t, textRow(t, l)});
    }
    // A blank line ends each table.
    body.push_back({&t, ""});
  }
  const size_t top = 1 + doc.headings.size() + 1;  // title, headings, a blank line
  // Leaves two lines for the caption and rule and two for the footer (a blank line and "Page n of
  // m"). With two headings, top is 4 and room is 60 − 4 − 4 = 52 lines; room is never below 1.
  const size_t room =
      kLinesPerPage > top + 4 ? kLinesPerPage - top - 4 : 1;  // captions, rule, footer
  std::vector<std::vector<PageLine>> pages(1);
  for (PageLine& l : body) {
    // A page opens only when the current one is full, so there is at least one page even with no
    // lines, and a table may run across pages.
    if (pages.back().size() >= room) pages.emplace_back();
    pages.back().push_back(std::move(l));
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    // A form feed separates pages.
    if (p) out << '\f';
    out << doc.title << '\n';
    for (const std::string& h : doc.headings) out << h << '\n';
    out << '\n';
    const Table* captioned = nullptr;
    for (const PageLine& l : pages[p]) {
      // Captions and a rule go before the first non-heading line of each table on a page, so a
      // table continued onto a new page gets them again; a table with no columns gets none.
      if (!l.heading && l.table != captioned && !l.table->columns.empty()) {
        out << captionRow(*l.table) << '\n' << ruleRow(*l.table) << '\n';
        captioned = l.table;
      }
      out << l.text << '\n';
    }
    out << "\nPage " << p + 1 << " of " << pages.size() << '\n';
  }
}

}  // namespace asset8::reports
