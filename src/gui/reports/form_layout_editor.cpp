/*
 * Edits a report's layout in a form and redraws a live preview of it. The constructor reads the
 * report's figures once into data_ and builds three tab panels. Every widget's change signal goes
 * to changed(), which copies the whole form into layout_ through readForm and restarts a
 * single-shot timer. When the timer fires, refresh rebuilds doc_ from data_ and layout_ and
 * repaints the preview. While load and loadTable push layout_ into the widgets, loading_ is set so
 * their change signals are ignored. The rows of the column grid match the current table's columns
 * index for index, so loadTable must run after the table choice or the column order changes.
 */
#include "gui/reports/form_layout_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/session.h"
#include "gui/common/message_prompter.h"
#include "gui/reports/report_run.h"
#include "reports/catalog.h"
#include "reports/pages.h"

namespace asset8::gui {

namespace {

// Indexes of the columns in the column grid; kColumnFields is their count (7) and sizes the grid,
// so the order here must match the header labels set in columnPanel.
enum ColumnField { kVisible, kField, kCaption, kWidth, kAlign, kFormat, kTotal, kColumnFields };

// Index i in both arrays names the same row as case i of fontOf and marginOf, and fonts_[i] and
// margins_[i] in the panels.
const char* const kFontNames[] = {"Title", "Headings", "Detail lines", "Totals"};
const char* const kMarginNames[] = {"Left", "Top", "Right", "Bottom"};

// Maps a font row index to its member of Fonts; any index other than 0, 1 or 2 falls to totals, so
// row 3 edits the totals font.
reports::Font& fontOf(reports::Fonts& fonts, int i) {
  switch (i) {
    case 0:
      return fonts.title;
    case 1:
      return fonts.heading;
    case 2:
      return fonts.body;
    default:
      return fonts.totals;
  }
}

// Maps a margin index to its member in the order Left, Top, Right, Bottom; any index above 2 gives
// the bottom margin.
double& marginOf(reports::PageSetup& page, int i) {
  switch (i) {
    case 0:
      return page.marginLeft;
    case 1:
      return page.marginTop;
    case 2:
      return page.marginRight;
    default:
      return page.marginBottom;
  }
}

// Gives a cell with a check box and no ItemIsEditable flag, so the cell's state can be toggled but
// its text cannot be edited; readForm reads it back through checkState.
QTableWidgetItem* checkItem(bool checked) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

// builtIn_ is built from request_ and then passed to layoutFor for layout_, so those members
// depend on their declaration order, which puts request_, builtIn_ and layout_ in that sequence.
TFmLayoutEditor::TFmLayoutEditor(const app::Session& session, reports::ReportRequest request,
                                 Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      request_(std::move(request)),
      prompter_(prompter),
      builtIn_(reports::builtInLayout(request_.code)),
      layout_(reports::layoutFor(session.store(), builtIn_)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      refreshTimer_(new QTimer(this)) {
  setObjectName("TFmLayoutEditor");
  setWindowTitle(qs(layout_.name));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

  // The figures of the dialog's options, read once: every change of the layout only
  // re-makes the document from them.
  if (auto figures = runReportData(session_, request_, prompter_, parent))
    data_ = std::move(*figures);

  // If runReportData returned nothing because the run was refused or stopped, data_ keeps its
  // default value and the preview is made from that.
  auto* tabs = new QTabWidget(this);
  tabs->addTab(pagePanel(), "Page");
  tabs->addTab(fontPanel(), "Fonts");
  tabs->addTab(columnPanel(), "Columns");

  printer_->setDocName(qs(layout_.name));
  view_ = new QPrintPreviewWidget(printer_.get(), this);
  view_->setObjectName("Preview");
  // Lays out doc_ again on each repaint for the page layout and resolution of the device that
  // asks, then draws the pages in order.
  connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
    const reports::PageLayout pages(doc_, printer->pageLayout(), printer->resolution());
    QPainter painter(printer);
    for (int i = 0; i < pages.pageCount(); ++i) {
      // A new page is started only between pages, so the first page is not preceded by a blank
      // one.
      if (i > 0) printer->newPage();
      pages.drawPage(painter, i);
    }
  });

  auto* split = new QSplitter(this);
  split->addWidget(tabs);
  split->addWidget(view_);
  // The preview gets all the extra width when the dialog grows, and the tabs keep their size.
  split->setStretchFactor(1, 1);

  // With autoDefault off on all three buttons, Enter typed in a form field presses none of them.
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* saveButton = button("BtnSave", "Save");
  QPushButton* restore = button("BtnRestore", "Restore built-in");
  QPushButton* close = button("BtnClose", "Close");
  connect(saveButton, &QPushButton::clicked, this, &TFmLayoutEditor::save);
  connect(restore, &QPushButton::clicked, this, &TFmLayoutEditor::restoreBuiltIn);
  // Close only rejects the dialog. Edits that were not saved stay in this dialog's layout_ and are
  // not stored.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveButton);
  buttons->addWidget(restore);
  buttons->addWidget(close);

  auto* main = new QVBoxLayout(this);
  main->addWidget(split, 1);
  main->addLayout(buttons);

  // Each change restarts the 250 ms count, so a burst of typing rebuilds the document once, 250 ms
  // after the last keystroke.
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(250);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });

