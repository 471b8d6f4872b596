/*
 * Browses the audit trail in two read-only grids: headers in the chosen range and the changed
 * fields of the selected header. Headers keeps a reference to range_ and Details a reference to
 * trnno_. The dialog filters by changing those members and reloading the matching grid. Range
 * Selection checks the typed range before applying it. Print runs the AUDIT report over the
 * applied range, and Clear Audit deletes the entries in it.
 */
#include "gui/security/form_audit2.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/message_prompter.h"
#include "gui/reports/form_preview.h"
#include "gui/reports/report_run.h"

namespace asset8::gui {

namespace {

// The trail is never edited: both grids only read.
class ReadOnlySource : public GridSource {
 public:
  // Each change operation is a no-op and remove reports failure, so the grids cannot alter the
  // trail.
  bool readOnly() const override { return true; }
  bool canInsert() const override { return false; }
  void add(const setup::Changes&) override {}
  void edit(const db::Record&, const setup::Changes&) override {}
  bool remove(const db::Record&, Prompter&, setup::DeleteGesture) override { return false; }
};

// Converts between the program's Date and QDate field by field, for the date pickers.
QDate qdate(const Date& d) {
  return QDate(d.year(), d.month(), d.day());
}

Date fromQDate(const QDate& d) {
  return Date::fromYmd(d.year(), d.month(), d.day());
}

}  // namespace

// Turns each audit header in the current range into an AUDITDET record for the grid; TRNNO is the
// row key.
class TFormAudit2::Headers final : public ReadOnlySource {
 public:
  Headers(db::Store& store, const security::AuditRange& range) : store_(store), range_(range) {}
  std::vector<db::Record> rows() const override {
    std::vector<db::Record> out;
    for (const security::AuditHeader& h : security::auditHeaders(store_, range_)) {
      db::Record r = store_.newRecord("AUDITDET");
      r.set("TRNNO", h.trnno);
      r.set("USERID", h.userId);
      r.set("DATE", h.date);
      r.set("TIME", h.time);
      r.set("OPERATION", h.operation);
      r.set("EMPCODE", h.assetNo);
      r.set("PERIOD", h.period);
      out.push_back(std::move(r));
    }
    return out;
  }
  std::string keyOf(const db::Record& row) const override { return row.str("TRNNO"); }

 private:
  db::Store& store_;
  // A reference to the dialog's range_, read again on each rows(), so a reload shows the range
  // most recently applied.
  const security::AuditRange& range_;
};

class TFormAudit2::Details final : public ReadOnlySource {
 public:
  // A trnno of 0 means no header is selected and gives an empty list.
  Details(db::Store& store, const std::int64_t& trnno) : store_(store), trnno_(trnno) {}
  std::vector<db::Record> rows() const override {
    std::vector<db::Record> out;
    if (trnno_ == 0) return out;
    for (const security::AuditDetail& d : security::auditDetails(store_, trnno_)) {
      db::Record r = store_.newRecord("AUDITDTL");
      r.set("TRNNO", trnno_);
      r.set("ID", d.id);
      r.set("FIELD", d.field);
      r.set("OLD_VALUE", d.oldValue);
      r.set("NEW_VALUE", d.newValue);
      out.push_back(std::move(r));
    }
    return out;
  }
  std::string keyOf(const db::Record& row) const override { return row.str("ID"); }

