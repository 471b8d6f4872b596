#include "reports/pages.h"

#include <QDate>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace asset8::reports {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kCellPadding = 0.75;  // mm either side of a cell's text
constexpr double kRule = 0.15;         // mm, the thickness of rules

QPageSize pageSizeNamed(const std::string& paper) {
  if (paper == "A3") return QPageSize(QPageSize::A3);
  if (paper == "A5") return QPageSize(QPageSize::A5);
  if (paper == "Letter") return QPageSize(QPageSize::Letter);
  if (paper == "Legal") return QPageSize(QPageSize::Legal);
  return QPageSize(QPageSize::A4);
}

}  // namespace

QPageLayout pageLayoutFor(const PageSetup& page) {
  return QPageLayout(
      pageSizeNamed(page.paper),
      page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
      QPageLayout::Millimeter);
}

// The glyphs of one font waiting to be painted: a page's texts in that font go to the
// painter as one glyph run, which spares the text layout of every cell.
struct PageLayout::Run {
  std::vector<quint32> glyphs;
  std::vector<QPointF> positions;
  // The text being placed, before it is aligned.
  std::vector<quint32> textGlyphs;
  std::vector<double> textAdvances;
};

struct PageLayout::Runs {
  Run title, heading, body, totals;
};

// One of the document's fonts at the device's resolution: its line metrics and the
// painting of a text aligned in a cell.
class PageLayout::Band {
 public:
  Band(const Font& font, int dpi) : font_(QString::fromStdString(font.family)) {
    // Sized in device pixels so that the measures taken here are those the painter
    // draws with, whatever resolution the painter's screen has.
    font_.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size * dpi / 72.0))));
    font_.setBold(font.bold);
    font_.setHintingPreference(QFont::PreferNoHinting);
    metrics_ = QFontMetricsF(font_);
    ascent_ = metrics_.ascent();
    height_ = metrics_.height() * 1.15;

    // The glyphs of the Latin characters, looked up once: report texts are almost all
    // made of them. A text with any other character goes through Qt's text layout.
    raw_ = QRawFont::fromFont(font_);
    if (raw_.isValid()) {
      for (char32_t c = kFirst; c < kEnd; ++c) entry(c) = lookUp(c);
      ellipsis_ = lookUp(U'\u2026');
    }
  }

  const QFont& font() const { return font_; }
  double height() const { return height_; }
  double ascent() const { return ascent_; }

  // Places the text (UTF-8) in [x, x + width] with its top at top, cut short with an
  // ellipsis when it is too wide. Its glyphs join the run; a text the glyph table cannot
  // place is drawn at once.
  void place(QPainter& painter, Run& run, std::string_view text, double x, double width,
             Align align, double top) const {
    if (text.empty() || width <= 0) return;
    if (!glyphsOf(text, run)) {
      drawText(painter, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), x,
               width, align, top);
      return;
    }
    double textWidth = 0;
    for (double advance : run.textAdvances) textWidth += advance;
    if (textWidth > width) {
      while (!run.textGlyphs.empty() && textWidth + ellipsis_.advance > width) {
        textWidth -= run.textAdvances.back();
        run.textGlyphs.pop_back();
        run.textAdvances.pop_back();
      }
      if (ellipsis_.glyph != 0 && textWidth + ellipsis_.advance <= width) {
        run.textGlyphs.push_back(ellipsis_.glyph);
        run.textAdvances.push_back(ellipsis_.advance);
        textWidth += ellipsis_.advance;
      }
    }
    if (align == Align::Right)
      x += width - textWidth;
    else if (align == Align::Center)
      x += (width - textWidth) / 2;
    const double baseline = top + ascent_;
    for (size_t g = 0; g < run.textGlyphs.size(); ++g) {
      run.glyphs.push_back(run.textGlyphs[g]);
      run.positions.emplace_back(x, baseline);
      x += run.textAdvances[g];
    }
  }

  // Paints the glyphs of the run and empties it.
  void flush(QPainter& painter, Run& run) const {
    if (run.glyphs.empty()) return;
    QGlyphRun glyphs;
    glyphs.setRawFont(raw_);
    glyphs.setRawData(run.glyphs.data(), run.positions.data(), static_cast<int>(run.glyphs.size()));
    painter.drawGlyphRun(QPointF(0, 0), glyphs);
    run.glyphs.clear();
    run.positions.clear();
  }

 private:
  struct Glyph {
    quint32 glyph = 0;  // 0: the font has none
    double advance = 0;
  };
  static constexpr char32_t kFirst = 0x20, kEnd = 0x250;

  Glyph& entry(char32_t c) { return table_[c - kFirst]; }

  Glyph lookUp(char32_t c) const {
    const QString text = QString::fromUcs4(&c, 1);
    quint32 glyph = 0;
    int count = 1;
    if (!raw_.glyphIndexesForChars(text.constData(), static_cast<int>(text.size()), &glyph,
                                   &count) ||
        count != 1)
      return {};
    QPointF advance;
    raw_.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
    return {glyph, advance.x()};
  }

  // The glyphs and advances of the text into run.textGlyphs/textAdvances; false when a
  // character is outside the table or the font lacks it.
  bool glyphsOf(std::string_view text, Run& run) const {
    run.textGlyphs.clear();
    run.textAdvances.clear();
    for (size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      char32_t c = byte;
      if (byte < 0x80) {
        ++i;
      } else if ((byte & 0xE0) == 0xC0 && i + 1 < text.size()) {
        c = static_cast<char32_t>((byte & 0x1F) << 6 |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3F));
        i += 2;
      } else {
        return false;
      }
      if (c < kFirst || c >= kEnd) return false;
      const Glyph& glyph = table_[c - kFirst];
      if (glyph.glyph == 0) return false;
      run.textGlyphs.push_back(glyph.glyph);
      run.textAdvances.push_back(glyph.advance);
    }
    return true;
  }

  void drawText(QPainter& painter, const QString& text, double x, double width, Align align,
                double top) const {
    double textWidth = metrics_.horizontalAdvance(text);
    QString shown = text;
    if (textWidth > width) {
      shown = metrics_.elidedText(text, Qt::ElideRight, width);
      textWidth = metrics_.horizontalAdvance(shown);
    }
    if (align == Align::Right)
      x += width - textWidth;
    else if (align == Align::Center)
      x += (width - textWidth) / 2;
    painter.setFont(font_);
    painter.drawText(QPointF(x, top + ascent_), shown);
  }

  QFont font_;
  QFontMetricsF metrics_{QFont()};
  QRawFont raw_;
  Glyph table_[kEnd - kFirst];
  Glyph ellipsis_;
  double ascent_ = 0;
  double height_ = 0;
};