  // load fills the widgets with change handling suppressed, and refresh then reads them back and
  // makes the first document.
  load();
  refresh();
  resize(1200, 800);
}

TFmLayoutEditor::~TFmLayoutEditor() = default;

// Builds the title, headings, paper, orientation and margin controls; every one of them reports to
// changed().
QWidget* TFmLayoutEditor::pagePanel() {
  auto* panel = new QWidget(this);
  auto* form = new QFormLayout(panel);
  title_ = new QLineEdit(panel);
  title_->setObjectName("EdTitle");
  headings_ = new QPlainTextEdit(panel);
  headings_->setObjectName("EdHeadings");
  headings_->setToolTip("One heading line a row; {COMPANY}, {PERIOD}, ... name the report's texts");
  paper_ = new QComboBox(panel);
  paper_->setObjectName("CbPaper");
  // The first entry has empty data: readForm then stores an empty paper name, and paperOf reads
  // that as the default printer's paper.
  paper_->addItem("Printer's paper", QString());
  for (const char* p : {"A4", "A3", "Letter", "Legal"}) paper_->addItem(p, QString(p));
  orientation_ = new QComboBox(panel);
  orientation_->setObjectName("CbOrientation");
  orientation_->addItems({"Portrait", "Landscape"});
  form->addRow("Title", title_);
  form->addRow("Headings", headings_);
  form->addRow("Paper", paper_);
  form->addRow("Orientation", orientation_);
  for (int i = 0; i < 4; ++i) {
    margins_[i] = new QDoubleSpinBox(panel);
    // Margins are in millimetres from 0 to 100, to one decimal place.
    margins_[i]->setRange(0, 100);
    margins_[i]->setDecimals(1);
    margins_[i]->setSuffix(" mm");
    form->addRow(QString(kMarginNames[i]) + " margin", margins_[i]);
    connect(margins_[i], &QDoubleSpinBox::valueChanged, this, &TFmLayoutEditor::changed);
  }
  connect(title_, &QLineEdit::textChanged, this, &TFmLayoutEditor::changed);
  connect(headings_, &QPlainTextEdit::textChanged, this, &TFmLayoutEditor::changed);
  connect(paper_, &QComboBox::currentIndexChanged, this, &TFmLayoutEditor::changed);
  connect(orientation_, &QComboBox::currentIndexChanged, this, &TFmLayoutEditor::changed);
  return panel;
}

