/*
 * Builds the print dialog shared by the depreciation listing by asset (NDEPR) and the additions
 * listing (NEADD), with the title, the visible fields and the preview zoom chosen by the report
 * code. The constructor fills both asset boxes from the ASSET table, presets their range and fills
 * the period boxes from the financial calendar. request() turns the current choices into a
 * reports::ReportRequest. okClick passes that request to runReport and then to a preview, and
 * editReportClick passes it to the layout editor.
 */
#include "gui/reports/form_depr_fa.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

#include "app/session.h"
#include "db/store.h"
#include "gui/common/message_prompter.h"
#include "gui/reports/form_layout_editor.h"
#include "gui/reports/form_preview.h"
#include "gui/reports/report_run.h"
#include "periods/calendar.h"
#include "reports/depreciation_by_asset.h"

namespace asset8::gui {

namespace {

// Every asset number with its name, in number order; a disposed record shares the number
// of the live one it came from and is listed once.
void fillAssets(db::Store& store, QComboBox* from, QComboBox* to) {
  // Blank asset numbers are excluded here, and the items keep the query's number order.
  const db::ResultSet rs = store.query(
      "SELECT ASSET.\"ASSET_NO\", ASSET.\"ASSET_NAME\" FROM \"ASSET.ADT\" ASSET "
      "WHERE ASSET.\"ASSET_NO\" <> '' ORDER BY ASSET.\"ASSET_NO\"");
  std::set<std::string> seen;
  for (size_t r = 0; r < rs.size(); ++r) {
    const std::string no = rs.at(r, "ASSET_NO").toString();
    // insert returns false for a number already added, so rows A1, A1, A2 give two items; each
    // item shows number and name but carries the bare number as data.
    if (!seen.insert(no).second) continue;
    const QString text = qs(no) + "  " + qs(rs.at(r, "ASSET_NAME").toString());
    from->addItem(text, qs(no));
    to->addItem(text, qs(no));
  }
}

// When no item carries the code, the current item stays as it was, which after filling is the
// first asset.
void selectCode(QComboBox* box, const std::string& code) {
  const int i = box->findData(qs(code));
  if (i >= 0) box->setCurrentIndex(i);
}

}  // namespace

TFmDeprFa::TFmDeprFa(const app::Session& session, std::string code, Prompter& prompter,
                     QWidget* parent)
    : QDialog(parent),
      session_(session),
      code_(std::move(code)),
      prompter_(prompter),
      fromAsset_(new QComboBox(this)),
      toAsset_(new QComboBox(this)),
      fromPeriod_(new QComboBox(this)),
      toPeriod_(new QComboBox(this)),
      ok_(new QPushButton("OK", this)),
      edit_(new QPushButton("Edit Report", this)) {
  setObjectName("TFmDeprFa");
  // Any code other than NEADD gets the depreciation title and the hidden period fields, and its
  // request has no periods.
  const bool additions = code_ == "NEADD";
  setWindowTitle(QString("Print Dialog For :") +
                 (additions ? " Assets Added" : " Depreciation by Asset"));

  fromAsset_->setObjectName("CbFromAsset");
  toAsset_->setObjectName("CbToAsset");
  for (QComboBox* box : {fromAsset_, toAsset_}) box->setMinimumWidth(320);
  fillAssets(session_.store(), fromAsset_, toAsset_);
  // Must come after fillAssets, since selectCode only finds codes among items already added.
  presetAssetRange();

  // The period range reads the financial calendar; a typed period not in it is refused
  // by the report with its own message.
  fromPeriod_->setObjectName("CbFromPeriod");
  toPeriod_->setObjectName("CbToPeriod");
  const periods::Calendar calendar = periods::Calendar::load(session_.store());
  for (const periods::PeriodRow& row : calendar.rows()) {
    fromPeriod_->addItem(qs(row.period));
    toPeriod_->addItem(qs(row.period));
  }
  for (QComboBox* box : {fromPeriod_, toPeriod_}) {
    // Editable so a period outside the calendar can be typed; request() reads the text, not item
    // data.
    box->setEditable(true);
    box->setMaxVisibleItems(13);
  }
  const std::string& year = session_.year();
  // For a session year Y the default range is Y01 to Y13 in a thirteen-period year, otherwise Y01
  // to Y12; the flag is read only when the session has a FASYS record.
  const bool thirteen = session_.hasFasys() && session_.fasys().str("IS_13_PERIOD") == "T";
  fromPeriod_->setCurrentText(qs(year + "01"));
  toPeriod_->setCurrentText(qs(year + (thirteen ? "13" : "12")));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Asset Code", this), 0, 1);
  grid->addWidget(new QLabel("From", this), 1, 0);
  grid->addWidget(fromAsset_, 1, 1);
  grid->addWidget(new QLabel("To", this), 2, 0);
  grid->addWidget(toAsset_, 2, 1);
  auto* periodCaption = new QLabel("Period", this);
  auto* periodFrom = new QLabel("From", this);
  auto* periodTo = new QLabel("To", this);
  grid->addWidget(periodCaption, 3, 1);
  grid->addWidget(periodFrom, 4, 0);
  grid->addWidget(fromPeriod_, 4, 1);
  grid->addWidget(periodTo, 5, 0);
  grid->addWidget(toPeriod_, 5, 1);
  // The period rows are always built but shown only for NEADD.
  for (QWidget* w :
       std::initializer_list<QWidget*>{periodCaption, periodFrom, periodTo, fromPeriod_, toPeriod_})
    w->setVisible(additions);

  ok_->setObjectName("BtnOK");
  connect(ok_, &QPushButton::clicked, this, &TFmDeprFa::okClick);
  connect(edit_, &QPushButton::clicked, this, &TFmDeprFa::editReportClick);
  QHBoxLayout* buttons = printDialogButtons(*this, session_, ok_, edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
}

void TFmDeprFa::presetAssetRange() {
  const auto [first, last] = reports::assetCodeRange(session_);
  selectCode(fromAsset_, first);
  selectCode(toAsset_, last);
}

reports::ReportRequest TFmDeprFa::request() const {
  reports::ReportRequest r;
  r.code = code_;
  // Item data, so the request holds the bare asset number without the name shown beside it.
  r.fromAsset = ss(fromAsset_->currentData().toString());
  r.toAsset = ss(toAsset_->currentData().toString());
  if (code_ == "NEADD") {
    r.fromPeriod = ss(fromPeriod_->currentText().trimmed());
    r.toPeriod = ss(toPeriod_->currentText().trimmed());
  }
  return r;
}

void TFmDeprFa::okClick() {
  std::optional<reports::Document> doc = runReport(session_, request(), prompter_, this);
  if (doc) {
    // The depreciation listing is wide: it opens a little under full size.
    std::optional<double> zoom;
    if (code_ == "NDEPR") zoom = 0.95;
    TFmReportPreview preview(std::move(*doc), prompter_, zoom, this);
    preview.exec();
  }
  // Runs whether or not a report was produced, so after each OK the asset range goes back to its
  // preset.
  if (code_ == "NEADD") presetAssetRange();
}

void TFmDeprFa::editReportClick() {
  TFmLayoutEditor editor(session_, request(), prompter_, this);
  editor.exec();
}

}  // namespace asset8::gui
