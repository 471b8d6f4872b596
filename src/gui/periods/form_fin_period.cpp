/*
 * Browses and edits the company's financial years. load fetches every year from setup_ into years_
 * and picks the index of a given year, and showYear fills the year box, start date, end label and
 * period grid. The navigation buttons move index_ through moveTo. New puts a draft year in draft_,
 * which freezes navigation until Save writes it or Cancel drops it. Delete removes the shown year
 * after a confirmation and a rights check. updateButtons recomputes every enabled state from
 * draft_, index_, years_ and writable_ after each change.
 */
#include "gui/periods/form_fin_period.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/common/message_prompter.h"
#include "security/rights.h"

namespace asset8::gui {

namespace {
QDate toQDate(Date d) {
  return QDate(d.year(), d.month(), d.day());
}
Date fromQDate(const QDate& q) {
  return Date::fromYmd(q.year(), q.month(), q.day());
}
// Dates here always use DD/MM/YYYY, whatever the session's own format.
QString dateText(Date d) {
  return qs(d.toText("DD/MM/YYYY"));
}

QPushButton* navButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}
}  // namespace

// writable_ is false for a view-only session even when the caller passes true.
TFmFinPeriod::TFmFinPeriod(app::Session& session, bool writable, Prompter& prompter,
                           QWidget* parent)
    : QDialog(parent),
      session_(session),
      setup_(session.store()),
      prompter_(prompter),
      writable_(writable && !session.viewOnly()),
      year_(new QSpinBox(this)),
      start_(new QDateEdit(this)),
      end_(new QLabel(this)),
      grid_(new QTableWidget(0, 3, this)),
      first_(navButton(this, "BtnFirst", "|<")),
      prior_(navButton(this, "BtnPrior", "<")),
      next_(navButton(this, "BtnNext", ">")),
      last_(navButton(this, "BtnLast", ">|")),
      new_(navButton(this, "BtnNew", "&New")),
      save_(navButton(this, "BtnSave", "&Save")),
      cancel_(navButton(this, "BtnCancel", "&Cancel")),
      delete_(navButton(this, "BtnDelete", "&Delete")),
      regenerate_(navButton(this, "BtnRegenerate", "Re-Generate")) {
  setObjectName("TFmFinPeriod");
  setWindowTitle("Global Period Setting");
  year_->setObjectName("EditYear");
  year_->setRange(1900, 9999);
  start_->setObjectName("EditStartDate");
  start_->setCalendarPopup(true);
  start_->setDisplayFormat("dd/MM/yyyy");
  end_->setObjectName("LabelEndDate");
  end_->setMinimumWidth(100);
  // The count label always reads 12; nothing here changes it.
  auto* count = new QLabel("12", this);
  count->setObjectName("LabelPeriodCount");

  grid_->setObjectName("GridPeriods");
  grid_->setHorizontalHeaderLabels({"Period", "Start-Date", "End-Date"});
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(24);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* nav = new QHBoxLayout;
  for (auto* b : {first_, prior_, next_, last_}) {
    b->setMaximumWidth(40);
    nav->addWidget(b);
  }
  nav->addStretch();
  auto* form = new QFormLayout;
  form->addRow("Year", year_);
  form->addRow("Start-Date", start_);
  form->addRow("End-Date", end_);
  form->addRow("Number of Financial Period", count);
  auto* actions = new QHBoxLayout;
  for (auto* b : {new_, save_, cancel_, delete_, regenerate_}) actions->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nav);
  layout->addLayout(form);
  layout->addWidget(grid_, 1);
  layout->addLayout(actions);
  resize(520, 520);

  connect(first_, &QPushButton::clicked, this, [this] { moveTo(0); });
  // Prior and Next rely on moveTo clamping, so Prior on the first year stays on it.
  connect(prior_, &QPushButton::clicked, this, [this] { moveTo(index_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { moveTo(index_ + 1); });
  connect(last_, &QPushButton::clicked, this,
          [this] { moveTo(static_cast<int>(years_.size()) - 1); });
  connect(new_, &QPushButton::clicked, this, &TFmFinPeriod::BtnNewClick);
  connect(save_, &QPushButton::clicked, this, &TFmFinPeriod::BtnSaveClick);
  // Re-Generate runs the same save as Save and is enabled only while inserting.
  connect(regenerate_, &QPushButton::clicked, this, &TFmFinPeriod::BtnSaveClick);
  connect(cancel_, &QPushButton::clicked, this, &TFmFinPeriod::BtnCancelClick);
  connect(delete_, &QPushButton::clicked, this, &TFmFinPeriod::BtnDeleteClick);
  // Leaving the start date recomputes the end of the year.
  connect(start_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    end_->setText(dateText(periods::endOfFinancialYear(fromQDate(d))));
  });

  if (session_.viewOnly()) {
    for (auto* b : {new_, save_, cancel_, delete_, regenerate_}) b->hide();
  }
  // A non-numeric session year gives 0, which matches no year, so the first year is shown and the
  // warning below appears.
  load(std::atoi(session_.year().c_str()));
  // Warns when there are no years or when the session's year is not among them.
  if (index_ < 0 || years_[static_cast<size_t>(index_)].year != std::atoi(session_.year().c_str()))
    prompter_.message(periods::kPeriodNotDefine, MessageKind::Warning);
}

