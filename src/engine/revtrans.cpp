#include "engine/revtrans.h"

#include <algorithm>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "engine/period_math.h"
#include "engine/rounding.h"

namespace asset8::engine {

YearAdjustments spreadTransactions(std::span<const RevTransRow> rows, int g,
                                   std::string_view retireDate, std::string_view year,
                                   std::string_view startDepr) {
  YearAdjustments out;
  if (rows.empty()) return out;
  const int y = period::yearOf(year);
  // The periods of year y are compared with the periods of the rows without being written
  // out, against the year's own text.
  const std::string yearOfPeriods = yearText(y);
  // Views into the caller's texts and rows, which outlive the spreading.
  std::string_view end = trimmed(retireDate);
  out.rows.reserve(rows.size());
  for (const RevTransRow& src : rows) {
    if (after(src.YEAR, year)) continue;
    RevTransRow& row = out.rows.emplace_back(src);
    const std::string_view p = src.PERIOD;
    const Money amount = src.REV_AMOUNT;
    const std::int64_t n = src.NUMMTH;
    // A row's own end of spreading holds for it and for every row after it.
    if (!trimmed(src.end_period).empty()) end = trimmed(src.end_period);
    const int e = monthsFrom(startDepr, p);

    // The monthly amount as a currency value, and unrounded for the count of the cents.
    std::string_view last = end;
    double months = 1;
    if (n != 0) {
      months = static_cast<double>(n);
    } else if (g - e > 0) {
      months = static_cast<double>(g - e);
    } else {
      // Nothing of the life is left to spread over (a transaction after the last period):
      // the whole amount is charged in the period of the transaction.
      last = p;
    }
    const Money monthly = amount / months;
    const double exact = amount.toDouble() / months;
    const Money accumulated = g > 0 ? Money::fromDouble(amount.toDouble() / g * e) : Money();

    // Period k of the year from p to last, both included. d: the unrounded sum of the
    // twelve adjustments, the amounts of earlier rows being whole cents already.
    const PeriodMark first(yearOfPeriods, p), upTo(yearOfPeriods, last);
    double d = 0;
    for (int k = 1; k <= 12; ++k) {
      Money& m = out.monthly[static_cast<size_t>(k - 1)];
      const bool spread = first.compare(k) >= 0 && upTo.compare(k) <= 0;
      d += m.toDouble() + (spread ? exact : 0.0);
      if (spread) m += monthly;
    }

    // Cent correction of the twelve adjustments: round each to cents, then put back the
    // whole cents (truncated) by which their sum misses the unrounded sum. The count is
    // taken on the monthly amount before its four decimals: 100.00 over three months is
    // 33.3333 three times, and would lose its last cent to them.
    Money s;
    for (Money& m : out.monthly) {
      m = centRound(m);
      s += m;
    }
    const Money target = centsOf(d);
    const std::int64_t cents = centsToCorrect(d, s);
    if (cents != 0) {
      const int h = y > period::yearOf(p) ? 1 : period::numberOf(p);
      if (s > target) {
        for (std::int64_t i = 0; i < cents; ++i) {
          const std::int64_t k = h + i;
          if (k >= 1 && k <= 12) out.monthly[static_cast<size_t>(k - 1)] -= kCent;
        }
      } else {
        // Counted back from the last period of the spreading in this year, so that no
        // cent lands after the spreading has ended.
        int from = 12;
        if (period::yearOf(last) == y) from = std::clamp(period::numberOf(last), 1, 12);
        for (std::int64_t i = 0; i < cents; ++i) {
          const std::int64_t k = from - i;
          if (k >= 1) out.monthly[static_cast<size_t>(k - 1)] += kCent;
        }
      }
    }

    row.ACC_AMOUNT = centRound(accumulated);
    row.MTH_AMOUNT = centRound(monthly);
  }
  for (const Money& m : out.monthly) out.total += m;
  return out;
}

YearAdjustments spreadTransactions(std::span<const RevTransRow> rows, const AssetFigures& a,
                                   std::string_view year) {
  if (rows.empty()) return {};
  const std::string_view retire = trimmed(a.RETIRE_DATE);
  const int g = retire.empty() ? 0 : period::periodsBetween(a.START_DEPR, retire);
  return spreadTransactions(rows, g, retire, year, a.START_DEPR);
}

Money sumTransactions(std::span<const RevTransRow> rows, std::string_view p) {
  Money total;
  for (const RevTransRow& r : rows)
    if (notAfter(r.PERIOD, p)) total += r.REV_AMOUNT;
  return total;
}

namespace {

std::vector<std::string> listItems(std::string_view list) {
  std::vector<std::string> items = text::split(list, ';');
  if (!items.empty() && items.back().empty()) items.pop_back();
  return items;
}

bool isIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

}  // namespace

GroupSumQuery groupTransactionsQuery(std::string_view fieldList, std::string_view valueList,
                                     std::string_view period, bool alternateCurrency) {
  const auto fields = listItems(fieldList);
  const auto values = listItems(valueList);
  if (fields.empty() || fields.size() != values.size())
    throw BusinessError("The fields and the values of the grouping do not match.");
  for (const auto& f : fields)
    if (!isIdentifier(f)) throw BusinessError("\"" + f + "\" is not a field of ASSET.");

  GroupSumQuery q;
  std::string& sql = q.sql;
  sql = "SELECT ";
  for (const auto& f : fields) sql += "ASSET.\"" + f + "\", ";
  // The products with the exchange rate are taken in C++ (groupTransactionsTotal), one
  // per asset, so the statement only sums exact amounts.
  if (alternateCurrency) sql += "ASSET.\"EXCHANGE_RATE\", ";
  sql +=
      "SUM(REVTRANS.\"REV_AMOUNT\") AS TOTALADJUST FROM \"ASSET.ADT\" ASSET, \"REVTRANS.ADT\" "
      "REVTRANS ";
  sql += " WHERE (ASSET.\"ASSET_NO\"=REVTRANS.\"ASSET_NO\")";
  sql += " AND (ASSET.\"DISPOSE_DATE\"=REVTRANS.\"DISPOSE_DATE\")";
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string name = "V" + std::to_string(i + 1);
    sql += " AND (ASSET.\"" + fields[i] + "\"=:" + name + ")";
    q.params.emplace_back(name, db::Value(values[i]));
  }
  sql += " AND (REVTRANS.\"PERIOD\"<=:PERIOD)";
  q.params.emplace_back("PERIOD", db::Value(std::string(period)));
  sql += " GROUP BY  ASSET.\"" + fields[0] + "\"";
  for (size_t i = 1; i < fields.size(); ++i) sql += " ,ASSET.\"" + fields[i] + "\"";
  if (alternateCurrency)
    sql += " ,ASSET.\"ASSET_NO\" ,ASSET.\"DISPOSE_DATE\" ,ASSET.\"EXCHANGE_RATE\"";
  return q;
}

Money groupTransactionsTotal(const db::ResultSet& result, bool alternateCurrency) {
  if (result.empty()) return {};
  if (!alternateCurrency) return db::sumAsMoney(result.at(0, "TOTALADJUST"));
  Money total;
  for (size_t i = 0; i < result.size(); ++i)
    total += db::sumAsMoney(result.at(i, "TOTALADJUST")) *
             result.at(i, "EXCHANGE_RATE").toMoney().toDouble();
  return total;
}

}  // namespace asset8::engine
