/*
 * Imports asset records from a chosen file. The file box and the browse button feed fileChanged,
 * which offers the source's tables from runs::importTables. BtnImportClick opens the source with
 * the chosen table and runs runs::runImport with the record limit and the history choice, under a
 * wait cursor and a progress window, and then shows the outcome. result_ holds the last run's
 * outcome and is cleared at the start of each attempt. A run stopped on a row shows that one row
 * in the refused grid, while a run with an error only reports its message.
 */
#include "gui/register/form_import_data.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/register/cells.h"
#include "runs/texts.h"

namespace asset8::gui {

TFmImportData::TFmImportData(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      file_(new QLineEdit(this)),
      table_(new QComboBox(this)),
      limit_(new QSpinBox(this)),
      history_(new QCheckBox(qs(runs::texts::kImportHistoryQuestion), this)),
      import_(new QPushButton("&Import", this)),
      summary_(new QLabel(this)),
      refused_(new QTableWidget(0, 4, this)) {
  setObjectName("TFmImportData");
  setWindowTitle("Import Data");
  file_->setObjectName("EdFile");
  table_->setObjectName("CbTable");
  table_->setEnabled(false);
  limit_->setObjectName("EdLimit");
  // At 0 the box shows "all" through its special value text, and 0 is what runImport then
  // receives.
  limit_->setRange(0, std::numeric_limits<int>::max());
  limit_->setSpecialValueText("all");
  limit_->setToolTip(qs(runs::texts::kNumberOfRecordsPrompt));
  history_->setObjectName("CbHistory");
  import_->setObjectName("BtnImport");
  summary_->setObjectName("LabelSummary");
  summary_->setWordWrap(true);
  refused_->setObjectName("GridRefused");
  refused_->setHorizontalHeaderLabels({"Row", "Asset No", "Field", "Reason"});
  refused_->verticalHeader()->hide();
  refused_->horizontalHeader()->setStretchLastSection(true);
  refused_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* browse = new QPushButton("Browse...", this);
  browse->setObjectName("BtnBrowse");
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow("Source file (CSV or SQLite)", fileRow);
  form->addRow("Table", table_);
  form->addRow(qs(runs::texts::kNumberOfRecordsCaption), limit_);
  form->addRow("", history_);
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(import_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(summary_);
  layout->addWidget(new QLabel("Rows refused", this));
  layout->addWidget(refused_, 1);
  layout->addLayout(buttons);
  resize(720, 440);

  connect(browse, &QPushButton::clicked, this, &TFmImportData::BtnBrowseClick);
  connect(import_, &QPushButton::clicked, this, &TFmImportData::BtnImportClick);
  // Close accepts the dialog rather than rejecting it.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(file_, &QLineEdit::editingFinished, this, &TFmImportData::fileChanged);
}

void TFmImportData::BtnBrowseClick() {
  const QString file = QFileDialog::getOpenFileName(
      this, "Import Data", file_->text(),
      "CSV files (*.csv *.txt);;SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)");
  if (file.isEmpty()) return;
  file_->setText(file);
  fileChanged();
}

// A file that cannot be read is told and leaves the table box empty and disabled.
void TFmImportData::fileChanged() {
  table_->clear();
  std::vector<std::string> tables;
  try {
    tables = runs::importTables(ss(file_->text().trimmed()));
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  for (const auto& t : tables) table_->addItem(qs(t));
  table_->setEnabled(!tables.empty());
}

void TFmImportData::BtnImportClick() {
  refused_->setRowCount(0);
  summary_->clear();
  result_.reset();
  const std::string file = ss(file_->text().trimmed());
  if (file.empty()) {
    prompter_.message("Choose the file to import.", MessageKind::Error);
    return;
  }
  // With no tables offered yet, the file is read again, so a name typed without leaving the box is
  // still looked at. A table name is passed only when the box is enabled; otherwise an empty name
  // goes to openImportSource.
  if (table_->count() == 0) fileChanged();
  std::unique_ptr<runs::ImportSource> source;
  try {
    source = runs::openImportSource(file, table_->isEnabled() ? ss(table_->currentText()) : "");
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return;
  }
  // The progress window lives for the run. On both paths the cursor is restored and the progress
  // finished before any message is shown.
  TFormMsg progress(prompter_, this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    result_ = runs::runImport(session_, prompter_, progress, *source,
                              {limit_->value(), history_->isChecked()});
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    progress.finish();
    prompter_.message(e.what(), MessageKind::Error);
    return;
  }
  QApplication::restoreOverrideCursor();
  progress.finish();
  // Recount runs only after runImport returns, even when the run stopped on a refused row.
  session_.recount();
  summary_->setText(QString("Imported %1 records from row %2 of %3.")
                        .arg(result_->imported)
                        .arg(result_->firstRow)
                        .arg(qs(source->name())));
  // A refused row is shown in the grid instead of a message; the error message is told only when
  // no row was refused.
  if (result_->refused) {
    const runs::ImportRefusal& r = *result_->refused;
    refused_->setRowCount(1);
    refused_->setItem(0, 0, cells::fixed(QString::number(r.row)));
    refused_->setItem(0, 1, cells::fixed(qs(r.assetNo)));
    refused_->setItem(0, 2, cells::fixed(qs(r.field)));
    refused_->setItem(0, 3, cells::fixed(qs(r.reason)));
    refused_->resizeColumnsToContents();
  } else if (result_->error) {
    prompter_.message(*result_->error, MessageKind::Error);
  }
}

}  // namespace asset8::gui
