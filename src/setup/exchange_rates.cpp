/*
 * Keeps monthly exchange rates in EX_RATE, one row per currency, year and six-digit period (the
 * four-digit year followed by a two-digit month). choose checks the currency and year, stores a
 * year's twelve empty periods the first time a writable screen shows it, and returns the stored
 * rows. setRates and removeRate change rows under the currency write and delete rights. close
 * deletes the rows of currencies that are no longer CUR codes.
 */
#include "setup/exchange_rates.h"

#include <algorithm>
#include <set>

#include "core/error.h"
#include "security/rights.h"

namespace asset8::setup {

namespace {

constexpr int kPeriodsPerYear = 12;

// An empty text is not all digits, so "" fails both the year check and the period check.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// For a year text yyyy, the periods run from yyyy01 to yyyy12, with a leading zero for months
// below ten and no amount.
std::vector<Rate> emptyYear(std::string_view year) {
  std::vector<Rate> out;
  for (int m = 1; m <= kPeriodsPerYear; ++m)
    out.push_back({std::string(year) + (m < 10 ? "0" : "") + std::to_string(m), {}});
  return out;
}

}  // namespace

ExchangeRates::ExchangeRates(app::Session& session) : session_(session) {}

// This is the same test a KeyedTable makes with UnlessN: a view-only flag other than "N", or a
// refused write right.
bool ExchangeRates::readOnly() const {
  return viewOnly(session_, ViewOnlyRule::UnlessN) ||
         !security::checkRight(session_, kCurrencyWriteRight.menu, security::kWrite);
}

void ExchangeRates::requireWritable() const {
  requireNotViewOnly(session_, ViewOnlyRule::UnlessN);
  security::checkRight(session_, kCurrencyWriteRight.menu, security::kWrite, true,
                       kCurrencyWriteRight.caption);
}

void ExchangeRates::requireCurrency(std::string_view currency) const {
  // An empty currency is always refused, because codeDescription never matches an empty code.
  if (!codeExists(session_.store(), "CUR", currency))
    throw BusinessError(std::string(kInvalidCode));
}

std::string ExchangeRates::yearOrWorking(std::string_view year) const {
  // An empty year means the session's working year. In either case the year must be exactly four
  // digits, so "24" or "20x4" are refused with the period format text.
  std::string y = year.empty() ? session_.year() : std::string(year);
  if (y.size() != 4 || !allDigits(y)) throw BusinessError(std::string(kRatePeriodFormat));
  return y;
}

std::vector<db::Record> ExchangeRates::currencies() const {
  return session_.store().read(
      db::Read{"CODE", {db::eq("CATEGORY", std::string("CUR"))}, {"CODE"}, {}});
}

void ExchangeRates::checkPeriod(std::string_view p) {
  // Only the shape is checked: six digits. A period outside yyyy01 to yyyy12 passes and becomes an
  // extra row in setRates.
  if (p.size() != 6 || !allDigits(p)) throw BusinessError(std::string(kRatePeriodFormat));
}

std::vector<Rate> ExchangeRates::rates(std::string_view currency, std::string_view year) const {
  std::vector<Rate> out;
  session_.store().each(
      db::Read{"EX_RATE",
               {db::eq("CURRENCY_CODE", std::string(currency)), db::eq("YEAR", std::string(year))},
               {"PERIOD"},
               {}},
      [&](const db::Record& r) {
        Rate rate{r.str("PERIOD"), {}};
        // A null AMOUNT stays an empty optional, so periods without a keyed rate come back without
        // a rate.
        if (!r.isNull("AMOUNT")) rate.amount = r.money("AMOUNT");
        out.push_back(std::move(rate));
        return true;
      });
  return out;
}

bool ExchangeRates::ensureYear(std::string_view currency, std::string_view year) {
  db::Store& store = session_.store();
  const std::vector<db::Condition> where = {db::eq("CURRENCY_CODE", std::string(currency)),
                                            db::eq("YEAR", std::string(year))};
  // Even one existing row counts as the year being present, and then no missing periods are filled
  // in.
  if (store.count("EX_RATE", where) > 0) return false;
  db::Transaction tx(store);
  for (const Rate& r : emptyYear(year)) {
    db::Record row = store.newRecord("EX_RATE");
    row.set("CURRENCY_CODE", std::string(currency));
    row.set("YEAR", std::string(year));
    row.set("PERIOD", r.period);
    store.insert(row);
  }
  tx.commit();
  return true;
}

std::vector<Rate> ExchangeRates::choose(std::string_view currency, std::string_view year) {
  requireCurrency(currency);
  const std::string y = yearOrWorking(year);
  // A writable screen stores the empty year before reading, so it returns stored rows. A read-only
  // screen returns the unsaved twelve only when nothing is stored; otherwise it falls through to
  // the stored rows.
  if (!readOnly()) {
    ensureYear(currency, y);
  } else if (auto stored = rates(currency, y); stored.empty()) {
    // A read-only screen changes nothing; it shows the periods the year would get.
    return emptyYear(y);
  }
  return rates(currency, y);
}

void ExchangeRates::setRates(std::string_view currency, const std::vector<Rate>& keyed) {
  requireWritable();
  requireCurrency(currency);
  // Every period and rate is checked before the transaction starts, so one bad entry refuses the
  // whole list with nothing written.
  for (const Rate& r : keyed) {
    checkPeriod(r.period);
    checkRate(r.amount);
  }
  db::Store& store = session_.store();
  db::Transaction tx(store);
  for (const Rate& r : keyed) {
    // The year comes from the checked period, so a list that spans two years makes the rows of
    // both years.
    const std::string year = r.period.substr(0, 4);
    ensureYear(currency, year);
    auto row = store.first(db::Read{"EX_RATE",
                                    {db::eq("CURRENCY_CODE", std::string(currency)),
                                     db::eq("YEAR", year), db::eq("PERIOD", r.period)},
                                    {},
                                    1});
    // An absent amount is stored as null, which clears a rate that was keyed before.
    const db::Value amount = r.amount ? db::Value(*r.amount) : db::Value();
    if (row) {
      row->set("AMOUNT", amount);
      store.update(*row);
    } else {
      db::Record added = store.newRecord("EX_RATE");
      added.set("CURRENCY_CODE", std::string(currency));
      added.set("YEAR", year);
      added.set("PERIOD", r.period);
      added.set("AMOUNT", amount);
      store.insert(added);
    }
  }
  tx.commit();
}

void ExchangeRates::checkRate(const std::optional<Money>& amount) {
  // An absent amount is never refused; a given one must compare above a default-constructed Money.
  if (amount && *amount <= Money()) throw BusinessError(std::string(kRateNotPositive));
}

void ExchangeRates::removeRate(std::string_view currency, std::string_view p) {
  requireWritable();
  // Order: write check, period shape, then the delete right. The row is matched by the year taken
  // from the period's first four digits.
  checkPeriod(p);
  security::checkRight(session_, kCurrencyDeleteRight.menu, security::kDelete, true,
                       kCurrencyDeleteRight.caption);
  db::Store& store = session_.store();
  db::Transaction tx(store);
  store.removeWhere(
      "EX_RATE", {db::eq("CURRENCY_CODE", std::string(currency)),
                  db::eq("YEAR", std::string(p.substr(0, 4))), db::eq("PERIOD", std::string(p))});
  tx.commit();
}

std::int64_t ExchangeRates::close() {
  // A read-only screen returns 0 without reading anything.
  if (readOnly()) return 0;
  db::Store& store = session_.store();
  std::set<std::string> known;
  for (const auto& c : currencies()) known.insert(c.str("CODE"));
  std::set<std::string> rated;
  store.each(db::Read{"EX_RATE", {}, {"CURRENCY_CODE"}, {}}, [&](const db::Record& r) {
    rated.insert(r.str("CURRENCY_CODE"));
    return true;
  });
  std::int64_t removed = 0;
  db::Transaction tx(store);
  // The known CUR codes and the currencies that have rates are gathered before the transaction.
  // Each rated currency that is missing from CUR then loses its rows in every year, and the counts
  // reported by removeWhere are added up.
  for (const auto& c : rated)
    if (!known.contains(c)) removed += store.removeWhere("EX_RATE", {db::eq("CURRENCY_CODE", c)});
  tx.commit();
  return removed;
}

}  // namespace asset8::setup