PageLayout::PageLayout(const Document& doc, const QPageLayout& pageLayout, int dpi,
                       QString dateText)
    : doc_(doc), mm_(dpi / kMmPerInch), dateText_(std::move(dateText)) {
  const QRect area = pageLayout.paintRectPixels(dpi);
  width_ = area.width();
  height_ = area.height();
  if (dateText_.isEmpty()) dateText_ = QDate::currentDate().toString("dd/MM/yyyy");
  title_ = std::make_unique<Band>(doc.fonts.title, dpi);
  heading_ = std::make_unique<Band>(doc.fonts.heading, dpi);
  body_ = std::make_unique<Band>(doc.fonts.body, dpi);
  totals_ = std::make_unique<Band>(doc.fonts.totals, dpi);

  headerHeight_ = (doc.title.empty() ? 0 : title_->height()) +
                  heading_->height() * static_cast<double>(doc.headings.size()) +
                  body_->height() * 0.5;
  footerHeight_ = body_->height() * 1.5;
  tableGap_ = body_->height();

  for (const Table& table : doc.tables) {
    std::vector<double> xs, widths;
    double x = 0;
    for (const Column& column : table.columns) {
      xs.push_back(x);
      widths.push_back(column.width * mm_);
      x += column.width * mm_;
    }
    columnX_.push_back(std::move(xs));
    columnWidth_.push_back(std::move(widths));
  }
  paginate();
}

PageLayout::~PageLayout() = default;

double PageLayout::lineHeight(Line::Kind kind) const {
  switch (kind) {
    case Line::Kind::Detail:
      return body_->height();
    case Line::Kind::GroupHeader:
      return heading_->height();
    case Line::Kind::GroupFooter:
    case Line::Kind::Summary:
      return totals_->height() + kRule * 4 * mm_;
  }
  return body_->height();
}

void PageLayout::paginate() {
  const double bottom = height_ - footerHeight_;
  pages_.emplace_back();
  double y = headerHeight_;
  auto newPage = [&] {
    pages_.emplace_back();
    y = headerHeight_;
  };

  for (size_t t = 0; t < doc_.tables.size(); ++t) {
    const Table& table = doc_.tables[t];
    const double head =
        (table.heading.empty() ? 0 : heading_->height()) + heading_->height() + kRule * 4 * mm_;
    const int count = static_cast<int>(table.lines.size());
    if (!pages_.back().slices.empty()) {
      if (table.newPage)
        newPage();
      else
        y += tableGap_;
    }
    int line = 0;
    while (true) {
      // A table starts where its heading, its captions and its first line fit.
      const double first = count > line ? lineHeight(table.lines[line].kind) : 0;
      if (y + head + first > bottom && !pages_.back().slices.empty()) newPage();
      Slice slice{static_cast<int>(t), line, line, y};
      y += head;
      while (line < count) {
        const double h = lineHeight(table.lines[line].kind);
        if (y + h > bottom && line > slice.firstLine) break;
        y += h;
        ++line;
      }
      // A group header does not stay alone at the foot of a page.
      if (line < count && line - slice.firstLine > 1 &&
          table.lines[line - 1].kind == Line::Kind::GroupHeader)
        --line;
      slice.endLine = line;
      pages_.back().slices.push_back(slice);
      if (line >= count) break;
      newPage();
    }
  }
}

