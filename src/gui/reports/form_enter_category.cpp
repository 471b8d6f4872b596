/*
 * Builds the category picker for the financial report (FINREP) and the detail listing by category
 * (CAT). It is a two-column grid in which each row holds a drop-down of the category codes read
 * from the CODE table, with the chosen code's description shown beside it. request() gathers the
 * chosen codes, the Select All box and, for FINREP only, the two report-part boxes. processClick
 * runs and previews the report, and editReportClick opens the layout editor on the same request.
 */
#include "gui/reports/form_enter_category.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/session.h"
#include "db/store.h"
#include "gui/common/message_prompter.h"
#include "gui/reports/form_layout_editor.h"
#include "gui/reports/form_preview.h"
#include "gui/reports/report_run.h"

namespace asset8::gui {

// rows_ is derived from code_, which is declared before it and so already set: FINREP offers 14
// rows and every other code 11.
TFmEnterCategory::TFmEnterCategory(const app::Session& session, std::string code,
                                   Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      code_(std::move(code)),
      prompter_(prompter),
      rows_(code_ == "FINREP" ? 14 : 11),
      grid_(new QTableWidget(0, 2, this)),
      selectAll_(new QCheckBox("Select All ?", this)),
      options_(new QGroupBox("Financial Report options", this)),
      report1_(new QCheckBox("Report 1", options_)),
      report2_(new QCheckBox("Report 2", options_)),
      process_(new QPushButton("Process", this)),
      edit_(new QPushButton("Edit Report", this)) {
  setObjectName("TFmEnterCategory");
  setWindowTitle("Enter Categories Screen");

  // categories_ must be filled before topUp below, because each new row's drop-down copies the
  // list as it stands.
  session_.store().each(db::Read("CODE", {db::eq("CATEGORY", "CAT")}, {"CODE"}),
                        [this](const db::Record& r) {
                          categories_.emplace_back(r.str("CODE"), r.str("DESC"));
                          return true;
                        });

  grid_->setObjectName("GridCategory");
  grid_->setHorizontalHeaderLabels({"Category", "Description"});
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid_->setColumnWidth(0, 140);
  grid_->verticalHeader()->setDefaultSectionSize(24);
  grid_->setMinimumSize(460, 380);
  topUp();

  selectAll_->setObjectName("CbSelectAll");
  options_->setObjectName("GbReportOptions");
  report1_->setObjectName("CbReport1");
  report2_->setObjectName("CbReport2");
  // Both parts start ticked, but they reach the request only for FINREP.
  report1_->setChecked(true);
  report2_->setChecked(true);
  auto* optionBox = new QHBoxLayout(options_);
  optionBox->addWidget(report1_);
  optionBox->addWidget(report2_);
  options_->setVisible(code_ == "FINREP");

  process_->setObjectName("BtnProcess");
  connect(process_, &QPushButton::clicked, this, &TFmEnterCategory::processClick);
  connect(edit_, &QPushButton::clicked, this, &TFmEnterCategory::editReportClick);
  QHBoxLayout* buttons = printDialogButtons(*this, session_, process_, edit_, selectAll_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addWidget(options_);
  layout->addLayout(buttons);
}

QComboBox* TFmEnterCategory::categoryBox(int row) const {
  return qobject_cast<QComboBox*>(grid_->cellWidget(row, 0));
}

void TFmEnterCategory::topUp() {
  // Only adds rows. Existing rows keep their drop-downs and choices, and a grid already at rows_
  // or above is left alone.
  while (grid_->rowCount() < rows_) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* box = new QComboBox(grid_);
    // The blank first entry has empty data, which request() skips, so an untouched row adds no
    // category.
    box->addItem(QString(), QString());
    for (const auto& [code, desc] : categories_) box->addItem(qs(code + "  " + desc), qs(code));
    auto* desc = new QTableWidgetItem;
    // Enabled but neither editable nor selectable, so the description changes only through the
    // drop-down.
    desc->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(row, 1, desc);
    grid_->setCellWidget(row, 0, box);
    // The first entry is the blank one.
    connect(box, &QComboBox::currentIndexChanged, this, [this, desc](int i) {
      // Because of the blank entry, index i maps to categories_[i - 1]: index 3 shows the third
      // category's description, while 0 (blank) and -1 (no item) clear the cell.
      const size_t index = static_cast<size_t>(i);
      desc->setText(i > 0 && index <= categories_.size() ? qs(categories_[index - 1].second)
                                                         : QString());
    });
  }
}

reports::ReportRequest TFmEnterCategory::request() const {
  reports::ReportRequest r;
  r.code = code_;
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const QString category = categoryBox(row)->currentData().toString();
    if (!category.isEmpty()) r.categories.push_back(ss(category));
  }
  // Sent together with the listed categories; ticking it does not clear them.
  r.allCategories = selectAll_->isChecked();
  if (code_ == "FINREP") {
    r.part1 = report1_->isChecked();
    r.part2 = report2_->isChecked();
  }
  return r;
}

void TFmEnterCategory::processClick() {
  if (std::optional<reports::Document> doc = runReport(session_, request(), prompter_, this)) {
    TFmReportPreview preview(std::move(*doc), prompter_, std::nullopt, this);
    preview.exec();
  }
  // Once the preview closes, any rows missing from the grid are added back up to rows_.
  topUp();
}

void TFmEnterCategory::editReportClick() {
  TFmLayoutEditor editor(session_, request(), prompter_, this);
  editor.exec();
}

}  // namespace asset8::gui
