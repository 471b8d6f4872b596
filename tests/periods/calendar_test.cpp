/*
 * Tests the financial calendar against an empty company database: generating twelve periods from a
 * start date, computing and checking the end of a financial year, filling in a missing year,
 * mapping a date to a period by month or by date range, the calendar month of a period, start
 * periods by option, the FASYS period lock, and the FinancialPeriodSetup header maintenance. Each
 * TEST_P runs once per backend through the CalendarTest fixture, whose SetUp creates the company
 * schema tables. The periodRow and expectContiguousYear helpers read PGRP_TRX rows back and check
 * that a year's twelve periods adjoin. The plain TESTs call the store-free date functions
 * directly.
 */
#include "periods/calendar.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/period.h"
#include "db/pg_store.h"
#include "db/schema.h"
#include "db/sqlite_store.h"
#include "support/company_fixture.h"  // the Backend parameter and its instantiation
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace asset8::periods {
namespace {

Date ymd(int y, int m, int d) {
  return Date::fromYmd(y, m, d);
}

// An empty company database, on either store: a SQLite file in a temporary folder, or
// a schema of a database of its own on the test server (skipped without one).
class CalendarTest : public ::testing::TestWithParam<testing::Backend> {
 protected:
  // The backend comes from the test parameter; the server case is skipped rather than failed when
  // testServerInfo gives no server.
  void SetUp() override {
    if (GetParam() == testing::Backend::Server) {
      const auto server = testing::testServerInfo();
      if (!server) GTEST_SKIP() << "ASSET8_TEST_PG names no test server";
      // The ServerDatabase is created first because the store opens on its connectionInfo.
      database_.emplace(*server);
      auto pg = db::PgStore::open(database_->connectionInfo(), "acme", db::companySchema(),
                                  db::PgStore::Mode::Create);
      pg->createSchemaTables();
      store_ = std::move(pg);
    } else {
      // Each test gets its own SQLite file inside the fixture's temporary folder, so tests never
      // share rows.
      auto sqlite = db::SqliteStore::open(dir_ / "company.db", db::companySchema(),
                                          db::SqliteStore::Mode::Create);
      sqlite->createSchemaTables();
      store_ = std::move(sqlite);
    }
  }
  // Closes the store while the database and folder under it still exist.
  void TearDown() override { store_.reset(); }

  db::Store& store() { return *store_; }

  PeriodRow periodRow(const std::string& p) {
    // The key's year part is read from the first four characters of the period, so "201008" seeks
    // year 2010. A missing row throws, so a test fails with the period named instead of
    // dereferencing an empty optional.
    auto rec = store().seek("PGRP_TRX", "PRIMARY", {"", std::stoi(p.substr(0, 4)), p});
    if (!rec) throw std::runtime_error("no period " + p);
    return {static_cast<int>(rec->integer("YEAR")), rec->str("PERIOD"), rec->date("START_DATE"),
            rec->date("MID_DATE"), rec->date("END_DATE")};
  }

  // The periods of a year are twelve, numbered 01..12, each starting the day after the
  // previous one ended, the last ending on the header's end date.
  void expectContiguousYear(int year) {
    FinancialPeriodSetup setup(store());
    const auto rows = setup.periods(year);
    ASSERT_EQ(rows.size(), 12u);
    const auto header = setup.year(year);
    ASSERT_TRUE(header);
    EXPECT_EQ(rows.front().start, header->start);
    EXPECT_EQ(rows.back().end, header->end);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].period, asset8::period::make(year, static_cast<int>(i) + 1));
      EXPECT_EQ(rows[i].year, year);
      // The mid date is fixed at fourteen days after the start: a period starting 1 July has its
      // mid date on 15 July.
      EXPECT_EQ(rows[i].mid, rows[i].start.addDays(14));
      EXPECT_LT(rows[i].start, rows[i].end);
      if (i > 0) {
        // Example: a 201001 that ends 31 July 2010 requires 201002 to start on 1 August 2010.
        EXPECT_EQ(rows[i].start, rows[i - 1].end.addDays(1)) << rows[i].period;
      }
    }
  }

  // Inserts one FASYS row; the lock tests rely on the first row in YEAR;CO_REG order being the one
  // that decides.
  void setFasys(const std::string& year, const std::string& coReg, const std::string& lockmth) {
    db::Record f = store().newRecord("FASYS");
    f.set("YEAR", year);
    f.set("CO_REG", coReg);
    f.set("LOCKMTH", lockmth);
    store().insert(f);
  }

 private:
  // Declared before the store, which goes first.
  std::optional<testing::ServerDatabase> database_;
  testing::TempDir dir_;
  std::unique_ptr<db::Store> store_;
};
// Instantiates every TEST_P of CalendarTest once for each Backend value.
ASSET8_ON_BOTH_BACKENDS(CalendarTest);

