#pragma once

// A document laid out on pages: the one page painter of the PDF, the printer and the
// print preview. The pages are worked out once, when the layout is made; drawing a page
// only paints what was placed on it.

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <memory>
#include <vector>

#include "reports/document.h"

class QPainter;

namespace asset8::reports {

// The paper of a page setup: its size (A4 when none is named), orientation and margins.
QPageLayout pageLayoutFor(const PageSetup& page);

class PageLayout {
 public:
  // Lays the document out on pages of the given layout, for a device of dpi dots per inch
  // whose painter starts at the top left corner of the area inside the margins (as
  // QPdfWriter's and QPrinter's do). The footer prints dateText; empty prints today's date.
  // The document is read while pages are drawn: it must outlive the layout.
  PageLayout(const Document& doc, const QPageLayout& pageLayout, int dpi, QString dateText = {});
  ~PageLayout();
  PageLayout(const PageLayout&) = delete;
  PageLayout& operator=(const PageLayout&) = delete;

  int pageCount() const { return static_cast<int>(pages_.size()); }
  // Paints page index (from 0) on a painter of the device the layout was made for.
  void drawPage(QPainter& painter, int index) const;

 private:
  // The part of a table that prints on one page.
  struct Slice {
    int table = 0;
    int firstLine = 0;
    int endLine = 0;
    double top = 0;  // where the slice starts, in device units
  };
  struct Page {
    std::vector<Slice> slices;
  };
  class Band;  // the metrics and text painting of one of the document's fonts
  struct Run;  // glyphs of one font placed on a page, painted together
  struct Runs;

  void paginate();
  double lineHeight(Line::Kind kind) const;
  void drawSlice(QPainter& painter, Runs& runs, const Slice& slice) const;

  const Document& doc_;
  double width_ = 0;   // of the area inside the margins, device units
  double height_ = 0;  // idem
  double mm_ = 0;      // device units per millimetre
  QString dateText_;
  std::unique_ptr<Band> title_, heading_, body_, totals_;
  std::vector<Page> pages_;
  double headerHeight_ = 0;  // title and heading lines
  double footerHeight_ = 0;
  double tableGap_ = 0;
  // Per table: the left edge of each column and its width, device units.
  std::vector<std::vector<double>> columnX_, columnWidth_;
};

}  // namespace asset8::reports
