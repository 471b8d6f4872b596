#pragma once

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "setup/exchange_rates.h"

class QComboBox;

namespace asset8::gui {

// TFmCurrSetup "Currency Setup": the exchange rates of one currency for the periods of
// the working year. A currency typed that is not in the list opens the currency code
// list with it; closing drops the rates of currencies that are no longer codes.
class TFmCurrSetup final : public GridDialog {
  Q_OBJECT
 public:
  TFmCurrSetup(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);
  ~TFmCurrSetup() override;

  QComboBox* currencyBox() const { return currency_; }
  // Choosing a currency (as the box does when one is picked or typed).
  void chooseCurrency(const QString& code);
  const std::string& currency() const { return chosen_; }

 protected:
  void done(int result) override;

 private:
  class Rates;
  void fillCurrencies();

  app::Session& session_;
  setup::ExchangeRates rates_;
  std::unique_ptr<Rates> source_;
  QComboBox* currency_;
  std::string chosen_;
};

}  // namespace asset8::gui