// One row for each font in fontOf's order; sizes run from 4 to 48 pt in steps of half a point.
QWidget* TFmLayoutEditor::fontPanel() {
  auto* panel = new QWidget(this);
  auto* grid = new QGridLayout(panel);
  for (int i = 0; i < 4; ++i) {
    FontRow& row = fonts_[i];
    row.family = new QFontComboBox(panel);
    row.size = new QDoubleSpinBox(panel);
    row.size->setRange(4, 48);
    row.size->setDecimals(1);
    row.size->setSingleStep(0.5);
    row.size->setSuffix(" pt");
    row.bold = new QCheckBox("Bold", panel);
    grid->addWidget(new QLabel(kFontNames[i], panel), i, 0);
    grid->addWidget(row.family, i, 1);
    grid->addWidget(row.size, i, 2);
    grid->addWidget(row.bold, i, 3);
    connect(row.family, &QFontComboBox::currentFontChanged, this, &TFmLayoutEditor::changed);
    connect(row.size, &QDoubleSpinBox::valueChanged, this, &TFmLayoutEditor::changed);
    connect(row.bold, &QCheckBox::toggled, this, &TFmLayoutEditor::changed);
  }
  // Row 4 is empty and takes all the spare height, so the four font rows stay at the top.
  grid->setRowStretch(4, 1);
  return panel;
}

// Builds the table chooser, the table's heading and totals caption, the column grid and the Up and
// Down buttons.
QWidget* TFmLayoutEditor::columnPanel() {
  auto* panel = new QWidget(this);
  auto* box = new QVBoxLayout(panel);
  table_ = new QComboBox(panel);
  table_->setObjectName("CbTable");
  tableHeading_ = new QLineEdit(panel);
  tableHeading_->setObjectName("EdTableHeading");
  summaryCaption_ = new QLineEdit(panel);
  summaryCaption_->setObjectName("EdSummaryCaption");
  auto* form = new QFormLayout;
  form->addRow("Table", table_);
  form->addRow("Heading", tableHeading_);
  form->addRow("Totals caption", summaryCaption_);
  box->addLayout(form);

  columns_ = new QTableWidget(0, kColumnFields, panel);
  columns_->setObjectName("GridColumns");
  columns_->setHorizontalHeaderLabels(
      {"Visible", "Field", "Caption", "Width (mm)", "Alignment", "Format", "Total"});
  columns_->horizontalHeader()->setSectionResizeMode(kCaption, QHeaderView::Stretch);
  columns_->setSelectionBehavior(QAbstractItemView::SelectRows);
  columns_->setSelectionMode(QAbstractItemView::SingleSelection);
  box->addWidget(columns_, 1);

  auto* order = new QHBoxLayout;
  auto* up = new QPushButton("Up", panel);
  up->setObjectName("BtnUp");
  auto* down = new QPushButton("Down", panel);
  down->setObjectName("BtnDown");
  for (QPushButton* b : {up, down}) b->setAutoDefault(false);
  order->addWidget(up);
  order->addWidget(down);
  order->addStretch();
  box->addLayout(order);

  connect(up, &QPushButton::clicked, this, [this] { moveColumn(-1); });
  connect(down, &QPushButton::clicked, this, [this] { moveColumn(1); });
  // Choosing another table reloads the grid from layout_ instead of reading the form. The previous
  // table's edits already reached layout_ through changed(). The guard ignores the index changes
  // that load() causes when it clears and refills the combo.
  connect(table_, &QComboBox::currentIndexChanged, this, [this] {
    if (!loading_) loadTable();
  });
  connect(tableHeading_, &QLineEdit::textChanged, this, &TFmLayoutEditor::changed);
  connect(summaryCaption_, &QLineEdit::textChanged, this, &TFmLayoutEditor::changed);
  // itemChanged also fires for check box toggles. The alignment combos are cell widgets and
  // connect on their own in loadTable.
  connect(columns_, &QTableWidget::itemChanged, this, &TFmLayoutEditor::changed);
  return panel;
}

