/*
 * Turns report data and its layout into a printable document. makeDocument pairs each data table
 * with the layout table of the same id, and a TableMaker builds from it one document table, or one
 * per group when groups carry their own captions. NumberPattern rounds and formats each amount
 * cell, and the group footers and the summary line add up those rounded amounts. formatAmount and
 * readAmount use the same pattern parsing on single values.
 */
#include "reports/document.h"

#include <stdexcept>

#include "core/error.h"

namespace asset8::reports {

namespace {

// A number pattern read once per column: "0.00;-0.00", "#,##0.00", "0", "(#0.00)".
struct NumberPattern {
  struct Section {
    std::string prefix;
    std::string suffix;
  };
  Section positive;
  // Set only when the pattern has a ';'; with none, format writes a negative as "-" before the
  // positive prefix.
  std::optional<Section> negative;
  // Both fields come from the positive section alone, so a negative section cannot change the
  // decimals or the thousands grouping.
  int decimals = 0;
  bool thousands = false;

  explicit NumberPattern(std::string_view pattern) {
    const size_t semi = pattern.find(';');
    positive = section(pattern.substr(0, semi), true);
    if (semi != std::string_view::npos) negative = section(pattern.substr(semi + 1), false);
  }

  // The amount as the text prints it: rounded half away from zero to the decimals.
  Money rounded(Money amount) const {
    // Money is handled here in units of four decimals: step is 10 to the power of (4 - decimals),
    // so decimals 2 gives step 100.
    if (decimals >= 4) return amount;
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i) step *= 10;
    const std::int64_t u = amount.units();
    const std::int64_t half = step / 2;
    // With step 100 and half 50: u 12345 gives (12345+50)/100 = 123, so 1.23; u -12350 gives
    // -((12350+50)/100) = -124, so -1.24.
    const std::int64_t r = u >= 0 ? (u + half) / step : -((-u + half) / step);
    return Money::fromUnits(r * step);
  }

  std::string format(Money amount) const {
    std::string digits = amount.toString(decimals > 4 ? 4 : decimals, thousands);
    // Decimals beyond four are padded with zeros, since the amount has no more digits.
    for (int i = 4; i < decimals; ++i) digits += '0';
    if (!digits.empty() && digits.front() == '-') {
      digits.erase(0, 1);
      // Under "#,##0.00;(#,##0.00)", -1234.5 prints "(1,234.50)"; under "(#0.00)", -5 prints
      // "-(5.00)".
      const Section& s = negative ? *negative : Section{"-" + positive.prefix, positive.suffix};
      return s.prefix + digits + s.suffix;
    }
    return positive.prefix + digits + positive.suffix;
  }

  std::optional<Money> read(std::string_view text) const {
    bool minus = false;
    auto strip = [&](const Section& s) {
      if (text.size() < s.prefix.size() + s.suffix.size() || !text.starts_with(s.prefix) ||
          !text.ends_with(s.suffix))
        return false;
      text = text.substr(s.prefix.size(), text.size() - s.prefix.size() - s.suffix.size());
      return true;
    };
    const Section fallback{"-" + positive.prefix, positive.suffix};
    // The negative section is tried only when it has a prefix; an empty prefix would match every
    // text, so such texts are read through the positive section.
    if (negative && !negative->prefix.empty() && strip(*negative))
      minus = true;
    else if (!negative && text.starts_with('-') && strip(fallback))
      minus = true;
    else if (!strip(positive))
      return std::nullopt;
    // What remains after the prefix and suffix are stripped goes to Money::parse, and a failed
    // parse returns empty.
    std::optional<Money> m = Money::parse(text);
    if (m && minus) *m = -*m;
    return m;
  }