void PageLayout::drawSlice(QPainter& painter, Runs& runs, const Slice& slice) const {
  const Table& table = doc_.tables[slice.table];
  const auto& xs = columnX_[slice.table];
  const auto& widths = columnWidth_[slice.table];
  const double pad = kCellPadding * mm_;
  const double rule = kRule * mm_;
  double tableWidth = 0;
  for (double w : widths) tableWidth += w;
  tableWidth = std::min(tableWidth, width_);

  auto placeCells = [&](const Band& band, Run& run, const std::vector<std::string>& texts,
                        double top) {
    const size_t n = std::min(texts.size(), table.columns.size());
    for (size_t c = 0; c < n; ++c) {
      if (texts[c].empty() || xs[c] >= width_) continue;
      // A left-aligned text may run on over the empty cells after it, as a total's
      // caption does over the columns that have no total.
      double w = widths[c];
      if (table.columns[c].align == Align::Left)
        for (size_t next = c + 1; next < n && texts[next].empty(); ++next) w += widths[next];
      w = std::min(w, width_ - xs[c]) - 2 * pad;
      band.place(painter, run, texts[c], xs[c] + pad, w, table.columns[c].align, top);
    }
  };

  double y = slice.top;
  if (!table.heading.empty()) {
    heading_->place(painter, runs.heading, table.heading, pad, width_ - 2 * pad, Align::Left, y);
    y += heading_->height();
  }
  std::vector<std::string> captions;
  captions.reserve(table.columns.size());
  for (const Column& column : table.columns) captions.push_back(column.caption);
  placeCells(*heading_, runs.heading, captions, y);
  y += heading_->height() + rule;
  painter.drawLine(QPointF(0, y), QPointF(tableWidth, y));
  y += rule * 3;

  for (int i = slice.firstLine; i < slice.endLine; ++i) {
    const Line& line = table.lines[i];
    switch (line.kind) {
      case Line::Kind::Detail:
        placeCells(*body_, runs.body, line.texts, y);
        y += body_->height();
        break;
      case Line::Kind::GroupHeader:
        if (!line.texts.empty())
          heading_->place(painter, runs.heading, line.texts[0], pad, tableWidth - 2 * pad,
                          Align::Left, y);
        y += heading_->height();
        break;
      case Line::Kind::GroupFooter:
      case Line::Kind::Summary:
        y += rule;
        painter.drawLine(QPointF(0, y), QPointF(tableWidth, y));
        y += rule * 3;
        placeCells(*totals_, runs.totals, line.texts, y);
        y += totals_->height();
        break;
    }
  }
}

void PageLayout::drawPage(QPainter& painter, int index) const {
  if (index < 0 || index >= pageCount()) return;
  painter.save();
  QPen pen(Qt::black);
  pen.setWidthF(kRule * mm_);
  painter.setPen(pen);

  Runs runs;
  double y = 0;
  if (!doc_.title.empty()) {
    title_->place(painter, runs.title, doc_.title, 0, width_, Align::Center, y);
    y += title_->height();
  }
  for (const std::string& heading : doc_.headings) {
    heading_->place(painter, runs.heading, heading, 0, width_, Align::Center, y);
    y += heading_->height();
  }

  for (const Slice& slice : pages_[index].slices) drawSlice(painter, runs, slice);

  const double footer = height_ - body_->height();
  const std::string date = "Date : " + dateText_.toStdString();
  body_->place(painter, runs.body, date, 0, width_ / 2, Align::Left, footer);
  const std::string number =
      "Page " + std::to_string(index + 1) + " of " + std::to_string(pageCount());
  body_->place(painter, runs.body, number, width_ / 2, width_ / 2, Align::Right, footer);

  title_->flush(painter, runs.title);
  heading_->flush(painter, runs.heading);
  body_->flush(painter, runs.body);
  totals_->flush(painter, runs.totals);
  painter.restore();
}

}  // namespace asset8::reports
