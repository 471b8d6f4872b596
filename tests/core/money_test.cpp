/*
 * These tests cover Money, which holds an amount as a 64-bit count of ten-thousandths:
 * fromDouble(1234.56789) gives 12345679 units. Converting from double rounds exact halves to even
 * at the fourth decimal, while roundTo and rounded() round halves away from zero. Parsing accepts
 * only plain decimals with correctly grouped commas within ±999,999,999,999.9999. Any sum, product
 * or conversion that would leave 64 bits throws AmountOverflow.
 */
#include "core/money.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/error.h"

namespace asset8 {
namespace {

// 1.005 and 0.125 still round up although a double holds them only approximately. -0.004 rounds to
// zero with no minus sign, which 647 checks.
TEST(RoundTo, HalfAwayFromZeroAndTinyToZero) {
  struct Case {
    double x;
    int n;
    double want;
  } cases[] = {
      {2.345, 2, 2.35}, {-2.345, 2, -2.35},        {2.5, 0, 3.0},           {-2.5, 0, -3.0},
      {1.005, 2, 1.01}, {0.125, 2, 0.13},          {1234.5678, 2, 1234.57}, {0.000000001, 2, 0.0},
      {-0.004, 2, 0.0}, {100.0 / 3.0, 4, 33.3333},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundTo(c.x, c.n), c.want) << c.x << " " << c.n;
  EXPECT_FALSE(std::signbit(roundTo(-0.004, 2)));
}

TEST(Money, ConversionRoundsHalfToEvenAtFourthDecimal) {
  // Exact halves of a ten-thousandth go to the even neighbour.
  EXPECT_EQ((Money::fromUnits(1) / 2.0).units(), 0);
  EXPECT_EQ((Money::fromUnits(3) / 2.0).units(), 2);
  EXPECT_EQ((Money::fromUnits(5) / 2.0).units(), 2);
  EXPECT_EQ((Money::fromUnits(-5) / 2.0).units(), -2);
  EXPECT_EQ(Money::fromDouble(1234.56789).units(), 12345679);
  EXPECT_EQ((Money::fromDouble(100) / 3.0).units(), 333333);
  EXPECT_EQ((Money::fromDouble(10) * 0.33333).units(), 33333);
}

TEST(Money, SumsAreExact) {
  Money total;
  // 0.1 is exactly 1000 units, so 1000 additions give exactly 1,000,000 units; a double sum would
  // drift.
  for (int i = 0; i < 1000; ++i) total += Money::fromDouble(0.1);
  EXPECT_EQ(total, Money::fromDouble(100));
}

TEST(Money, ParseAndFormat) {
  EXPECT_EQ(Money::parse("1,234.5")->units(), 12345000);
  EXPECT_EQ(Money::parse("-0.0001")->units(), -1);
  EXPECT_FALSE(Money::parse("1.23456"));
  EXPECT_FALSE(Money::parse("12a"));
  EXPECT_FALSE(Money::parse(""));
  // Two decimals are shown by default. -49 units (-0.0049) shows as 0.00 without a sign, while -50
  // (-0.005) rounds away to -0.01. The flag adds thousands separators.
  EXPECT_EQ(Money::fromUnits(12345678).toString(), "1234.57");
  EXPECT_EQ(Money::fromUnits(-12345000).toString(2, true), "-1,234.50");
  EXPECT_EQ(Money::fromUnits(-49).toString(), "0.00");
  EXPECT_EQ(Money::fromUnits(-50).toString(), "-0.01");
  EXPECT_EQ(Money::fromUnits(1).toString(4), "0.0001");
  EXPECT_EQ(Money::fromUnits(123456789012).toString(2, true), "12,345,678.90");
}

// What is typed or imported is read as a plain decimal within the range, or not at all.
TEST(Money, ParseIsStrict) {
  struct Case {
    const char* text;
    // No accepted text in this table parses to -1 units, so -1 can mark a refusal.
    std::int64_t units;  // -1: refused
  } cases[] = {
      {"1,234.56", 12345600},
      {"-12,345,678.9", -123456789000},
      {"+7", 70000},
      {".5", 5000},
      {"999999999999.9999", Money::kMaxUnits},
      {"-999,999,999,999.9999", -Money::kMaxUnits},
      {"1,5", -1},
      {"1,2,3.4", -1},
      {"12,34.5", -1},
      {",123", -1},
      {"1,234,", -1},
      {"1.2345.6", -1},
      {"1000000000000", -1},
      {"1e15", -1},
      {"inf", -1},
      {"nan", -1},
      {"0x10", -1},
      {"-", -1},
      {".", -1},
      {"1 000", -1},
      {"99999999999999999999999", -1},
  };
  for (const auto& c : cases) {
    const auto m = Money::parse(c.text);
    if (c.units == -1)
      EXPECT_FALSE(m) << c.text;
    else
      EXPECT_EQ(m ? m->units() : -1, c.units) << c.text;
  }
  EXPECT_EQ(Money::rangeText(), "-999,999,999,999.9999 to 999,999,999,999.9999");
}

// Arithmetic that would leave 64 bits throws instead of wrapping round.
TEST(Money, OverflowThrows) {
  // -big is INT64_MIN+2, so subtracting 3 would go below INT64_MIN; multiplying by 2.0 and
  // dividing by 0.5 both double big.
  const Money big = Money::fromUnits(INT64_MAX - 1);
  EXPECT_THROW(big + Money::fromUnits(2), AmountOverflow);
  EXPECT_THROW(-big - Money::fromUnits(3), AmountOverflow);
  EXPECT_THROW(-Money::fromUnits(INT64_MIN), AmountOverflow);
  EXPECT_THROW(big * 2.0, AmountOverflow);
  EXPECT_THROW(big / 0.5, AmountOverflow);
  EXPECT_THROW(Money::fromDouble(1e20), AmountOverflow);
  EXPECT_THROW(Money::fromDouble(std::nan("")), AmountOverflow);
  EXPECT_THROW(Money::fromDouble(-INFINITY), AmountOverflow);
  EXPECT_THROW(Money::fromCents(INT64_MAX / 10), AmountOverflow);
  Money total = big;
  EXPECT_THROW(total += big, AmountOverflow);
  // A failed += leaves the target amount unchanged.
  EXPECT_EQ(total, big) << "a refused sum leaves the amount as it was";
  // Hundreds of amounts at the top of the range still add up; past that the sum throws.
  Money sum;
  // kMaxUnits is about 1e16 and INT64_MAX about 9.22e18, so 922 additions fit and the 923rd
  // throws, on the 23rd pass of the loop at 738.
  for (int i = 0; i < 900; ++i) sum += Money::fromUnits(Money::kMaxUnits);
  EXPECT_EQ(sum.units(), 900 * Money::kMaxUnits);
  EXPECT_THROW(for (int i = 0; i < 100; ++i) sum += Money::fromUnits(Money::kMaxUnits),
               AmountOverflow);
}

TEST(Money, RoundedUsesTheSharedRoutine) {
  // rounded() keeps two decimals and rounds halves away from zero, so 1.235 becomes 1.24, unlike
  // the half-to-even conversion at 652.
  EXPECT_EQ(Money::fromUnits(12345).rounded(), Money::fromUnits(12300));  // 1.2345 -> 1.23
  EXPECT_EQ(Money::fromUnits(12350).rounded(), Money::fromUnits(12400));  // 1.235 -> 1.24
  EXPECT_EQ(Money::fromUnits(-12350).rounded(), Money::fromUnits(-12400));
}

}  // namespace
}  // namespace asset8
