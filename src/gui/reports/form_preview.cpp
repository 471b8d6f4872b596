/*
 * Shows a finished report document page by page, with page and zoom buttons, printing and saving
 * to a file. paint lays doc_ out for whichever device asks: the preview's printer_, or the printer
 * chosen in print. The navigation and zoom buttons drive the preview widget directly, and
 * previewChanged keeps the page label current. saveAsAsked asks for a file name and saveAs picks
 * the writer from the name's ending.
 */
#include "gui/reports/form_preview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/error.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/reports/report_run.h"
#include "reports/pages.h"
#include "reports/render.h"

namespace asset8::gui {

namespace {

// Pairs a file dialog filter with the ending added to a name typed without one.
struct SaveFormat {
  const char* filter;
  const char* suffix;
};
constexpr SaveFormat kSaveFormats[] = {
    {"PDF document (*.pdf)", "pdf"}, {"Excel workbook (*.xlsx)", "xlsx"},
    {"CSV file (*.csv)", "csv"},     {"HTML page (*.html)", "html"},
    {"Text file (*.txt)", "txt"},
};

}  // namespace

TFmReportPreview::TFmReportPreview(reports::Document doc, Prompter& prompter,
                                   std::optional<double> zoom, QWidget* parent)
    : QDialog(parent),
      doc_(std::move(doc)),
      prompter_(prompter),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      pageLabel_(new QLabel(this)) {
  setObjectName("TFmReportPreview");
  setWindowTitle(qs(doc_.name));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  printer_->setDocName(qs(doc_.name));
  printer_->setPageLayout(paperOf(doc_.page));
  view_ = new QPrintPreviewWidget(printer_.get(), this);
  view_->setObjectName("Preview");
  connect(view_, &QPrintPreviewWidget::paintRequested, this, &TFmReportPreview::paint);
  // previewChanged fires after the preview is redrawn, so the label follows both the current page
  // and the page count.
  connect(view_, &QPrintPreviewWidget::previewChanged, this, &TFmReportPreview::showPage);

  auto* bar = new QHBoxLayout;
  // Captures bar by reference, so it may only be called while the constructor runs.
  auto button = [&](const char* name, const QString& caption, auto slot) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
    return b;
  };
  button("BtnFirst", "|<", [this] { view_->setCurrentPage(1); });
  button("BtnPrior", "<", [this] { view_->setCurrentPage(view_->currentPage() - 1); });
  pageLabel_->setObjectName("PageLabel");
  pageLabel_->setMinimumWidth(110);
  pageLabel_->setAlignment(Qt::AlignCenter);
  bar->addWidget(pageLabel_);
  button("BtnNext", ">", [this] { view_->setCurrentPage(view_->currentPage() + 1); });
  button("BtnLast", ">|", [this] { view_->setCurrentPage(view_->pageCount()); });
  bar->addSpacing(16);
  button("BtnZoomIn", "Zoom In", [this] { view_->zoomIn(); });
  button("BtnZoomOut", "Zoom Out", [this] { view_->zoomOut(); });
  button("BtnFitWidth", "Page Width", [this] { view_->fitToWidth(); });
  button("BtnFitPage", "Whole Page", [this] { view_->fitInView(); });
  bar->addSpacing(16);
  button("BtnPrint", "Print", [this] { print(); });
  button("BtnSaveAs", "Save as", [this] { saveAsAsked(); });
  bar->addStretch();
  button("BtnClose", "Close", [this] { accept(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);

  // A given zoom, such as 1.0, is kept as a fixed factor; without one the page is fitted to the
  // window's width.
  if (zoom) {
    view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view_->setZoomFactor(*zoom);
  } else {
    view_->fitToWidth();
  }
  resize(1000, 760);
  // Sizing comes before maximising, so 1000 by 760 is the size the window returns to when it is
  // restored.
  setWindowState(windowState() | Qt::WindowMaximized);
}

TFmReportPreview::~TFmReportPreview() = default;

int TFmReportPreview::pageCount() const {
  return view_->pageCount();
}

void TFmReportPreview::paint(QPrinter* printer) {
  // Laid out for the device asked for: the preview's and a real printer's resolution differ.
  const reports::PageLayout pages(doc_, printer->pageLayout(), printer->resolution());
  QPainter painter(printer);
  for (int i = 0; i < pages.pageCount(); ++i) {
    // A new page is started only between pages, so the first page is not preceded by a blank one.
    if (i > 0) printer->newPage();
    pages.drawPage(painter, i);
  }
}

void TFmReportPreview::showPage() {
  pageLabel_->setText(QString("Page %1 of %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

// Prints on a separate printer set to the default printer and the document's paper, so the choices
// made in the print dialog do not change the preview's device. Cancelling the dialog prints
// nothing.
void TFmReportPreview::print() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(qs(doc_.name));
  printer.setPageLayout(paperOf(doc_.page));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  paint(&printer);
}

// PDF is the filter offered first, and the suggested name is the document's name with its
// whitespace collapsed.
void TFmReportPreview::saveAsAsked() {
  QStringList filters;
  for (const SaveFormat& f : kSaveFormats) filters << f.filter;
  QString chosen = filters.front();
  QString file = QFileDialog::getSaveFileName(this, "Save as", qs(doc_.name).simplified(),
                                              filters.join(";;"), &chosen);
  if (file.isEmpty()) return;
  // A name typed without its ending takes the one of the chosen type.
  if (QFileInfo(file).suffix().isEmpty())
    for (const SaveFormat& f : kSaveFormats)
      if (chosen == f.filter) file += QString(".") + f.suffix;
  // For example, "march" saved with the CSV filter becomes "march.csv", while "march.txt" keeps
  // its own ending whatever filter is chosen, and saveAs follows that ending.
  saveAs(file);
}

bool TFmReportPreview::saveAs(const QString& file) {
  // The ending is lower-cased first, so "REPORT.PDF" is written as PDF.
  const auto format = reports::formatNamed(ss(QFileInfo(file).suffix().toLower()));
  if (!format) {
    prompter_.message("Save as PDF, XLSX, CSV, HTML or TXT.", MessageKind::Warning);
    return false;
  }
  TFormMsg progress(prompter_, this);
  try {
    const bool written =
        reports::writeReport(doc_, *format, std::filesystem::path(file.toStdString()), progress);
    // The progress window is closed on both paths, and on failure it is closed before the error is
    // shown.
    progress.finish();
    return written;
  } catch (const std::exception& e) {
    progress.finish();
    prompter_.message(e.what(), MessageKind::Error);
    return false;
  }
}

}  // namespace asset8::gui