int TFmFinPeriod::currentYear() const {
  // While inserting, this is the year the draft was made with, not the year box if the user has
  // since edited it.
  if (draft_) return draft_->year;
  return index_ < 0 ? 0 : years_[static_cast<size_t>(index_)].year;
}

void TFmFinPeriod::load(int year) {
  years_ = setup_.years();
  // A year that is not found falls back to the first year; if a year appears twice, the last one
  // wins.
  index_ = years_.empty() ? -1 : 0;
  for (size_t i = 0; i < years_.size(); ++i)
    if (years_[i].year == year) index_ = static_cast<int>(i);
  // With no years, the fields and grid keep whatever they showed before.
  if (index_ >= 0) showYear(years_[static_cast<size_t>(index_)]);
  updateButtons();
}

void TFmFinPeriod::moveTo(int index) {
  if (draft_ || years_.empty()) return;
  // Clamping keeps the index in range: with 3 years, -1 becomes 0 and 3 becomes 2.
  index_ = std::clamp(index, 0, static_cast<int>(years_.size()) - 1);
  showYear(years_[static_cast<size_t>(index_)]);
  updateButtons();
}

void TFmFinPeriod::showYear(const periods::FinancialYear& fy) {
  year_->setValue(fy.year);
  start_->setDate(toQDate(fy.start));
  end_->setText(dateText(fy.end));
  // The periods are read from setup_ each time a year is shown.
  const auto rows = setup_.periods(fy.year);
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i);
    grid_->setItem(r, 0, new QTableWidgetItem(qs(rows[i].period)));
    grid_->setItem(r, 1, new QTableWidgetItem(dateText(rows[i].start)));
    grid_->setItem(r, 2, new QTableWidgetItem(dateText(rows[i].end)));
  }
}

void TFmFinPeriod::updateButtons() {
  const bool inserting = draft_.has_value();
  // The year can only be typed while inserting; a stored year's number is fixed.
  year_->setEnabled(inserting);
  regenerate_->setEnabled(writable_ && inserting);
  new_->setEnabled(writable_ && !inserting);
  cancel_->setEnabled(writable_ && inserting);
  save_->setEnabled(writable_ && (inserting || index_ >= 0));
  delete_->setEnabled(writable_ && !inserting && index_ >= 0);
  start_->setEnabled(writable_ && (inserting || index_ >= 0));
  for (auto* b : {first_, prior_, next_, last_}) b->setEnabled(!inserting && !years_.empty());
}

void TFmFinPeriod::BtnNewClick() {
  // newYear is given the session's year as an integer.
  draft_ = setup_.newYear(std::atoi(session_.year().c_str()));
  year_->setValue(draft_->year);
  start_->setDate(toQDate(draft_->start));
  end_->setText(dateText(draft_->end));
  // A draft has no periods until it is saved.
  grid_->setRowCount(0);
  updateButtons();
}

void TFmFinPeriod::BtnSaveClick() {
  try {
    // A draft is saved under the year box's value; otherwise under the shown year, e.g. shown 2024
    // gives save(2024, start date).
    const int y = draft_ ? year_->value() : currentYear();
    setup_.save(y, fromQDate(start_->date()));
    // The draft is dropped only after save succeeds; on an error it stays with its buttons as they
    // were.
    draft_.reset();
    load(y);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFmFinPeriod::BtnCancelClick() {
  draft_.reset();
  // With the draft gone, currentYear is the stored year shown before New, so that year comes back.
  load(currentYear());
}

void TFmFinPeriod::BtnDeleteClick() {
  if (years_.empty() || index_ < 0) return;
  if (!prompter_.confirm(periods::kConfirmDeleteYear, MessageKind::Confirmation)) return;
  try {
    // The rights check is handed over as a callback, so setup_ decides when it runs; if it throws,
    // the catch below reports it.
    setup_.deleteYear(currentYear(), [this] {
      security::checkRight(session_, periods::kRightMenu, 'D', true, periods::kDeleteRightTitle);
    });
    // currentYear still reads the old years_, so it names the deleted year; load cannot find it
    // and falls back to the first year.
    load(currentYear());
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

}  // namespace asset8::gui
