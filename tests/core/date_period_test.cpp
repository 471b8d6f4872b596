/*
 * These tests check Date's serial numbering, whose zero is 1899-12-30, along with month and day
 * arithmetic, strict ISO parsing and reading dates in the company's DD/MM or MM/DD format. They
 * also cover the six-character YYYYMM period strings: stepping, month differences, remaining-life
 * text and format checks.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "core/date.h"
#include "core/date_text.h"
#include "core/period.h"

namespace asset8 {
namespace {

TEST(Date, SerialZeroIs30December1899) {
  EXPECT_EQ(Date::zero().toIso(), "1899-12-30");
  EXPECT_EQ(Date::fromYmd(1899, 12, 30).serial(), 0);
  // Day 0 is 1899-12-30 and day 1 is 1899-12-31, so 1900-01-01 is day 2.
  EXPECT_EQ(Date::fromYmd(1900, 1, 1).serial(), 2);
  EXPECT_EQ(Date::fromYmd(2010, 7, 1).serial(), 40360);
  EXPECT_EQ(Date::fromSerial(40360).toIso(), "2010-07-01");
  EXPECT_EQ(Date::zero().toText("DD/MM/YYYY"), "30/12/1899");
  EXPECT_EQ(Date::zero().toText("MM/DD/YYYY"), "12/30/1899");
}

TEST(Date, CalendarArithmetic) {
  // Adding a month clamps to the month's last day, so Jan 31 in leap year 2012 becomes Feb 29.
  EXPECT_EQ(Date::fromYmd(2012, 1, 31).addMonths(1).toIso(), "2012-02-29");
  EXPECT_EQ(Date::fromYmd(2011, 2, 3).endOfMonth().toIso(), "2011-02-28");
  EXPECT_EQ(Date::fromYmd(2010, 12, 31).addDays(1).toIso(), "2011-01-01");
  EXPECT_EQ(Date::fromYmd(9999, 12, 31).toIso(), "9999-12-31");
  EXPECT_EQ(Date::fromYmd(1, 2, 3).toIso(), "0001-02-03");
  // parseIso refuses dates that do not exist and fields that are not zero-padded. 2000 is a leap
  // year, so 2000-02-29 parses.
  EXPECT_FALSE(Date::parseIso("2011-02-29"));
  EXPECT_FALSE(Date::parseIso("2011-2-3"));
  EXPECT_EQ(Date::parseIso("2000-02-29")->day(), 29);
  // fromYmd throws on an impossible date, while parseIso returns empty.
  EXPECT_THROW(Date::fromYmd(2010, 13, 1), std::invalid_argument);
}

TEST(Date, TextInTheCompanyFormat) {
  const Date d = Date::fromYmd(2010, 4, 7);
  EXPECT_EQ(d.toText("DD/mm/yyyy"), "07/04/2010");  // the default, whatever its case
  EXPECT_EQ(d.toText("MM/DD/YYYY"), "04/07/2010");
  struct Case {
    const char* text;
    const char* format;
    const char* iso;  // "" when the text is no date
  };
  // Two-digit years map 10 to 2010 and 99 to 1999, and '-' and '.' are accepted as separators.
  // Impossible dates, a missing or three-digit year, trailing text and empty text are refused.
  for (const Case& c :
       {Case{"07/04/2010", "DD/MM/YYYY", "2010-04-07"},
        Case{"07/04/2010", "MM/DD/YYYY", "2010-07-04"}, Case{"7-4-10", "DD/MM/YYYY", "2010-04-07"},
        Case{"7.4.99", "DD/MM/YYYY", "1999-04-07"}, Case{"29/02/2011", "DD/MM/YYYY", ""},
        Case{"13/13/2010", "MM/DD/YYYY", ""}, Case{"07/04", "DD/MM/YYYY", ""},
        Case{"07/04/201", "DD/MM/YYYY", ""}, Case{"07/04/2010x", "DD/MM/YYYY", ""},
        Case{"", "DD/MM/YYYY", ""}}) {
    const auto parsed = parseDateText(c.text, c.format);
    EXPECT_EQ(parsed ? parsed->toIso() : "", c.iso) << c.text << " " << c.format;
  }
}

TEST(Period, Stepping) {
  // Month 12 steps to month 01 of the next year, and previous wraps the other way.
  EXPECT_EQ(period::next("201012"), "201101");
  EXPECT_EQ(period::next("201005"), "201006");
  EXPECT_EQ(period::previous("201001"), "200912");
  EXPECT_EQ(period::previous("201005"), "201004");
  // Written digit by digit in the usual range, as printf has it outside.
  for (const auto& [year, number, text] : {std::tuple{2010, 1, "201001"},
                                           {0, 0, "000000"},
                                           {9999, 99, "999999"},
                                           {987, 7, "098707"},
                                           {10000, 1, "1000001"},
                                           {-1, 3, "-00103"},
                                           {2010, 100, "2010100"}})
    EXPECT_EQ(period::make(year, number), text) << year << "/" << number;
}

TEST(Period, Differences) {
  // From 201005 to 201103 is 10 months.
  EXPECT_EQ(period::monthsAhead("201103", "201005"), 10);
  EXPECT_EQ(period::monthsAhead("200912", "201005"), -93);
  EXPECT_EQ(period::monthsAhead("201005", "201005"), 0);
  // Both ends are counted: 201001 to 201012 gives 12, and 201007 to 201206 gives 24.
  EXPECT_EQ(period::periodsBetween("201001", "201012"), 12);
  EXPECT_EQ(period::periodsBetween("201007", "201206"), 24);
  EXPECT_TRUE(period::yearBefore(2011, "201012"));
  EXPECT_FALSE(period::yearBefore(2010, "201012"));
  // Only the period's first four characters, its year, are compared.
  EXPECT_TRUE(period::startYearMatches("2010", "201004"));
  EXPECT_FALSE(period::startYearMatches("2011", "201004"));
}

TEST(Period, RemainingLifeText) {
  // 201005 to 201203 is 22 months, shown as 1 Years 10 Months. Status D or N, an empty end or an
  // end equal to the period all give zero.
  EXPECT_EQ(period::remainingLifeText("201203", "A", "201005"), "1 Years 10 Months");
  EXPECT_EQ(period::remainingLifeText("201105", "A", "201005"), "1 Years 0 Months");
  EXPECT_EQ(period::remainingLifeText("201203", "D", "201005"), "0 Years 0 Months");
  EXPECT_EQ(period::remainingLifeText("201203", "N", "201005"), "0 Years 0 Months");
  EXPECT_EQ(period::remainingLifeText("", "A", "201005"), "0 Years 0 Months");
  EXPECT_EQ(period::remainingLifeText("201005", "A", "201005"), "0 Years 0 Months");
}

TEST(Period, Format) {
  EXPECT_TRUE(period::isWellFormed("201001"));
  EXPECT_FALSE(period::isWellFormed("20101"));
  EXPECT_FALSE(period::isWellFormed("2010AB"));
  EXPECT_EQ(period::make(2010, 3), "201003");
}

}  // namespace
}  // namespace asset8