// Copies layout_ into every widget, keeping the selected table where possible, then fills the
// column grid.
void TFmLayoutEditor::load() {
  loading_ = true;
  title_->setText(qs(layout_.title));
  QStringList lines;
  for (const std::string& h : layout_.headings) lines << qs(h);
  headings_->setPlainText(lines.join('\n'));
  // A stored paper name that is not in the list is added as its own entry, so it can be selected
  // and is written back unchanged.
  if (paper_->findData(qs(layout_.page.paper)) < 0)
    paper_->addItem(qs(layout_.page.paper), qs(layout_.page.paper));
  paper_->setCurrentIndex(paper_->findData(qs(layout_.page.paper)));
  // The bool converts to 0 or 1, which matches the Portrait and Landscape entries in that order.
  orientation_->setCurrentIndex(layout_.page.orientation == reports::Orientation::Landscape);
  for (int i = 0; i < 4; ++i) margins_[i]->setValue(marginOf(layout_.page, i));
  for (int i = 0; i < 4; ++i) {
    const reports::Font& f = fontOf(layout_.fonts, i);
    fonts_[i].family->setCurrentFont(QFont(qs(f.family)));
    fonts_[i].size->setValue(f.size);
    fonts_[i].bold->setChecked(f.bold);
  }
  // Keeps the selection across a reload and clamps it. For example, index 2 with two tables gives
  // min(2, 1) = 1; with no tables it gives -1, which selects nothing. The max turns the initial -1
  // into 0.
  const int current = std::max(table_->currentIndex(), 0);
  table_->clear();
  for (const reports::TableLayout& t : layout_.tables)
    table_->addItem(qs(t.heading.empty() ? t.id : t.id + " : " + t.heading));
  table_->setCurrentIndex(std::min(current, table_->count() - 1));
  loading_ = false;
  // loadTable sets loading_ again itself; it runs after the flag is cleared so the table combo is
  // already in its final state.
  loadTable();
}

// Rebuilds the grid from the selected table in layout_. With no table selected, the grid is left
// empty and the heading boxes are disabled.
void TFmLayoutEditor::loadTable() {
  const int t = table_->currentIndex();
  const bool any = t >= 0 && t < static_cast<int>(layout_.tables.size());
  loading_ = true;
  // Clearing the rows deletes the old items and the alignment combos placed in the cells.
  columns_->setRowCount(0);
  tableHeading_->setEnabled(any);
  summaryCaption_->setEnabled(any);
  if (any) {
    const reports::TableLayout& table = layout_.tables[static_cast<size_t>(t)];
    tableHeading_->setText(qs(table.heading));
    summaryCaption_->setText(qs(table.summaryCaption));
    columns_->setRowCount(static_cast<int>(table.columns.size()));
    for (int r = 0; r < columns_->rowCount(); ++r) {
      const reports::ColumnLayout& c = table.columns[static_cast<size_t>(r)];
      columns_->setItem(r, kVisible, checkItem(c.visible));
      auto* field = new QTableWidgetItem(qs(c.field));
      // The field name can be selected but not edited, because it ties the row to its data column.
      field->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      columns_->setItem(r, kField, field);
      columns_->setItem(r, kCaption, new QTableWidgetItem(qs(c.caption)));
      auto* width = new QTableWidgetItem;
      width->setData(Qt::EditRole, c.width);
      columns_->setItem(r, kWidth, width);
      auto* align = new QComboBox(columns_);
      align->addItems({"Left", "Center", "Right"});
      // The combo index is the Align value cast to int, and readForm casts it back, so the item
      // order must follow the enum's values.
      align->setCurrentIndex(static_cast<int>(c.align));
      connect(align, &QComboBox::currentIndexChanged, this, &TFmLayoutEditor::changed);
      columns_->setCellWidget(r, kAlign, align);
      columns_->setItem(r, kFormat, new QTableWidgetItem(qs(c.format)));
      columns_->setItem(r, kTotal, checkItem(c.total));
    }
  }
  loading_ = false;
}