// ---- generation and set-up --------------------------------------------------------------

TEST_P(CalendarTest, YearStartingFirstJulyMakesJulyToJune) {
  // The returned year is the calendar year of the start date, 2010, even though the year ends in
  // June 2011.
  EXPECT_EQ(setupFinancialPeriods(store(), ymd(2010, 7, 1), ymd(2011, 6, 30)), 2010);

  const auto first = periodRow("201001");
  EXPECT_EQ(first.start, ymd(2010, 7, 1));
  EXPECT_EQ(first.mid, ymd(2010, 7, 15));
  EXPECT_EQ(first.end, ymd(2010, 7, 31));
  // Periods are numbered from the first month of the financial year, so counting from July, the
  // eighth period is February 2011.
  const auto feb = periodRow("201008");
  EXPECT_EQ(feb.start, ymd(2011, 2, 1));
  EXPECT_EQ(feb.end, ymd(2011, 2, 28));
  const auto last = periodRow("201012");
  EXPECT_EQ(last.start, ymd(2011, 6, 1));
  EXPECT_EQ(last.end, ymd(2011, 6, 30));

  const auto header = FinancialPeriodSetup(store()).year(2010);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->start, ymd(2010, 7, 1));
  EXPECT_EQ(header->end, ymd(2011, 6, 30));
  expectContiguousYear(2010);
  EXPECT_EQ(store().count("PGRP_HDR", {}), 1);
  EXPECT_EQ(store().count("PGRP_TRX", {}), 12);
}

TEST_P(CalendarTest, PeriodsStartingOnTheFifteenthRunToTheFourteenth) {
  // endOfFinancialYear gives 14 January 2011 here, so every period runs from a 15th to the next
  // month's 14th, and the last one crosses into 2011.
  setupFinancialPeriods(store(), ymd(2010, 1, 15), endOfFinancialYear(ymd(2010, 1, 15)));
  EXPECT_EQ(periodRow("201001").start, ymd(2010, 1, 15));
  EXPECT_EQ(periodRow("201001").end, ymd(2010, 2, 14));
  EXPECT_EQ(periodRow("201002").start, ymd(2010, 2, 15));
  EXPECT_EQ(periodRow("201002").end, ymd(2010, 3, 14));
  EXPECT_EQ(periodRow("201012").start, ymd(2010, 12, 15));
  EXPECT_EQ(periodRow("201012").end, ymd(2011, 1, 14));
  expectContiguousYear(2010);
}

TEST_P(CalendarTest, StartOnTheThirtyFirstIsClippedToShortMonths) {
  // A start on the 31st is clipped to short months: February starts on the 28th, so 201001 ends on
  // the 27th. March starts on the 31st again, which shows that the clipping does not carry over
  // from one month to the next.
  setupFinancialPeriods(store(), ymd(2010, 1, 31), endOfFinancialYear(ymd(2010, 1, 31)));
  EXPECT_EQ(periodRow("201001").end, ymd(2010, 2, 27));
  EXPECT_EQ(periodRow("201002").start, ymd(2010, 2, 28));
  EXPECT_EQ(periodRow("201002").end, ymd(2010, 3, 30));
  EXPECT_EQ(periodRow("201003").start, ymd(2010, 3, 31));
  EXPECT_EQ(periodRow("201003").end, ymd(2010, 4, 29));
  EXPECT_EQ(periodRow("201012").start, ymd(2010, 12, 31));
  EXPECT_EQ(periodRow("201012").end, ymd(2011, 1, 30));
  // One period per calendar month: no month is skipped.
  const auto rows = FinancialPeriodSetup(store()).periods(2010);
  // Starts fall in January through December in turn, so clipping never pushes a start into the
  // following month.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].start.month(), static_cast<int>(i) + 1) << rows[i].period;
  expectContiguousYear(2010);
}

