#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "core/prompter.h"
#include "reports/document.h"

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace asset8::gui {

// The preview of a report: maximised, page by page, with zoom, print and "Save as" to a
// file (PDF, XLSX, CSV, HTML or text). Every page is drawn by the page painter of the
// report engine, the same as the printer and the PDF.
class TFmReportPreview final : public QDialog {
  Q_OBJECT
 public:
  // zoom: the opening zoom factor; none fits the page width to the window.
  TFmReportPreview(reports::Document doc, Prompter& prompter,
                   std::optional<double> zoom = std::nullopt, QWidget* parent = nullptr);
  ~TFmReportPreview() override;

  const reports::Document& document() const { return doc_; }
  QPrintPreviewWidget* view() const { return view_; }
  int pageCount() const;

  // Writes the document to the file in the format its name ends with; false (after
  // telling why) when the name has no known ending or the file cannot be written.
  bool saveAs(const QString& file);

 public slots:
  void print();
  void saveAsAsked();

 private:
  void paint(QPrinter* printer);
  void showPage();

  reports::Document doc_;
  Prompter& prompter_;
  std::unique_ptr<QPrinter> printer_;  // the preview's page device
  QPrintPreviewWidget* view_;
  QLabel* pageLabel_;
};

}  // namespace asset8::gui
