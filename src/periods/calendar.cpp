#include "periods/calendar.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/error.h"
#include "core/period.h"

namespace asset8::periods {

namespace {

constexpr db::TableName kHeader = "PGRP_HDR";
constexpr db::TableName kPeriods = "PGRP_TRX";
// The calendar has a single group, the empty one; the PAY_GROUP column is there because
// the tables are shared with the payroll product.
constexpr std::string_view kGroup = "";

std::optional<db::Record> findHeader(db::Store& store, int year) {
  return store.seek(kHeader, "PRIMARY", {db::Value(kGroup), db::Value(year)});
}

FinancialYear toYear(const db::Record& r) {
  return {static_cast<int>(r.integer("YEAR")), r.date("START_DATE"), r.date("END_DATE")};
}

PeriodRow toPeriod(const db::Record& r) {
  return {static_cast<int>(r.integer("YEAR")), r.str("PERIOD"), r.date("START_DATE"),
          r.date("MID_DATE"), r.date("END_DATE")};
}

// Appends the header of a year, or edits it when the year has one.
FinancialYear writeHeader(db::Store& store, int year, Date start, Date end) {
  auto found = findHeader(store, year);
  db::Record rec = found ? *found : store.newRecord(kHeader);
  rec.set("PAY_GROUP", kGroup);
  rec.set("YEAR", year);
  rec.set("START_DATE", start);
  rec.set("END_DATE", end);
  if (found)
    store.update(rec);
  else
    store.insert(rec);
  return {year, start, end};
}

// A date's year and month, moved to the calendar of the given financial year.
struct YearNumber {
  int year;
  int number;
};

std::string periodText(YearNumber yn) {
  // A calendar row numbered 13 stands for the first period of the next year.
  if (yn.number == 13) return period::make(yn.year + 1, 1);
  return period::make(yn.year, yn.number);
}

}  // namespace

Date endOfFinancialYear(Date start) {
  // On the 1st that is the last day of the previous month a year on, otherwise day - 1
  // of the same month. A year starting on 29 February has its anniversary on the 28th,
  // as its periods do, so it ends on 27 February and the next year starts on the 28th.
  return start.addMonths(12).addDays(-1);
}

void generatePeriods(db::Store& store, int year, Date start) {
  // Every period starts on the start date's day of its month and ends the day before
  // that day of the next month. A start on the 29th, 30th or 31st is clipped to the
  // last day of a month that is shorter (a year starting 31 January has 31 January to
  // 27 February, 28 February to 30 March, 31 March to 29 April ...), so the twelve
  // periods stay one per month, without gaps, and end where the year ends. For any
  // start day up to the 28th these are the periods of stepping 31 days ahead and
  // taking that day in the month reached.
  db::Transaction tx(store);
  for (int n = 1; n <= kPeriodsPerYear; ++n) {
    const Date s = start.addMonths(n - 1);
    const Date e = start.addMonths(n).addDays(-1);
    const std::string p = period::make(year, n);
    auto found = store.seek(kPeriods, "PRIMARY", {db::Value(kGroup), db::Value(year), p});
    db::Record rec = found ? *found : store.newRecord(kPeriods);
    rec.set("PAY_GROUP", kGroup);
    rec.set("YEAR", year);
    rec.set("PERIOD", p);
    rec.set("START_DATE", s);
    rec.set("MID_DATE", s.addDays(14));
    rec.set("END_DATE", e);
    if (found)
      store.update(rec);
    else
      store.insert(rec);
  }
  tx.commit();
}

FinancialYear defaultFinancialYear(Date today) {
  const int y = today.year();
  return {y, Date::fromYmd(y, 1, 1), Date::fromYmd(y, 12, 31)};
}

void validateFinancialYear(Date start, Date end) {
  // The span in whole years, months and days, the later date less the earlier,
  // borrowing the days of the earlier date's month.
  const Date a = std::min(start, end);
  const Date b = std::max(start, end);
  int days = b.day() - a.day();
  int months = b.month() - a.month();
  int years = b.year() - a.year();
  if (days < 0) {
    days += Date::daysInMonth(a.year(), a.month());
    --months;
  }
  if (months < 0) {
    months += 12;
    --years;
  }
  // A financial year is less than a year long and ends in its twelfth month. The years
  // part must be 0 too: a span of one year and eleven months also has 11 months.
  if (!(end > start) || years != 0 || months != 11)
    throw BusinessError(std::string(kInvalidDatePeriod));
}

int setupFinancialPeriods(db::Store& store, Date start, Date end) {
  const int year = start.year();
  db::Transaction tx(store);
  db::Record rec = store.newRecord(kHeader);
  rec.set("PAY_GROUP", kGroup);
  rec.set("YEAR", year);
  rec.set("START_DATE", start);
  rec.set("END_DATE", end);
  store.insert(rec);
  generatePeriods(store, year, start);
  tx.commit();
  return year;
}

bool ensureCalendarForYear(db::Store& store, int year) {
  db::Transaction tx(store);
  if (findHeader(store, year)) return false;

  db::Read last;
  last.table = kHeader;
  last.filter(db::eq("PAY_GROUP", kGroup)).orderDescending("YEAR");
  const auto prior = store.first(last);

  Date start = Date::fromYmd(year, 1, 1);
  Date end = Date::fromYmd(year, 12, 31);
  if (prior && !prior->isNull("START_DATE")) {
    // The new year starts on the month and day the last one started on; a year that
    // started on 29 February starts on the 28th in a year without one.
    const Date was = prior->date("START_DATE");
    const int day = std::min(was.day(), Date::daysInMonth(year, was.month()));
    start = Date::fromYmd(year, was.month(), day);
    end = endOfFinancialYear(start);
  }
  writeHeader(store, year, start, end);
  generatePeriods(store, year, start);
  tx.commit();
  return true;
}

// ---------------------------------------------------------------------------------------

Calendar Calendar::load(db::Store& store) {
  db::Read r;
  r.table = kPeriods;
  r.filter(db::eq("PAY_GROUP", kGroup)).order("PAY_GROUP").order("YEAR").order("PERIOD");
  std::vector<PeriodRow> rows;
  store.each(r, [&](const db::Record& rec) {
    rows.push_back(toPeriod(rec));
    return true;
  });
  return Calendar(std::move(rows));
}

Calendar::Calendar(std::vector<PeriodRow> rows) : rows_(std::move(rows)) {
  byPeriod_.resize(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) byPeriod_[i] = i;
  std::stable_sort(byPeriod_.begin(), byPeriod_.end(),
                   [&](size_t a, size_t b) { return rows_[a].period < rows_[b].period; });
}

namespace {

// Month matching: the first row whose end date lies in the date's month gives the
// period number, and the date's year moves by the distance between the row's financial
// year and the calendar year of its end. The year is taken from the end date, the date
// that matched: for a year starting in the middle of December the period that ends in
// January belongs to the financial year before the January's calendar year.
YearNumber monthMatch(const std::vector<PeriodRow>& rows, Date date) {
  YearNumber yn{date.year(), date.month()};
  for (const auto& r : rows) {
    if (r.end.isZero() || r.end.month() != date.month()) continue;
    yn.number = period::numberOf(r.period);
    yn.year += r.year - r.end.year();
    break;
  }
  return yn;
}

YearNumber rangeMatch(const std::vector<PeriodRow>& rows, Date date) {
  for (const auto& r : rows) {
    if (!r.start.isZero() && r.start <= date && date <= r.end)
      return {r.year, period::numberOf(r.period)};
  }
  return {date.year(), date.month()};
}

}  // namespace

std::string Calendar::periodOfDate(Date date) const {
  return periodText(monthMatch(rows_, date));
}

std::string Calendar::periodOfDateByRange(Date date) const {
  return periodText(rangeMatch(rows_, date));
}

Date Calendar::calendarDateOfPeriod(std::string_view p, bool begin) const {
  const int year = period::yearOf(p);
  const int number = period::numberOf(p);
  // From the first period of the year when the calendar has it, else from the start.
  const std::string first = std::string(p.substr(0, 4)) + "01";
  size_t from = 0;
  for (size_t i = 0; i < byPeriod_.size(); ++i) {
    if (rows_[byPeriod_[i]].period == first) {
      from = i;
      break;
    }
  }
  for (size_t i = from; i < byPeriod_.size(); ++i) {
    const PeriodRow& r = rows_[byPeriod_[i]];
    if (period::numberOf(r.period) != number || r.end.isZero()) continue;
    // The calendar year of the row's end, moved to the period's financial year.
    const int y = year + r.end.year() - r.year;
    const int m = r.end.month();
    return Date::fromYmd(y, m, begin ? 1 : Date::daysInMonth(y, m));
  }
  return Date::today();
}

std::string Calendar::startPeriodByOption(Date date, std::string_view option,
                                          bool dateRangeMapping) const {
  const YearNumber yn = dateRangeMapping ? rangeMatch(rows_, date) : monthMatch(rows_, date);
  std::string own = periodText(yn);
  if (option == "1") return own;
  if (option == "2") return period::next(own);
  if (option == "3") return period::make(period::yearOf(own), 1);
  return {};
}

std::string periodOfDate(db::Store& store, Date date) {
  return Calendar::load(store).periodOfDate(date);
}

std::string periodOfDateByRange(db::Store& store, Date date) {
  return Calendar::load(store).periodOfDateByRange(date);
}

Date calendarDateOfPeriod(db::Store& store, std::string_view p, bool begin) {
  return Calendar::load(store).calendarDateOfPeriod(p, begin);
}

std::string startPeriodByOption(db::Store& store, Date date, std::string_view option,
                                bool dateRangeMapping) {
  return Calendar::load(store).startPeriodByOption(date, option, dateRangeMapping);
}

std::string startPeriodByKind(db::Store& store, const db::Record& row, const db::Record& fasys,
                              std::string_view kind, bool dateRangeMapping) {
  db::FieldName dateField = "PURCHASE_DATE", optionField = "DEF_DEPR_PERIOD_OPT";
  if (kind == "STD") {
  } else if (kind == "REV") {
    dateField = "STD_REVALUE_DATE";
    optionField = "DEF_REV_PERIOD_OPT";
  } else if (kind == "ADJ") {
    dateField = "REV_DATE";
    optionField = "DEF_REV_PERIOD_OPT";
  } else {
    throw UsageError("unknown start period kind " + std::string(kind));
  }
  return startPeriodByOption(store, row.date(dateField), fasys.str(optionField), dateRangeMapping);
}

std::string startDeprPeriod(db::Store& store, const db::Record& asset, const db::Record& fasys,
                            bool dateRangeMapping) {
  return startPeriodByKind(store, asset, fasys, "STD", dateRangeMapping);
}

std::string startRevaluePeriod(db::Store& store, const db::Record& asset, const db::Record& fasys,
                               bool dateRangeMapping) {
  return startPeriodByKind(store, asset, fasys, "REV", dateRangeMapping);
}

std::string adjustmentStartPeriod(db::Store& store, const db::Record& revtrans,
                                  const db::Record& fasys, bool dateRangeMapping) {
  return startPeriodByKind(store, revtrans, fasys, "ADJ", dateRangeMapping);
}

bool dateRangeMappingEnabled(db::Store& store) {
  if (!store.tableExists("CUSTOM")) return false;
  return store.count("CUSTOM", {db::eq("PARAMETER", "FINPERIOD")}) > 0;
}

bool isPeriodLocked(db::Store& store, std::string_view p, std::string_view userId, bool raise) {
  if (userId == "MASTER") return false;
  db::Read r;
  r.table = "FASYS";
  r.order("YEAR").order("CO_REG");
  const auto fasys = store.first(r);
  if (!fasys) return false;
  const std::string lock = fasys->str("LOCKMTH");
  if (lock.empty() || lock < p) return false;
  if (raise) throw BusinessError(std::string(kLockedPrefix) + std::string(p));
  return true;
}

// ---------------------------------------------------------------------------------------

std::vector<FinancialYear> FinancialPeriodSetup::years() const {
  db::Read r;
  r.table = kHeader;
  r.filter(db::eq("PAY_GROUP", kGroup)).order("YEAR");
  std::vector<FinancialYear> out;
  store_.each(r, [&](const db::Record& rec) {
    out.push_back(toYear(rec));
    return true;
  });
  return out;
}

std::optional<FinancialYear> FinancialPeriodSetup::year(int y) const {
  auto rec = findHeader(store_, y);
  if (!rec) return std::nullopt;
  return toYear(*rec);
}

std::vector<PeriodRow> FinancialPeriodSetup::periods(int y) const {
  db::Read r;
  r.table = kPeriods;
  r.filter(db::eq("PAY_GROUP", kGroup)).filter(db::eq("YEAR", y)).order("PERIOD");
  std::vector<PeriodRow> out;
  store_.each(r, [&](const db::Record& rec) {
    out.push_back(toPeriod(rec));
    return true;
  });
  return out;
}

FinancialYear FinancialPeriodSetup::newYear(int workingYear) const {
  db::Read r;
  r.table = kHeader;
  r.filter(db::eq("PAY_GROUP", kGroup)).orderDescending("YEAR");
  const auto last = store_.first(r);
  const int y = last ? static_cast<int>(last->integer("YEAR")) + 1 : workingYear;
  const Date start = Date::fromYmd(y, 1, 1);
  return {y, start, endOfFinancialYear(start)};
}

FinancialYear FinancialPeriodSetup::postHeader(int y, Date start) {
  db::Transaction tx(store_);
  const FinancialYear fy = writeHeader(store_, y, start, endOfFinancialYear(start));
  tx.commit();
  return fy;
}

FinancialYear FinancialPeriodSetup::save(int y, Date start) {
  db::Transaction tx(store_);
  const FinancialYear fy = writeHeader(store_, y, start, endOfFinancialYear(start));
  generatePeriods(store_, y, start);
  tx.commit();
  return fy;
}

void FinancialPeriodSetup::deleteYear(int y, const std::function<void()>& checkDeleteRight) {
  if (checkDeleteRight) checkDeleteRight();
  db::Transaction tx(store_);
  store_.removeWhere(kPeriods, {db::eq("PAY_GROUP", kGroup), db::eq("YEAR", y)});
  store_.removeWhere(kHeader, {db::eq("PAY_GROUP", kGroup), db::eq("YEAR", y)});
  tx.commit();
}

std::optional<std::string> FinancialPeriodSetup::checkPeriodText(std::string_view text) {
  if (text.size() != 6) throw BusinessError(std::string(kPeriodFormat));
  if (!period::isWellFormed(text)) return std::string(kPeriodFormat);
  return std::nullopt;
}

}  // namespace asset8::periods