TEST_P(CalendarTest, RegeneratingEditsTheRowsInPlace) {
  setupFinancialPeriods(store(), ymd(2010, 1, 1), ymd(2010, 12, 31));
  // WORK_DAY1 is a field the calendar does not set; 10.5 marks it so the test can check that it
  // survives regeneration.
  auto rec = store().seek("PGRP_TRX", "PRIMARY", {"", 2010, "201003"});
  ASSERT_TRUE(rec);
  rec->set("WORK_DAY1", 10.5);
  store().update(*rec);

  // Regenerating with a new start of 1 April rewrites the dates of the existing twelve rows; the
  // row count staying at 12 shows that no rows were added.
  generatePeriods(store(), 2010, ymd(2010, 4, 1));
  EXPECT_EQ(store().count("PGRP_TRX", {}), 12);
  EXPECT_EQ(periodRow("201001").start, ymd(2010, 4, 1));
  EXPECT_EQ(periodRow("201012").end, ymd(2011, 3, 31));
  // Fields the calendar does not set are kept.
  rec = store().seek("PGRP_TRX", "PRIMARY", {"", 2010, "201003"});
  EXPECT_DOUBLE_EQ(rec->dbl("WORK_DAY1"), 10.5);
}

// The end is the day before the same day one year later. For a 29 February start, the anniversary
// becomes 28 February 2013, so the year ends on the 27th. A 1 March 2011 start ends on 29 February
// 2012 because 2012 is a leap year.
TEST(EndOfFinancialYear, DayBeforeTheAnniversary) {
  struct Case {
    Date start, end;
  } cases[] = {
      {ymd(2010, 1, 1), ymd(2010, 12, 31)}, {ymd(2010, 3, 1), ymd(2011, 2, 28)},
      {ymd(2011, 3, 1), ymd(2012, 2, 29)},  {ymd(2010, 7, 1), ymd(2011, 6, 30)},
      {ymd(2010, 4, 15), ymd(2011, 4, 14)}, {ymd(2010, 12, 15), ymd(2011, 12, 14)},
      {ymd(2012, 2, 29), ymd(2013, 2, 27)},
  };
  for (const auto& c : cases) EXPECT_EQ(endOfFinancialYear(c.start), c.end) << c.start.toIso();
}

// Only a span of eleven whole months plus fewer than a month of days is accepted. For example, 1
// January to 1 December is 11 months 0 days and passes, while 1 January to 1 January is a whole
// year and fails.
TEST(FinancialYearCheck, AcceptsOnlyAnEndInTheTwelfthMonth) {
  struct Case {
    Date start, end;
    bool ok;
  } cases[] = {
      {ymd(2010, 1, 1), ymd(2010, 12, 31), true},  {ymd(2010, 7, 1), ymd(2011, 6, 30), true},
      {ymd(2010, 4, 15), ymd(2011, 4, 14), true},  {ymd(2010, 1, 31), ymd(2011, 1, 30), true},
      {ymd(2010, 1, 1), ymd(2010, 12, 1), true},    // 11 months 0 days
      {ymd(2010, 1, 1), ymd(2011, 1, 1), false},    // a whole year
      {ymd(2010, 1, 1), ymd(2010, 11, 30), false},  // 10 months
      {ymd(2010, 12, 31), ymd(2010, 1, 1), false},  // end before start
      {ymd(2010, 1, 1), ymd(2011, 12, 31), false},  // 1 year 11 months
      {ymd(2010, 1, 1), ymd(2010, 1, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.toIso() + " .. " + c.end.toIso());
    // A refused case must throw BusinessError with the fixed text. A normal return is reported as
    // "accepted", and any other exception type escapes and fails the test.
    if (c.ok) {
      EXPECT_NO_THROW(validateFinancialYear(c.start, c.end));
    } else {
      try {
        validateFinancialYear(c.start, c.end);
        ADD_FAILURE() << "accepted";
      } catch (const BusinessError& e) {
        EXPECT_STREQ(e.what(), "Invalid date period !");
      }
    }
  }
}

// The default year is the calendar year of the date given, with no store involved.
TEST(FinancialYearDefault, IsTheCalendarYearOfToday) {
  const auto fy = defaultFinancialYear(ymd(2024, 5, 17));
  EXPECT_EQ(fy, (FinancialYear{2024, ymd(2024, 1, 1), ymd(2024, 12, 31)}));
}

// ---- ensure calendar for year ----------------------------------------------------------

TEST_P(CalendarTest, EnsureOnAnEmptyCalendarMakesACalendarYear) {
  // true means a year was created; with no earlier year to follow, it is the calendar year.
  EXPECT_TRUE(ensureCalendarForYear(store(), 2011));
  const auto header = FinancialPeriodSetup(store()).year(2011);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->start, ymd(2011, 1, 1));
  EXPECT_EQ(header->end, ymd(2011, 12, 31));
  expectContiguousYear(2011);
}

