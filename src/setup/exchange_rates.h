#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "setup/common.h"

// Exchange rates per currency and period (EX_RATE), kept by TFmCurrSetup.
namespace asset8::setup {

inline constexpr std::string_view kCurrencySetupCaption = "Currency Setup";
inline constexpr std::string_view kRatePeriodFormat = "Period must in 999999 format !";
// A rate converts amounts by multiplying; 0 or a negative rate would wipe out or turn
// round every alternative-currency figure of the period.
inline constexpr std::string_view kRateNotPositive = "Exchange rate must be greater than 0 !";

inline constexpr Right kCurrencyWriteRight{"CurrencyExchangeRateSetup1", "CURRENCY"};
inline constexpr Right kCurrencyDeleteRight{"CurrencyExchangeRateSetup1", "Currency Delete"};

// One row of the grid: the period and its rate (none until keyed).
struct Rate {
  std::string period;
  std::optional<Money> amount;
  friend bool operator==(const Rate&, const Rate&) = default;
};

class ExchangeRates {
 public:
  explicit ExchangeRates(app::Session& session);

  // Read-only unless the view-only flag is "N" and the right "CURRENCY" allows writing.
  bool readOnly() const;

  // "Currency Type": the CUR codes in code order.
  std::vector<db::Record> currencies() const;

  // Choosing a currency (and showing the screen): the rates of the currency in the
  // year (the working year when none is given), in PERIOD order. A currency without
  // rows for the year first gets its twelve periods, year + "01" ... year + "12", with
  // no rate; a read-only screen shows those twelve without storing them. A currency
  // that is not a CUR code is refused with "Invalid Code !".
  std::vector<Rate> choose(std::string_view currency, std::string_view year = {});
  // The twelve rows of the year when the currency has none; true when they were made.
  bool ensureYear(std::string_view currency, std::string_view year);
  // The stored rates of a currency and year.
  std::vector<Rate> rates(std::string_view currency, std::string_view year) const;

  // Keys rates in, all in one transaction: each period must be six digits ("Period must
  // in 999999 format !") and each rate, when given, above 0; its year's twelve rows are made first
  // when missing, and a period that is not among them is added under its year.
  void setRates(std::string_view currency, const std::vector<Rate>& rates);
  // Deletes the row of one period after the right "Currency Delete".
  void removeRate(std::string_view currency, std::string_view period);

  // Closing the screen: every EX_RATE row, of any year, whose currency is no longer a
  // CUR code is deleted (nothing is changed for a read-only screen). Returns the rows
  // deleted.
  std::int64_t close();

  // A period keyed in the grid.
  static void checkPeriod(std::string_view period);
  // A rate keyed in the grid: none, or above 0.
  static void checkRate(const std::optional<Money>& amount);

 private:
  void requireWritable() const;
  void requireCurrency(std::string_view currency) const;
  std::string yearOrWorking(std::string_view year) const;

  app::Session& session_;
};

}  // namespace asset8::setup
