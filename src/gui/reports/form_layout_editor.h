#pragma once

#include <QDialog>
#include <memory>

#include "core/prompter.h"
#include "reports/data.h"
#include "reports/document.h"
#include "reports/layout.h"
#include "reports/request.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPrintPreviewWidget;
class QTableWidget;
class QTimer;

namespace asset8::app {
class Session;
}

namespace asset8::gui {

// The report designer of the service user: the stored layout of a report (or its
// built-in one) edited field by field, with the report of the dialog's options previewed
// as it changes. Save writes the layout into REPORTS; "Restore built-in" stores the
// layout the program ships.
class TFmLayoutEditor final : public QDialog {
  Q_OBJECT
 public:
  TFmLayoutEditor(const app::Session& session, reports::ReportRequest request, Prompter& prompter,
                  QWidget* parent = nullptr);
  ~TFmLayoutEditor() override;

  const reports::Layout& layout() const { return layout_; }
  const reports::Document& document() const { return doc_; }
  QLineEdit* titleBox() const { return title_; }
  QComboBox* tableBox() const { return table_; }
  QTableWidget* columnGrid() const { return columns_; }
  QPrintPreviewWidget* view() const { return view_; }

  // Remakes the document from the form at once (edits do it a moment later).
  void refresh();

 public slots:
  void save();
  void restoreBuiltIn();
  void moveColumn(int by);

 private:
  QWidget* pagePanel();
  QWidget* fontPanel();
  QWidget* columnPanel();
  void load();
  void loadTable();
  void readForm();
  void changed();

  const app::Session& session_;
  reports::ReportRequest request_;
  Prompter& prompter_;
  reports::Layout builtIn_;
  reports::Layout layout_;
  reports::ReportData data_;
  reports::Document doc_;
  bool loading_ = false;

  QLineEdit* title_;
  QPlainTextEdit* headings_;
  QComboBox* paper_;
  QComboBox* orientation_;
  QDoubleSpinBox* margins_[4];
  struct FontRow {
    QFontComboBox* family;
    QDoubleSpinBox* size;
    QCheckBox* bold;
  };
  FontRow fonts_[4];
  QComboBox* table_;
  QLineEdit* tableHeading_;
  QLineEdit* summaryCaption_;
  QTableWidget* columns_;
  std::unique_ptr<QPrinter> printer_;
  QPrintPreviewWidget* view_;
  QTimer* refreshTimer_;
};

}  // namespace asset8::gui