TEST_P(CalendarTest, EnsureFollowsTheLastYearsMonthAndDay) {
  setupFinancialPeriods(store(), ymd(2009, 1, 1), ymd(2009, 12, 31));
  // The latest year, 2010, starts on 1 July, so the 2011 that ensure creates copies that month and
  // day. Three years of twelve rows give the 36 rows counted below.
  setupFinancialPeriods(store(), ymd(2010, 7, 1), ymd(2011, 6, 30));

  EXPECT_TRUE(ensureCalendarForYear(store(), 2011));
  const auto header = FinancialPeriodSetup(store()).year(2011);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->start, ymd(2011, 7, 1));
  EXPECT_EQ(header->end, ymd(2012, 6, 30));
  EXPECT_EQ(periodRow("201112").end, ymd(2012, 6, 30));
  expectContiguousYear(2011);

  // A year that has a header is left alone.
  auto p = store().seek("PGRP_TRX", "PRIMARY", {"", 2010, "201005"});
  // Moves one end date to a marker value; a false return and the unchanged marker show that 2010
  // was not regenerated.
  p->set("END_DATE", ymd(2010, 11, 29));
  store().update(*p);
  EXPECT_FALSE(ensureCalendarForYear(store(), 2010));
  EXPECT_EQ(periodRow("201005").end, ymd(2010, 11, 29));
  EXPECT_EQ(store().count("PGRP_TRX", {}), 36);
}

TEST_P(CalendarTest, EnsureAfterALeapDayStartUsesTheTwentyEighth) {
  // 2013 has no 29 February, so the following year starts on the 28th.
  setupFinancialPeriods(store(), ymd(2012, 2, 29), endOfFinancialYear(ymd(2012, 2, 29)));
  EXPECT_TRUE(ensureCalendarForYear(store(), 2013));
  EXPECT_EQ(FinancialPeriodSetup(store()).year(2013)->start, ymd(2013, 2, 28));
  expectContiguousYear(2013);
}

// ---- dates and periods -----------------------------------------------------------------

TEST_P(CalendarTest, MonthMatchingOnACalendarYearAndAJulyYear) {
  setupFinancialPeriods(store(), ymd(2010, 1, 1), ymd(2010, 12, 31));
  EXPECT_EQ(periodOfDate(store(), ymd(2010, 11, 20)), "201011");
  EXPECT_EQ(periodOfDate(store(), ymd(2010, 1, 1)), "201001");
  // Years without a calendar of their own map through the months of another year.
  EXPECT_EQ(periodOfDate(store(), ymd(2013, 12, 31)), "201312");

  // Both calendar tables are emptied so that only the July-to-June year remains for the cases
  // below.
  store().emptyTable("PGRP_TRX");
  store().emptyTable("PGRP_HDR");
  setupFinancialPeriods(store(), ymd(2010, 7, 1), ymd(2011, 6, 30));
  // Dates outside the calendar: month matching borrows the months of the calendar,
  // date-range mapping falls back to the calendar month.
  struct Case {
    Date date;
    const char* byMonth;
    const char* byRange;
  } cases[] = {
      {ymd(2010, 7, 1), "201001", "201001"},  {ymd(2010, 12, 31), "201006", "201006"},
      {ymd(2011, 1, 1), "201007", "201007"},  {ymd(2011, 2, 14), "201008", "201008"},
      {ymd(2011, 6, 30), "201012", "201012"}, {ymd(2011, 7, 5), "201101", "201107"},
      {ymd(2009, 3, 10), "200809", "200903"},
  };
  // Case 10 March 2009: by month it is the ninth month counted from July, in the year starting
  // July 2008, giving 200809. By range no period holds the date, so the result falls back to the
  // calendar month, 200903.
  for (const auto& c : cases) {
    EXPECT_EQ(periodOfDate(store(), c.date), c.byMonth) << c.date.toIso();
    EXPECT_EQ(periodOfDateByRange(store(), c.date), c.byRange) << c.date.toIso();
  }
}