// Copies every widget into layout_. Only the table selected in the combo is written; the other
// tables keep what was last written to them.
void TFmLayoutEditor::readForm() {
  layout_.title = ss(title_->text());
  layout_.headings.clear();
  // Blank lines at the end are dropped but blank lines inside are kept; for example "A\n\nB\n\n"
  // gives the headings "A", "", "B".
  for (const QString& line : headings_->toPlainText().split('\n'))
    layout_.headings.push_back(ss(line));
  while (!layout_.headings.empty() && layout_.headings.back().empty()) layout_.headings.pop_back();
  layout_.page.paper = ss(paper_->currentData().toString());
  layout_.page.orientation = orientation_->currentIndex() == 1 ? reports::Orientation::Landscape
                                                               : reports::Orientation::Portrait;
  for (int i = 0; i < 4; ++i) marginOf(layout_.page, i) = margins_[i]->value();
  for (int i = 0; i < 4; ++i) {
    reports::Font& f = fontOf(layout_.fonts, i);
    f.family = ss(fonts_[i].family->currentFont().family());
    f.size = fonts_[i].size->value();
    f.bold = fonts_[i].bold->isChecked();
  }
  const int t = table_->currentIndex();
  // With no table selected, only the page and font settings are read.
  if (t < 0 || t >= static_cast<int>(layout_.tables.size())) return;
  reports::TableLayout& table = layout_.tables[static_cast<size_t>(t)];
  table.heading = ss(tableHeading_->text());
  table.summaryCaption = ss(summaryCaption_->text());
  // Row r writes columns[r]. This holds because loadTable sized the grid to the table, and
  // moveColumn reloads the grid after it swaps columns.
  for (int r = 0; r < columns_->rowCount(); ++r) {
    reports::ColumnLayout& c = table.columns[static_cast<size_t>(r)];
    c.visible = columns_->item(r, kVisible)->checkState() == Qt::Checked;
    c.caption = ss(columns_->item(r, kCaption)->text());
    c.width = columns_->item(r, kWidth)->data(Qt::EditRole).toDouble();
    c.align = static_cast<reports::Align>(
        static_cast<QComboBox*>(columns_->cellWidget(r, kAlign))->currentIndex());
    c.format = ss(columns_->item(r, kFormat)->text().trimmed());
    c.total = columns_->item(r, kTotal)->checkState() == Qt::Checked;
  }
}

// Edits reach layout_ at once, so save, a table switch or a column move sees them; only the
// rebuild of the preview waits for the timer.
void TFmLayoutEditor::changed() {
  if (loading_) return;
  readForm();
  refreshTimer_->start();
}

// Stopping the timer first keeps a pending timeout from rebuilding the same document a second
// time.
void TFmLayoutEditor::refresh() {
  refreshTimer_->stop();
  readForm();
  doc_ = reports::makeDocument(data_, layout_);
  // The printer gets the document's paper before updatePreview, so the repaint lays the pages out
  // on the new paper and margins.
  printer_->setPageLayout(paperOf(doc_.page));
  view_->updatePreview();
}

// by is -1 for Up and +1 for Down. The form is read before the grid is rebuilt so that cell edits
// are kept. For example, moving row 0 up gives to = -1 and nothing moves.
void TFmLayoutEditor::moveColumn(int by) {
  const int t = table_->currentIndex();
  const int r = columns_->currentRow();
  if (t < 0 || r < 0) return;
  readForm();
  auto& cols = layout_.tables[static_cast<size_t>(t)].columns;
  const int to = r + by;
  if (to < 0 || to >= static_cast<int>(cols.size())) return;
  std::swap(cols[static_cast<size_t>(r)], cols[static_cast<size_t>(to)]);
  loadTable();
  // The moved row is selected again, so repeated clicks keep moving the same column.
  columns_->setCurrentCell(to, kCaption);
  refreshTimer_->start();
}

// Stores the edited layout; if storing fails, the error is shown and the edits stay in the form.
void TFmLayoutEditor::save() {
  readForm();
  try {
    reports::storeLayout(session_.store(), layout_);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

// Replaces every edit with the built-in layout and stores it at once, without asking. The form and
// preview show the built-in layout even if storing failed.
void TFmLayoutEditor::restoreBuiltIn() {
  layout_ = builtIn_;
  try {
    reports::storeLayout(session_.store(), layout_);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  load();
  refresh();
}

}  // namespace asset8::gui