 private:
  Section section(std::string_view s, bool counts) {
    // The number is the first run of '#', '0', ',' and '.'; text before it is the prefix and text
    // after it is the suffix. A section with no such run is kept whole as the prefix.
    const size_t begin = s.find_first_of("#0,.");
    if (begin == std::string_view::npos) return {std::string(s), {}};
    size_t end = s.find_first_not_of("#0,.", begin);
    if (end == std::string_view::npos) end = s.size();
    if (counts) {
      const std::string_view number = s.substr(begin, end - begin);
      thousands = number.find(',') != std::string_view::npos;
      const size_t dot = number.find('.');
      // For "#,##0.00" the run is 8 characters with the dot at index 5, so decimals = 8 - 5 - 1 =
      // 2 and thousands is true.
      decimals = dot == std::string_view::npos ? 0 : static_cast<int>(number.size() - dot - 1);
    }
    return {std::string(s.substr(0, begin)), std::string(s.substr(end))};
  }
};

// {NAME} replaced by the report's heading text of that name; an unknown name stays as
// typed, so that a misspelt name in a layout shows on the page.
std::string fill(std::string_view text, const std::map<std::string, std::string>& params) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open);
    // A '{' with no '}' after it ends the scan, and the rest of the text is copied unchanged.
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    const auto it = params.find(std::string(text.substr(open + 1, close - open - 1)));
    out.append(it != params.end() ? std::string_view(it->second)
                                  : text.substr(open, close - open + 1));
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

// One printed column: its layout, its data field and its number pattern.
struct Printed {
  const ColumnLayout* layout;
  size_t field;
  std::optional<NumberPattern> pattern;
};

// Builds the document tables for one data table under one layout table. make must be called once,
// and startTable sets table_ before any line is added.
class TableMaker {
 public:
  TableMaker(const TableLayout& layout, const DataTable& data,
             const std::map<std::string, std::string>& params, Document& doc)
      : layout_(layout), data_(data), params_(params), doc_(doc) {
    // Every column must name a field of the report, shown or not, so that a mistyped
    // name is found when the layout is first used rather than when the column is shown.
    for (const ColumnLayout& c : layout.columns) {
      size_t field = 0;
      try {
        // The field index is resolved once here and used for each row through row.at.
        field = data.field(c.field);
      } catch (const std::logic_error&) {
        throw BusinessError("Report layout: table " + layout.id + " has no field " + c.field);
      }
      // A hidden column is still checked above but is never printed or totalled.
      if (!c.visible) continue;
      columns_.push_back(
          {&c, field, c.format.empty() ? std::nullopt : std::optional(NumberPattern(c.format))});
    }
    summary_.assign(columns_.size(), Money{});
  }

  void make() {
    bool ownColumns = false;
    // If even one group has captions, every group gets its own document table.
    for (const DataGroup& g : data_.groups) ownColumns = ownColumns || !g.captions.empty();
    if (!ownColumns) startTable(nullptr);
    for (const DataGroup& g : data_.groups) {
      if (ownColumns) startTable(&g);
      group(g);
    }
    // The summary line goes into the last document table made, beneath its last group.
    if (layout_.summary) totalsLine(Line::Kind::Summary, layout_.summaryCaption, summary_);
  }

