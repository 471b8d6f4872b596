/*
 * Shows and edits one currency's exchange rates for the periods of the working year. The nested
 * Rates source turns setup::ExchangeRates into grid rows and sends each grid edit back as a
 * single-period rate. Rates reads the currency through a reference to chosen_, so setting chosen_
 * and reloading the grid shows the new currency's rates. chooseCurrency sends unknown codes
 * through the CUR code list.
 */
#include "gui/setup/form_curr_setup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/error.h"
#include "gui/common/message_prompter.h"
#include "gui/setup/form_code.h"

namespace asset8::gui {

// The rates of the chosen currency and working year as grid rows.
class TFmCurrSetup::Rates final : public GridSource {
 public:
  Rates(app::Session& session, setup::ExchangeRates& rates, const std::string& currency)
      : session_(session), rates_(rates), currency_(currency) {}

  // Rows are rebuilt on every call, and YEAR is the first four characters of the period, e.g.
  // period 202403 gives year 2024. With no currency chosen the grid is empty.
  std::vector<db::Record> rows() const override {
    std::vector<db::Record> out;
    if (currency_.empty()) return out;
    for (const setup::Rate& r : rates_.choose(currency_)) {
      db::Record row = session_.store().newRecord("EX_RATE");
      row.set("CURRENCY_CODE", currency_);
      row.set("YEAR", r.period.substr(0, 4));
      row.set("PERIOD", r.period);
      if (r.amount) row.set("AMOUNT", *r.amount);
      out.push_back(std::move(row));
    }
    return out;
  }
  bool readOnly() const override { return rates_.readOnly(); }
  bool canInsert() const override { return !currency_.empty(); }
  std::string keyOf(const db::Record& row) const override { return row.str("PERIOD"); }
  // Only PERIOD and AMOUNT are taken from the typed changes, and setRates receives that one rate.
  void add(const setup::Changes& changes) override {
    setup::Rate r;
    for (const auto& [field, value] : changes) {
      if (field == "PERIOD") r.period = value.toString();
      if (field == "AMOUNT") r.amount = amountOf(value);
    }
    rates_.setRates(currency_, {r});
  }
  void edit(const db::Record& row, const setup::Changes& changes) override {
    // An edit starts from the row's period and stored amount, so a change list without AMOUNT
    // still saves the existing rate.
    setup::Rate r{row.str("PERIOD"), {}};
    if (!row.isNull("AMOUNT")) r.amount = row.money("AMOUNT");
    for (const auto& [field, value] : changes)
      if (field == "AMOUNT") r.amount = amountOf(value);
    rates_.setRates(currency_, {r});
  }
  bool remove(const db::Record& row, Prompter& prompter, setup::DeleteGesture) override {
    if (!prompter.confirm(setup::kDeleteRecordQuestion, MessageKind::Warning)) return false;
    rates_.removeRate(currency_, row.str("PERIOD"));
    return true;
  }

 private:
  // Typed text is converted by the rules of the EX_RATE AMOUNT field, and a null result means the
  // rate has no amount.
  std::optional<Money> amountOf(const db::Value& typed) const {
    const db::Value v =
        setup::fieldValue(*session_.store().table("EX_RATE")->field("AMOUNT"), typed);
    if (v.isNull()) return std::nullopt;
    return v.toMoney();
  }

  app::Session& session_;
  setup::ExchangeRates& rates_;
  // Refers to the dialog's chosen_, so every call reads the currency chosen at that moment.
  const std::string& currency_;
};

TFmCurrSetup::TFmCurrSetup(app::Session& session, Prompter& prompter, QWidget* parent)
    : GridDialog("TFmCurrSetup", qs(setup::kCurrencySetupCaption), prompter, parent),
      session_(session),
      rates_(session),
      currency_(new QComboBox(this)) {
  source_ = std::make_unique<Rates>(session, rates_, chosen_);
  currency_->setObjectName("CurrencyType");
  currency_->setEditable(true);
  currency_->setInsertPolicy(QComboBox::NoInsert);
  currency_->lineEdit()->setMaxLength(8);
  auto* top = new QWidget(this);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel("Currency Type", top));
  row->addWidget(currency_, 1);
  row->addWidget(new QLabel(qs("Year : " + session.year()), top));

  std::vector<GridColumn> columns(2);
  columns[0].field = "PERIOD";
  columns[0].title = "Period";
  columns[0].key = true;
  columns[0].maxLength = 6;
  columns[1].field = "AMOUNT";
  columns[1].title = "Exchange Rate";
  setGrid(new TableGrid(*source_, std::move(columns), prompter, this), top,
          "<Insert> - Add period   <F4> - Delete   <Esc> - Cancel");
  resize(420, 460);

  fillCurrencies();
  connect(currency_, &QComboBox::activated, this,
          [this](int i) { chooseCurrency(currency_->itemData(i).toString()); });
  connect(currency_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { chooseCurrency(currency_->currentText().trimmed().toUpper()); });
  // The first listed currency is chosen at start; with no currencies the grid stays empty and
  // canInsert refuses new rows.
  if (currency_->count() > 0) chooseCurrency(currency_->itemData(0).toString());
}

void TFmCurrSetup::fillCurrencies() {
  currency_->clear();
  for (const db::Record& r : rates_.currencies())
    currency_->addItem(qs(r.str("CODE") + "  " + r.str("DESC")), qs(r.str("CODE")));
}

void TFmCurrSetup::chooseCurrency(const QString& typed) {
  QString code = typed;
  // A code the list does not have: the currency code list opens with it, and the code
  // chosen there comes back.
  if (!code.isEmpty() && currency_->findData(code) < 0) {
    const auto chosen = openCodeList(session_, "CUR", prompter_, ss(code), this);
    fillCurrencies();
    // If the look-up ends without a choice, the box returns to the currency already chosen and
    // nothing else changes.
    if (!chosen) {
      currency_->setCurrentIndex(currency_->findData(qs(chosen_)));
      return;
    }
    code = qs(*chosen);
  }
  // Pending grid edits are settled with CloseRule::Ask before the switch; if that fails, the
  // current currency stays.
  if (grid() && !grid()->settle(CloseRule::Ask)) return;
  currency_->setCurrentIndex(currency_->findData(code));
  chosen_ = ss(code);
  attempt([this] { grid()->reload(); });
}

void TFmCurrSetup::done(int result) {
  attempt([this] { rates_.close(); });
  GridDialog::done(result);
}

TFmCurrSetup::~TFmCurrSetup() = default;

}  // namespace asset8::gui
