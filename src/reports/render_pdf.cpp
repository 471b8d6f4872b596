/*
 * Writes a document as a PDF. The pages are laid out once for the writer's resolution and page
 * layout, then painted one by one, with progress stepped once per page. When progress asks to
 * stop, the loop breaks, the file is closed and removed, and false is returned; otherwise progress
 * is finished and true is returned.
 */
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <system_error>

#include "core/error.h"
#include "reports/pages.h"
#include "reports/render.h"

namespace asset8::reports {

namespace {
// Fine enough for print, coarse enough that the page streams stay short.
constexpr int kPdfDpi = 600;
}  // namespace

bool writePdf(const Document& doc, const std::filesystem::path& file, Progress& progress) {
  const QPageLayout pageLayout = pageLayoutFor(doc.page);
  bool stopped = false;
  {
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
      throw BusinessError("Cannot write " + file.string() + ": " + out.errorString().toStdString());
    QPdfWriter writer(&out);
    writer.setTitle(QString::fromStdString(doc.name));
    writer.setCreator(QStringLiteral("Asset8"));
    writer.setResolution(kPdfDpi);
    writer.setPageLayout(pageLayout);

    const PageLayout pages(doc, pageLayout, kPdfDpi);
    progress.start(pages.pageCount(), "Printing " + doc.name);
    QPainter painter;
    if (!painter.begin(&writer)) throw BusinessError("Cannot write " + file.string());
    for (int i = 0; i < pages.pageCount(); ++i) {
      if (i > 0) writer.newPage();
      pages.drawPage(painter, i);
      if (!progress.step()) {
        stopped = true;
        break;
      }
    }
    painter.end();
  }
  if (stopped) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return false;
  }
  progress.finish();
  return true;
}

}  // namespace asset8::reports
