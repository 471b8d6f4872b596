#include "reports/pages.h"

#include <QDate>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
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

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

QPageLayout pageLayoutFor(const PageSetup& page) {
  return QPageLayout(
      pageSizeNamed(page.paper),
      page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
      QPageLayout::Millimeter);
}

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
    QFontMetricsF metrics(font_);
    ascent_ = metrics.ascent();
    height_ = metrics.height() * 1.15;
    metrics_ = metrics;
  }

  const QFont& font() const { return font_; }
  double height() const { return height_; }
  double ascent() const { return ascent_; }

  // Draws the text in [x, x + width] with its top at top, elided when it is too wide.
  void draw(QPainter& painter, const QString& text, double x, double width, Align align,
            double top) const {
    if (text.isEmpty() || width <= 0) return;
    double textWidth = metrics_.horizontalAdvance(text);
    QString elided;
    const QString* shown = &text;
    if (textWidth > width) {
      elided = metrics_.elidedText(text, Qt::ElideRight, width);
      shown = &elided;
      textWidth = metrics_.horizontalAdvance(elided);
    }
    if (align == Align::Right)
      x += width - textWidth;
    else if (align == Align::Center)
      x += (width - textWidth) / 2;
    painter.drawText(QPointF(x, top + ascent_), *shown);
  }

 private:
  QFont font_;
  QFontMetricsF metrics_{QFont()};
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

void PageLayout::drawSlice(QPainter& painter, const Slice& slice) const {
  const Table& table = doc_.tables[slice.table];
  const auto& xs = columnX_[slice.table];
  const auto& widths = columnWidth_[slice.table];
  const double pad = kCellPadding * mm_;
  const double rule = kRule * mm_;
  double tableWidth = 0;
  for (double w : widths) tableWidth += w;
  tableWidth = std::min(tableWidth, width_);

  QPen pen(Qt::black);
  pen.setWidthF(rule);
  painter.setPen(pen);

  auto drawCells = [&](const Band& band, const std::vector<std::string>& texts, double top) {
    const size_t n = std::min(texts.size(), table.columns.size());
    for (size_t c = 0; c < n; ++c) {
      if (texts[c].empty() || xs[c] >= width_) continue;
      // A left-aligned text may run on over the empty cells after it, as a total's
      // caption does over the columns that have no total.
      double w = widths[c];
      if (table.columns[c].align == Align::Left)
        for (size_t next = c + 1; next < n && texts[next].empty(); ++next) w += widths[next];
      w = std::min(w, width_ - xs[c]) - 2 * pad;
      band.draw(painter, qs(texts[c]), xs[c] + pad, w, table.columns[c].align, top);
    }
  };

  double y = slice.top;
  if (!table.heading.empty()) {
    painter.setFont(heading_->font());
    heading_->draw(painter, qs(table.heading), 0, width_, Align::Left, y);
    y += heading_->height();
  }
  painter.setFont(heading_->font());
  std::vector<std::string> captions;
  captions.reserve(table.columns.size());
  for (const Column& column : table.columns) captions.push_back(column.caption);
  drawCells(*heading_, captions, y);
  y += heading_->height() + rule;
  painter.drawLine(QPointF(0, y), QPointF(tableWidth, y));
  y += rule * 3;

  const Band* current = nullptr;
  for (int i = slice.firstLine; i < slice.endLine; ++i) {
    const Line& line = table.lines[i];
    const Band* band = body_.get();
    if (line.kind == Line::Kind::GroupHeader)
      band = heading_.get();
    else if (line.kind != Line::Kind::Detail)
      band = totals_.get();
    if (band != current) {
      painter.setFont(band->font());
      current = band;
    }
    switch (line.kind) {
      case Line::Kind::Detail:
        drawCells(*band, line.texts, y);
        break;
      case Line::Kind::GroupHeader:
        if (!line.texts.empty())
          band->draw(painter, qs(line.texts[0]), pad, tableWidth - 2 * pad, Align::Left, y);
        break;
      case Line::Kind::GroupFooter:
      case Line::Kind::Summary:
        y += rule;
        painter.drawLine(QPointF(0, y), QPointF(tableWidth, y));
        y += rule * 3;
        drawCells(*band, line.texts, y);
        break;
    }
    y += band->height();
  }
}

void PageLayout::drawPage(QPainter& painter, int index) const {
  if (index < 0 || index >= pageCount()) return;
  double y = 0;
  if (!doc_.title.empty()) {
    painter.setFont(title_->font());
    title_->draw(painter, qs(doc_.title), 0, width_, Align::Center, y);
    y += title_->height();
  }
  painter.setFont(heading_->font());
  for (const std::string& heading : doc_.headings) {
    heading_->draw(painter, qs(heading), 0, width_, Align::Center, y);
    y += heading_->height();
  }

  for (const Slice& slice : pages_[index].slices) drawSlice(painter, slice);

  painter.setFont(body_->font());
  const double footer = height_ - body_->height();
  body_->draw(painter, QStringLiteral("Date : ") + dateText_, 0, width_ / 2, Align::Left, footer);
  body_->draw(painter, QStringLiteral("Page %1 of %2").arg(index + 1).arg(pageCount()), width_ / 2,
              width_ / 2, Align::Right, footer);
}

}  // namespace asset8::reports