// With no calendar rows, both mappings return the year and month of the date itself.
TEST_P(CalendarTest, WithoutACalendarTheMonthIsThePeriod) {
  EXPECT_EQ(periodOfDate(store(), ymd(2010, 8, 9)), "201008");
  EXPECT_EQ(periodOfDateByRange(store(), ymd(2010, 8, 9)), "201008");
}

TEST_P(CalendarTest, FebruaryDateMatchesThePeriodEndingInFebruary) {
  setupFinancialPeriods(store(), ymd(2010, 1, 15), endOfFinancialYear(ymd(2010, 1, 15)));
  // Month matching goes by the month the period ends in, not by the period that holds
  // the date; date-range mapping is the one that looks at the days.
  EXPECT_EQ(periodOfDate(store(), ymd(2010, 2, 20)), "201001");
  EXPECT_EQ(periodOfDate(store(), ymd(2010, 2, 3)), "201001");
  // 201001 runs from 15 January to 14 February, so 20 February lies in 201002 by range. Month
  // matching picks 201001 because that period ends in February.
  EXPECT_EQ(periodOfDateByRange(store(), ymd(2010, 2, 20)), "201002");
  EXPECT_EQ(periodOfDateByRange(store(), ymd(2010, 2, 3)), "201001");
}

TEST_P(CalendarTest, PeriodEndingInJanuaryBelongsToTheYearBefore) {
  // A year starting on 15 December: its first period ends in January of the next
  // calendar year, and dates of that January map back into the financial year.
  setupFinancialPeriods(store(), ymd(2010, 12, 15), endOfFinancialYear(ymd(2010, 12, 15)));
  // The first period runs from 15 December 2010 to 14 January 2011, so 10 January 2011 lands in
  // 201001 under both mappings.
  EXPECT_EQ(periodOfDate(store(), ymd(2011, 1, 10)), "201001");
  EXPECT_EQ(periodOfDateByRange(store(), ymd(2011, 1, 10)), "201001");
  EXPECT_EQ(periodOfDate(store(), ymd(2011, 11, 30)), "201011");
  // calendarDateOfPeriod gives the first day (true) or last day (false) of the month the period
  // ends in. 201001 ends in January 2011, and 201012 ends on 14 December 2011, giving 31 December.
  EXPECT_EQ(calendarDateOfPeriod(store(), "201001", true), ymd(2011, 1, 1));
  EXPECT_EQ(calendarDateOfPeriod(store(), "201001", false), ymd(2011, 1, 31));
  EXPECT_EQ(calendarDateOfPeriod(store(), "201012", false), ymd(2011, 12, 31));
}