 private:
  void startTable(const DataGroup* g) {
    Table& t = doc_.tables.emplace_back();
    t.heading = fill(layout_.heading, params_);
    // Only the first document table of this data table can start a page.
    t.newPage = layout_.newPage && !started_;
    started_ = true;
    shown_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
      const ColumnLayout& c = *columns_[i].layout;
      std::string caption = c.caption;
      if (g) {
        const auto it = g->captions.find(c.field);
        if (it != g->captions.end()) caption = it->second;
      }
      caption = fill(caption, params_);
      // The caption is filled before this test, so a {NAME} that fills to empty hides the column
      // as well.
      if (g && c.hideWithoutCaption && caption.empty()) continue;
      shown_.push_back(i);
      t.columns.push_back({std::move(caption), c.width, c.align, columns_[i].pattern.has_value()});
    }
    table_ = &t;
  }

  void group(const DataGroup& g) {
    if (!g.header.empty()) {
      Line& l = table_->lines.emplace_back();
      l.kind = Line::Kind::GroupHeader;
      l.texts = {g.header};
    }
    // Indexed like columns_, not like shown_; a hidden column's slot stays zero.
    std::vector<Money> sums(columns_.size());
    for (const std::vector<Value>& row : g.rows) {
      Line& l = table_->lines.emplace_back();
      l.texts.reserve(shown_.size());
      l.amounts.reserve(shown_.size());
      for (size_t i : shown_) {
        const Printed& c = columns_[i];
        const Value& v = row.at(c.field);
        if (c.pattern) {
          // A cell that is neither Money nor text stays a zero amount and prints as zero under the
          // pattern.
          Money m;
          if (const auto* money = std::get_if<Money>(&v)) m = *money;
          if (const auto* text = std::get_if<std::string>(&v)) {
            // A text in an amount column prints as it stands and counts for nothing.
            l.texts.push_back(*text);
            l.amounts.emplace_back();
            continue;
          }
          // Totals add the rounded amount: two cells of 0.125 at two decimals print 0.13 each and
          // total 0.26, matching the page.
          const Money printed = c.pattern->rounded(m);
          l.texts.push_back(c.pattern->format(printed));
          l.amounts.emplace_back(printed);
          if (c.layout->total) {
            sums[i] += printed;
            summary_[i] += printed;
          }
        } else {
          if (const auto* text = std::get_if<std::string>(&v))
            l.texts.push_back(*text);
          else if (const auto* money = std::get_if<Money>(&v))
            l.texts.push_back(money->toString(2));
          else
            l.texts.emplace_back();
          l.amounts.emplace_back();
        }
      }
    }
    if (!g.footer.empty()) totalsLine(Line::Kind::GroupFooter, g.footer, sums);
  }

  // Total columns with a pattern print the sum. The first other shown column gets the filled
  // caption, and the rest stay blank.
  void totalsLine(Line::Kind kind, const std::string& caption, const std::vector<Money>& sums) {
    Line& l = table_->lines.emplace_back();
    l.kind = kind;
    bool captioned = false;
    for (size_t i : shown_) {
      const Printed& c = columns_[i];
      if (c.layout->total && c.pattern) {
        // blankZeroTotal leaves a zero sum blank, and its amount stays empty too.
        if (c.layout->blankZeroTotal && sums[i] == Money{}) {
          l.texts.emplace_back();
          l.amounts.emplace_back();
        } else {
          l.texts.push_back(c.pattern->format(sums[i]));
          l.amounts.emplace_back(sums[i]);
        }
      } else {
        l.texts.push_back(captioned ? std::string() : fill(caption, params_));
        l.amounts.emplace_back();
        captioned = true;
      }
    }
  }

  const TableLayout& layout_;
  const DataTable& data_;
  const std::map<std::string, std::string>& params_;
  Document& doc_;
  std::vector<Printed> columns_;
  std::vector<size_t> shown_;  // indexes into columns_ of the current document table
  // Runs across all groups and all document tables of this data table, indexed like columns_.
  std::vector<Money> summary_;
  Table* table_ = nullptr;
  // Set by the first startTable; it limits newPage to that table.
  bool started_ = false;
};

}  // namespace

Document makeDocument(const ReportData& data, const Layout& layout) {
  Document doc;
  doc.name = layout.name;
  doc.title = fill(layout.title, data.params);
  for (const std::string& h : layout.headings) doc.headings.push_back(fill(h, data.params));
  doc.page = layout.page;
  doc.fonts = layout.fonts;
  // Tables print in the data's order; the layout says how each prints.
  for (const DataTable& table : data.tables) {
    for (const TableLayout& t : layout.tables) {
      // A data table that no layout table matches is left out; when several layout tables match,
      // the first is used.
      if (t.id != table.id) continue;
      TableMaker(t, table, data.params, doc).make();
      break;
    }
  }
  return doc;
}

std::string formatAmount(Money amount, std::string_view pattern) {
  const NumberPattern p(pattern);
  // Rounds before formatting, just as the table cells do.
  return p.format(p.rounded(amount));
}

std::optional<Money> readAmount(std::string_view text, std::string_view pattern) {
  // The pattern is parsed again on each call.
  return NumberPattern(pattern).read(text);
}

}  // namespace asset8::reports
