/*
 * Builds the transfer screen and runs the transfer of the open company's records into another
 * company of the catalogue. The constructor fills the destination box from the catalogue and the
 * currency box from the stored CUR codes, each with an empty first entry, and sets up the option
 * radios. BtnProcessClick turns the chosen entries and radio ids into a TransferRequest and hands
 * it to utilities::transferRecords with a Progress that drives the gauge. Failed assets and thrown
 * errors both end in an error message through the prompter, after the wait cursor is restored.
 * openTransferRecord builds the screen only for a session entered through a catalogue.
 */
#include "gui/maintenance/form8.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/error.h"
#include "gui/common/message_prompter.h"
#include "utilities/record_transfer.h"

namespace asset8::gui {

namespace {

// Shows a session value the user sees but cannot change.
QLineEdit* readOnlyBox(QWidget* parent, const char* name, const std::string& text) {
  auto* e = new QLineEdit(qs(text), parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  return e;
}

// Each radio is added to `group` with its position as id, so checkedId() later returns the index
// into `items`; only the button at `checked` starts checked, and buttons are named
// "<name>_<index>".
QGroupBox* radioGroup(QWidget* parent, const char* name, const char* caption,
                      const std::vector<const char*>& items, int checked, QButtonGroup* group) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(items[i], box);
    r->setObjectName(QString("%1_%2").arg(name).arg(i));
    group->addButton(r, static_cast<int>(i));
    layout->addWidget(r);
    r->setChecked(static_cast<int>(i) == checked);
  }
  return box;
}

// Progress on the gauge, the screen repainted between assets.
class GaugeProgress final : public Progress {
 public:
  explicit GaugeProgress(QProgressBar* gauge) : gauge_(gauge) {}
  void start(long total, std::string_view) override {
    // A total of 0 would give a 0..0 range, which QProgressBar draws as a busy indicator; clamping
    // to 1 keeps a plain bar.
    gauge_->setRange(0, static_cast<int>(std::max(total, 1L)));
    gauge_->setValue(0);
  }
  bool step(std::string_view) override {
    gauge_->setValue(gauge_->value() + 1);
    // The transfer runs on the GUI thread, so events are processed here to let the gauge repaint
    // between assets.
    QApplication::processEvents();
    return true;
  }
  void finish() override {}

 private:
  QProgressBar* gauge_;
};

}  // namespace

TForm8::TForm8(app::Session& session, app::Catalogue& catalogue, Prompter& prompter,
               QWidget* parent)
    : QDialog(parent),
      session_(session),
      catalogue_(catalogue),
      prompter_(prompter),
      destination_(new QComboBox(this)),
      currency_(new QComboBox(this)),
      options_(new QButtonGroup(this)),
      subOptions_(new QButtonGroup(this)),
      gauge_(new QProgressBar(this)) {
  setObjectName("TForm8");
  setWindowTitle(qs(utilities::kTransferCaption));

  destination_->setObjectName("ComboDestination");
  // The empty entry carries an empty code, so a box left untouched sends an empty destination in
  // the request.
  destination_->addItem("", QString());
  for (const auto& c : catalogue_.list())
    destination_->addItem(qs(c.code + "  " + c.name), qs(c.code));
  currency_->setObjectName("ComboCurrency");
  currency_->addItem("", QString());
  // The currencies are the CODE rows whose CATEGORY is CUR, read in CODE order.
  for (const auto& r :
       session_.store().read(db::Read{"CODE", {db::eq("CATEGORY", "CUR")}, {"CODE"}}))
    currency_->addItem(qs(r.str("CODE") + "  " + r.str("DESC")), qs(r.str("CODE")));

  auto* form = new QFormLayout;
  // Without a fasys record the box stays empty instead of reading a record that is not there.
  form->addRow("Current Company",
               readOnlyBox(this, "EditCurrentCompany",
                           session_.hasFasys() ? session_.fasys().str("COMPANY") : ""));
  form->addRow("Current Period", readOnlyBox(this, "EditCurrentPeriod", session_.period()));
  form->addRow("Destination Company", destination_);
  form->addRow("Currency", currency_);

  auto* optionGroup =
      radioGroup(this, "RadioGroupOptions", "Transfer Options",
                 {"Transfer all records", "Only transfer new assets added in current period",
                  "Only transfer Disposed Assets in current period"},
                 1, options_);
  subGroup_ =
      radioGroup(this, "RadioGroupSub", "Sub Options",
                 {"Everything from database",
                  "Only transfer Asset Details and cost without the Depreciation method used"},
                 0, subOptions_);
  // The sub options belong only to option 1; clicking any other option hides them, clicking option
  // 1 shows them again.
  connect(options_, &QButtonGroup::idClicked, this,
          [this](int id) { subGroup_->setVisible(id == 1); });

  gauge_->setObjectName("Gauge1");
  gauge_->setValue(0);
  auto* process = new QPushButton("Process", this);
  process->setObjectName("BtnProcess");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(process);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(optionGroup);
  layout->addWidget(subGroup_);
  layout->addWidget(gauge_);
  layout->addLayout(buttons);
  resize(520, 420);

  connect(process, &QPushButton::clicked, this, &TForm8::BtnProcessClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm8::BtnProcessClick() {
  utilities::TransferRequest request;
  request.destination = ss(destination_->currentData().toString());
  request.currency = ss(currency_->currentData().toString());
  // The ids are the positions 0 to 2 in the caption order above, cast straight onto
  // TransferOption.
  request.option = static_cast<utilities::TransferOption>(options_->checkedId());
  // Read even while the group is hidden, so the last sub option chosen is still sent with options
  // 0 and 2.
  request.detailsOnly = subOptions_->checkedId() == 1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    GaugeProgress progress(gauge_);
    const auto result = utilities::transferRecords(session_, catalogue_, request, progress);
    // The cursor is restored before any message on both the normal and the error path, so no
    // message appears under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!result.failures.empty()) {
      std::string text = "These asset records were not transferred:";
      // Each asset not transferred is listed on its own line under the heading.
      for (const auto& f : result.failures) text += "\n" + f;
      prompter_.message(text, MessageKind::Error);
    }
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void openTransferRecord(app::Session& session, Prompter& prompter, QWidget* parent) {
  // Without the catalogue the session was entered from there is no list of destination companies,
  // so the screen is refused before it is built.
  if (!session.catalogue())
    throw BusinessError("The company was not entered from the company list.");
  TForm8 screen(session, *session.catalogue(), prompter, parent);
  screen.exec();
}

}  // namespace asset8::gui