TEST_P(CalendarTest, CalendarDateOfAPeriodIsTheMonthItEndsIn) {
  // 201108 ends in February 2012, a leap year, hence the 29th. 2014 has no calendar, so 201408
  // takes the eighth month of a July-based year, which is February 2015.
  setupFinancialPeriods(store(), ymd(2010, 7, 1), ymd(2011, 6, 30));
  ensureCalendarForYear(store(), 2011);
  struct Case {
    const char* period;
    Date begin, end;
  } cases[] = {
      {"201001", ymd(2010, 7, 1), ymd(2010, 7, 31)},
      {"201008", ymd(2011, 2, 1), ymd(2011, 2, 28)},
      {"201012", ymd(2011, 6, 1), ymd(2011, 6, 30)},
      {"201108", ymd(2012, 2, 1), ymd(2012, 2, 29)},
      // A year the calendar does not have goes by the first year's months.
      {"201408", ymd(2015, 2, 1), ymd(2015, 2, 28)},
  };
  // The "201013" check below compares with Date::today(), so its expected value changes with the
  // day the test runs.
  for (const auto& c : cases) {
    EXPECT_EQ(calendarDateOfPeriod(store(), c.period, true), c.begin) << c.period;
    EXPECT_EQ(calendarDateOfPeriod(store(), c.period, false), c.end) << c.period;
  }
  // A period number that no row has gives today.
  EXPECT_EQ(calendarDateOfPeriod(store(), "201013", true), Date::today());
}

TEST_P(CalendarTest, CalendarDateWithFifteenthStartsUsesTheEndMonth) {
  setupFinancialPeriods(store(), ymd(2010, 1, 15), endOfFinancialYear(ymd(2010, 1, 15)));
  EXPECT_EQ(calendarDateOfPeriod(store(), "201001", true), ymd(2010, 2, 1));
  EXPECT_EQ(calendarDateOfPeriod(store(), "201001", false), ymd(2010, 2, 28));
  EXPECT_EQ(calendarDateOfPeriod(store(), "201012", false), ymd(2011, 1, 31));
}

// ---- start period by option ------------------------------------------------------------

TEST_P(CalendarTest, StartPeriodOptions) {
  // Option "1" gives the period of the date, "2" the period after it, and "3" the first period of
  // the date's year. Option "2" from December rolls over to 201101. An empty option or "4" gives
  // an empty string.
  setupFinancialPeriods(store(), ymd(2010, 1, 1), ymd(2010, 12, 31));
  struct Case {
    Date date;
    const char* option;
    const char* period;
  } cases[] = {
      {ymd(2010, 11, 20), "3", "201001"}, {ymd(2010, 11, 20), "1", "201011"},
      {ymd(2010, 11, 20), "2", "201012"}, {ymd(2010, 12, 5), "2", "201101"},
      {ymd(2010, 12, 5), "1", "201012"},  {ymd(2010, 11, 20), "", ""},
      {ymd(2010, 11, 20), "4", ""},
  };
  // The last argument false selects month matching.
  for (const auto& c : cases) {
    EXPECT_EQ(startPeriodByOption(store(), c.date, c.option, false), c.period)
        << c.date.toIso() << " option " << c.option;
  }
}

TEST_P(CalendarTest, StartPeriodWithDateRangeMapping) {
  setupFinancialPeriods(store(), ymd(2010, 4, 15), endOfFinancialYear(ymd(2010, 4, 15)));
  // 20 May 2010 lies in 201002 (15 May..14 June); month matching sees the period
  // ending in May, 201001.
  EXPECT_EQ(startPeriodByOption(store(), ymd(2010, 5, 20), "1", false), "201001");
  // With true, date-range mapping is used: 20 May lies in 201002 (15 May to 14 June), and option
  // "2" gives the period after it, 201003.
  EXPECT_EQ(startPeriodByOption(store(), ymd(2010, 5, 20), "1", true), "201002");
  EXPECT_EQ(startPeriodByOption(store(), ymd(2010, 5, 20), "2", true), "201003");
  // 1 April 2011 lies in 201012 (15 March to 14 April 2011), so the next period rolls into year
  // 2011 as 201101. Option "3" goes back to 201001.
  EXPECT_EQ(startPeriodByOption(store(), ymd(2011, 4, 1), "2", true), "201101");
  EXPECT_EQ(startPeriodByOption(store(), ymd(2011, 4, 1), "3", true), "201001");
}