 private:
  db::Store& store_;
  // A reference to the dialog's trnno_, so a reload shows the details of the header last selected.
  const std::int64_t& trnno_;
};

TFormAudit2::TFormAudit2(app::Session& session, Prompter& prompter, QWidget* parent, Date today)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      range_(security::defaultAuditRange(session.store(), today)),
      fromId_(new QComboBox(this)),
      toId_(new QComboBox(this)),
      fromDate_(new QDateEdit(this)),
      toDate_(new QDateEdit(this)) {
  setObjectName("TFormAudit2");
  setWindowTitle("Audit trail ");
  headerSource_ = std::make_unique<Headers>(session.store(), range_);
  detailSource_ = std::make_unique<Details>(session.store(), trnno_);

  fromId_->setObjectName("FromID");
  toId_->setObjectName("ToID");
  fromDate_->setObjectName("FromDate");
  toDate_->setObjectName("ToDate");
  // Every user ID in PASS is offered in both the From and To combos.
  std::vector<std::string> ids;
  session.store().each(db::Read("PASS", {}, {"ID"}), [&](const db::Record& r) {
    ids.push_back(r.str("ID"));
    return true;
  });
  for (const std::string& id : ids) {
    fromId_->addItem(qs(id));
    toId_->addItem(qs(id));
  }
  // On a non-editable combo, setCurrentText selects only an entry that exists, so a stored ID
  // missing from PASS leaves the first ID selected.
  if (range_.fromId) fromId_->setCurrentText(qs(*range_.fromId));
  if (range_.toId) toId_->setCurrentText(qs(*range_.toId));
  for (QDateEdit* d : {fromDate_, toDate_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd/MM/yyyy");
    // Both pickers start at today whatever dates range_ holds, and the typed values apply only
    // after Range Selection.
    d->setDate(qdate(today));
  }

  auto* selectors = new QGroupBox(this);
  auto* sl = new QHBoxLayout(selectors);
  sl->addWidget(new QLabel("From ID", this));
  sl->addWidget(fromId_);
  sl->addWidget(new QLabel("To ID", this));
  sl->addWidget(toId_);
  sl->addSpacing(12);
  sl->addWidget(new QLabel("From Date", this));
  sl->addWidget(fromDate_);
  sl->addWidget(new QLabel("To Date", this));
  sl->addWidget(toDate_);
  auto* rangeButton = new QPushButton("Range Selection", this);
  rangeButton->setObjectName("BtnRange");
  sl->addWidget(rangeButton);
  sl->addStretch();

  auto column = [](const char* field, const char* title) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.editable = false;
    return c;
  };
  GridColumn date = column("DATE", "DATE");
  // Dates are shown in the DATE_FORMAT of fasys when the session has it, and as DD/MM/YYYY
  // otherwise.
  const std::string format =
      session.hasFasys() ? session.fasys().str("DATE_FORMAT") : std::string("DD/MM/YYYY");
  date.display = [format](const db::Record& r) { return qs(r.date("DATE").toText(format)); };
  headers_ = new TableGrid(
      *headerSource_,
      {column("USERID", "USERID"), date, column("TIME", "TIME"), column("EMPCODE", "ASSET NO"),
       column("OPERATION", "OPERATION"), column("PERIOD", "PERIOD")},
      prompter, this);
  headers_->setObjectName("GridHeaders");
  details_ = new TableGrid(*detailSource_,
                           {column("FIELD", "FIELD"), column("OLD_VALUE", "OLD_VALUE"),
                            column("NEW_VALUE", "NEW_VALUE")},
                           prompter, this);
  details_->setObjectName("GridDetails");
  // The details are reloaded only when the selected TRNNO actually changes; with no row selected
  // it becomes 0 and the detail grid empties.
  connect(headers_, &TableGrid::currentRowChanged, this, [this] {
    const auto row = headers_->currentRecord();
    const std::int64_t trnno = row ? row->integer("TRNNO") : 0;
    if (trnno == trnno_) return;
    trnno_ = trnno;
    details_->reload();
  });
  auto* info = new QGroupBox("Audit Information", this);
  (new QVBoxLayout(info))->addWidget(headers_);
  auto* detail = new QGroupBox("Details Record", this);
  (new QVBoxLayout(detail))->addWidget(details_);

  auto* print = new QPushButton("&Print", this);
  print->setObjectName("BtnPrint");
  auto* clear = new QPushButton("&Clear Audit", this);
  clear->setObjectName("BtnClear");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  for (QPushButton* b : {rangeButton, print, clear, close}) b->setAutoDefault(false);
  connect(rangeButton, &QPushButton::clicked, this, &TFormAudit2::BtnRangeClick);
  connect(print, &QPushButton::clicked, this, &TFormAudit2::BtnPrintClick);
  connect(clear, &QPushButton::clicked, this, &TFormAudit2::BtnClearClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(print);
  buttons->addWidget(clear);
  buttons->addStretch();
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(selectors);
  // The header grid gets three parts of the spare height and the detail grid two.
  layout->addWidget(info, 3);
  layout->addWidget(detail, 2);
  layout->addLayout(buttons);
  resize(860, 600);
  // The first fill, made once both grids exist.
  headers_->reload();
}

// An empty ID leaves that end of the range open. If validateAuditRange throws, its message is
// shown and nullopt is returned.
std::optional<security::AuditRange> TFormAudit2::typedRange() {
  security::AuditRange r;
  if (!fromId_->currentText().isEmpty()) r.fromId = ss(fromId_->currentText());
  if (!toId_->currentText().isEmpty()) r.toId = ss(toId_->currentText());
  r.fromDate = fromQDate(fromDate_->date());
  r.toDate = fromQDate(toDate_->date());
  try {
    security::validateAuditRange(r);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return std::nullopt;
  }
  return r;
}

void TFormAudit2::BtnRangeClick() {
  if (auto r = typedRange()) {
    // Only a valid range replaces range_, and the header grid re-reads through the reference
    // Headers keeps.
    range_ = *r;
    headers_->reload();
  }
}

// Reports the range last applied, not what is typed. Unset ends become empty strings in the
// request.
void TFormAudit2::BtnPrintClick() {
  reports::ReportRequest request;
  request.code = "AUDIT";
  request.fromUser = range_.fromId.value_or("");
  request.toUser = range_.toId.value_or("");
  request.fromDate = range_.fromDate ? range_.fromDate->toIso() : "";
  request.toDate = range_.toDate ? range_.toDate->toIso() : "";
  if (auto doc = runReport(session_, request, prompter_, this)) {
    TFmReportPreview preview(std::move(*doc), prompter_, std::nullopt, this);
    preview.exec();
  }
}

void TFormAudit2::BtnClearClick() {
  try {
    // Only when some entries were cleared are the selection reset and both grids reloaded; trnno_
    // = 0 leaves the detail grid empty.
    if (security::clearAudit(session_.store(), range_, prompter_) > 0) {
      trnno_ = 0;
      headers_->reload();
      details_->reload();
    }
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

TFormAudit2::~TFormAudit2() = default;

}  // namespace asset8::gui