TEST_P(CalendarTest, StartPeriodKindsReadTheirOwnDateAndOption) {
  setupFinancialPeriods(store(), ymd(2010, 1, 1), ymd(2010, 12, 31));
  // The records are built but never inserted; the start-period functions read their date and
  // option fields from the records passed in.
  db::Record fasys = store().newRecord("FASYS");
  fasys.set("DEF_DEPR_PERIOD_OPT", "1");
  fasys.set("DEF_REV_PERIOD_OPT", "2");
  db::Record asset = store().newRecord("ASSET");
  asset.set("PURCHASE_DATE", ymd(2010, 11, 20));
  asset.set("STD_REVALUE_DATE", ymd(2010, 3, 5));
  db::Record rev = store().newRecord("REVTRANS");
  rev.set("REV_DATE", ymd(2010, 6, 9));

  // The purchase date with option "1" gives the period of 20 November, 201011. The standard
  // revalue date 5 March with option "2" gives the period after March, 201004. REV_DATE 9 June
  // with the revaluation option "2" gives 201007.
  EXPECT_EQ(startDeprPeriod(store(), asset, fasys, false), "201011");
  EXPECT_EQ(startRevaluePeriod(store(), asset, fasys, false), "201004");
  EXPECT_EQ(adjustmentStartPeriod(store(), rev, fasys, false), "201007");
  EXPECT_EQ(startPeriodByKind(store(), asset, fasys, "STD", false), "201011");
  // "STD" gives the same period as startDeprPeriod; an unknown kind throws std::invalid_argument
  // instead of returning an empty period.
  EXPECT_THROW(startPeriodByKind(store(), asset, fasys, "XYZ", false), std::invalid_argument);
}

TEST_P(CalendarTest, DateRangeMappingIsSwitchedByTheCustomTable) {
  // The switch is on only when a CUSTOM table exists and holds a row whose PARAMETER is FINPERIOD;
  // a missing table, an empty table or another parameter all leave it off.
  EXPECT_FALSE(dateRangeMappingEnabled(store()));
  store().createTable(*db::companySchema().find("CUSTOM"));
  EXPECT_FALSE(dateRangeMappingEnabled(store()));
  db::Record other = store().newRecord("CUSTOM");
  other.set("PARAMETER", "OTHER");
  store().insert(other);
  EXPECT_FALSE(dateRangeMappingEnabled(store()));
  db::Record fin = store().newRecord("CUSTOM");
  fin.set("PARAMETER", "FINPERIOD");
  store().insert(fin);
  EXPECT_TRUE(dateRangeMappingEnabled(store()));
}

// ---- period lock -----------------------------------------------------------------------

TEST_P(CalendarTest, PeriodLockComparesWithLockmthOfTheFirstFasysRow) {
  // With no FASYS row nothing is locked, even when the last argument asks for an error.
  EXPECT_FALSE(isPeriodLocked(store(), "201001", "ANN", true));  // no FASYS row
  setFasys("2011", "A", "");
  setFasys("2010", "B", "201005");  // first in YEAR;CO_REG order

  // The deciding row's LOCKMTH is 201005, so every period up to and including it is locked for
  // ANN, including 200912, while 201006 is open. MASTER is never locked.
  EXPECT_TRUE(isPeriodLocked(store(), "201005", "ANN", false));
  EXPECT_TRUE(isPeriodLocked(store(), "200912", "ANN", false));
  EXPECT_FALSE(isPeriodLocked(store(), "201006", "ANN", false));
  EXPECT_FALSE(isPeriodLocked(store(), "201005", "MASTER", false));
  EXPECT_FALSE(isPeriodLocked(store(), "201005", "MASTER", true));
  // When the last argument is true, a locked period throws BusinessError naming the period, and an
  // open period simply returns false.
  try {
    isPeriodLocked(store(), "201004", "ANN", true);
    ADD_FAILURE() << "not raised";
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "System has locked for period 201004");
  }
  EXPECT_FALSE(isPeriodLocked(store(), "201006", "ANN", true));
}

TEST_P(CalendarTest, EmptyLockmthLocksNothing) {
  // The 2010 row comes first and has an empty LOCKMTH, so nothing is locked even though the 2011
  // row has one.
  setFasys("2010", "A", "");
  setFasys("2011", "A", "201112");
  EXPECT_FALSE(isPeriodLocked(store(), "200001", "ANN", true));
}

// ---- Global Period Setting -------------------------------------------------------------

TEST_P(CalendarTest, NewYearFollowsTheLastYearOrTheWorkingYear) {
  // Without saved years, newYear proposes the calendar year of the working year given.
  FinancialPeriodSetup setup(store());
  EXPECT_EQ(setup.newYear(2010), (FinancialYear{2010, ymd(2010, 1, 1), ymd(2010, 12, 31)}));
  EXPECT_TRUE(setup.years().empty());  // New stores nothing by itself

  // save computes the end from the start: a 1 July 2009 start ends on 30 June 2010.
  setup.save(2008, ymd(2008, 1, 1));
  setup.save(2009, ymd(2009, 7, 1));
  EXPECT_EQ(setup.newYear(2010).year, 2010);
  // Once years are saved, the proposal is the year after the last saved one, 2009 + 1, whatever
  // working year is passed.
  EXPECT_EQ(setup.newYear(2005).year, 2010);
  const auto years = setup.years();
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(years[0].year, 2008);
  EXPECT_EQ(years[1], (FinancialYear{2009, ymd(2009, 7, 1), ymd(2010, 6, 30)}));
  EXPECT_FALSE(setup.year(2007));
}

TEST_P(CalendarTest, SaveRecomputesTheEndAndRegenerates) {
  // Saving an existing year with a new start recomputes the end, regenerates its periods and keeps
  // a single header.
  FinancialPeriodSetup setup(store());
  setup.save(2010, ymd(2010, 1, 1));
  EXPECT_EQ(setup.save(2010, ymd(2010, 4, 1)).end, ymd(2011, 3, 31));
  EXPECT_EQ(setup.year(2010)->end, ymd(2011, 3, 31));
  EXPECT_EQ(periodRow("201001").start, ymd(2010, 4, 1));
  expectContiguousYear(2010);
  EXPECT_EQ(store().count("PGRP_HDR", {}), 1);

  // A post of the header alone does not touch the periods.
  EXPECT_EQ(setup.postHeader(2010, ymd(2010, 7, 1)).end, ymd(2011, 6, 30));
  // postHeader moved the header to July, yet period 201001 still starts on 1 April.
  EXPECT_EQ(setup.year(2010)->start, ymd(2010, 7, 1));
  EXPECT_EQ(periodRow("201001").start, ymd(2010, 4, 1));
}

TEST_P(CalendarTest, DeleteChecksTheRightBeforeDeletingAnything) {
  // Two saved years give 2 headers and 24 period rows.
  FinancialPeriodSetup setup(store());
  setup.save(2010, ymd(2010, 1, 1));
  setup.save(2011, ymd(2011, 1, 1));

  auto refuse = [] { throw BusinessError("Period Delete Access Denied!"); };
  // The check runs before anything is deleted, so a throw from it leaves every header and period
  // in place.
  EXPECT_THROW(setup.deleteYear(2010, refuse), BusinessError);
  EXPECT_EQ(store().count("PGRP_HDR", {}), 2);
  EXPECT_EQ(store().count("PGRP_TRX", {}), 24);

  bool checked = false;
  // Deleting goes ahead only after the check returns, and removes only the named year; 2011 keeps
  // its twelve periods.
  setup.deleteYear(2010, [&] { checked = true; });
  EXPECT_TRUE(checked);
  EXPECT_FALSE(setup.year(2010));
  EXPECT_TRUE(setup.periods(2010).empty());
  EXPECT_EQ(setup.periods(2011).size(), 12u);
  EXPECT_TRUE(setup.year(2011));
}

TEST(PeriodText, SixCharactersOrRefused) {
  // Refusals take two paths: six characters that are not all digits return the message, while a
  // wrong length throws BusinessError with the same text.
  EXPECT_EQ(FinancialPeriodSetup::checkPeriodText("201001"), std::nullopt);
  EXPECT_EQ(FinancialPeriodSetup::checkPeriodText("2010AB"),
            std::optional<std::string>("Period must in 999999 format !"));
  for (const char* bad : {"", "20101", "2010011"}) {
    try {
      FinancialPeriodSetup::checkPeriodText(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const BusinessError& e) {
      EXPECT_STREQ(e.what(), "Period must in 999999 format !");
    }
  }
}

}  // namespace
}  // namespace asset8::periods
