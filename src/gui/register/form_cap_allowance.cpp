/*
 * Browses the assets in a grid and edits each asset's capital allowance settings. The list fills
 * keys_ and the navigator in the same order as the grid rows, so a row index picks the asset in
 * all three, and current_ holds the row on show. Browsing asks screen_ for view_, the stored asset
 * with its current-year figures and which boxes to show. Edit starts an edit_ from the register;
 * each field left is written into edit_->row through keyIn, and screen_.preview recomputes the
 * figures from that unsaved row. Save sends only the changed fields to screen_.save; while an edit
 * is open the grid and navigator are disabled and moveTo refuses to move.
 */
#include "gui/register/form_cap_allowance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "gui/register/asset_navigator.h"
#include "gui/register/cells.h"

namespace asset8::gui {

namespace {
// The asset fields the screen edits.
const char* const kAssetFields[] = {"CA_LIFERATE", "CA_METHOD", "CA_INITIAL_PERCENT",
                                    "CA_MAX_AMT",  "CA_FACTOR", "CA_STARTALLW"};
}  // namespace

TFmCapAllowance::TFmCapAllowance(app::Session& session, const reg::AssetKey& key,
                                 Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      register_(session, prompter),
      screen_(register_),
      list_(new QTableWidget(0, 6, this)),
      navigator_(new AssetNavigator("Description", this)),
      factorLabel_(new QLabel("Year", this)),
      scroll_(new QCheckBox("Recalculate Amount during scroll ?", this)),
      edit_button_(new QPushButton("&Edit", this)),
      save_(new QPushButton("&Save", this)),
      cancel_(new QPushButton("Cancel", this)) {
  setObjectName("TFmCapAllowance");
  setWindowTitle("Capital Allowance");

  list_->setObjectName("DBGridAsset");
  list_->setHorizontalHeaderLabels(
      {"Asset No", "Description", "Date Aquired", "Quantity", "Purchase", "Install Cost"});
  list_->verticalHeader()->hide();
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->horizontalHeader()->setStretchLastSection(true);
  scroll_->setObjectName("CbRecalculateScroll");
  scroll_->setToolTip(
      "If checked , it will do AUTO-RECALCULATE of capital allowance ,\r\nfor those Active and "
      "Full depreciated items only .");

  // Each item keeps the stored code as its data and the caption as its text; display finds the
  // item by code and text() reads the code back.
  auto combo = [this](const char* field,
                      std::initializer_list<std::pair<const char*, const char*>> choices) {
    auto* c = new QComboBox(this);
    c->setObjectName(field);
    for (const auto& [value, caption] : choices) c->addItem(caption, QString(value));
    editors_[field] = c;
    return c;
  };
  // Return moves the focus on as Tab would, so leaving a box by Return also runs its
  // editingFinished handler.
  auto line = [this](const char* name, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    editors_[name] = e;
    connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    return e;
  };
  auto amountLine = [&line](const char* name, bool readOnly) {
    QLineEdit* e = line(name, readOnly);
    e->setAlignment(Qt::AlignRight);
    return e;
  };

  auto* settings = new QGroupBox("Capital Allowance", this);
  auto* sf = new QFormLayout(settings);
  QComboBox* lifeRate = combo("CA_LIFERATE", {{"R", "Percent"}, {"L", "Year"}});
  sf->addRow("Method (Percent/Year)", lifeRate);
  sf->addRow("Computation CA-Method",
             combo("CA_METHOD", {{"F", "Full Amount"}, {"L", "Less Initial Amount"}}));
  auto* initial = new QHBoxLayout;
  initial->addWidget(amountLine("CA_INITIAL_PERCENT", false));
  initial->addWidget(new QLabel("%", this));
  sf->addRow("Initial CA Allowance", initial);
  QLineEdit* maximum = amountLine("CA_MAX_AMT", false);
  sf->addRow("Maximum CA Amount", maximum);
  sf->addRow(factorLabel_, amountLine("CA_FACTOR", false));
  QLineEdit* start = line("CA_STARTALLW", false);
  // Up to six digits are accepted, and an empty box is too.
  start->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), start));
  sf->addRow("Start Allowance", start);
  sf->addRow("Current Period", line("PERIOD", true));
  QLineEdit* accumulated = amountLine("CA_ACC_ALLOWANCE", true);
  sf->addRow("Accumulated Allowance", accumulated);
  // shown_ holds the boxes whose visibility follows the flags of view_; display hides each with
  // its label.
  shown_["CA_ACC_ALLOWANCE"] = accumulated;

  auto* year = new QGroupBox("For the current year", this);
  auto* yf = new QFormLayout(year);
  QLineEdit* wdv = amountLine("TaxWDV", true);
  QLineEdit* annual = amountLine("AnnualAllowance", true);
  QLineEdit* initialAmount = amountLine("InitialAllowance", true);
  yf->addRow("Tax W.D.V.", wdv);
  yf->addRow("Annual Allowance", annual);
  yf->addRow("Initial Allowance", initialAmount);
  yf->addRow("Year of claim", amountLine("AllowanceYear", true));
  shown_["TaxWDV"] = wdv;
  shown_["AnnualAllowance"] = annual;
  shown_["InitialAllowance"] = initialAmount;

  edit_button_->setObjectName("BtnEdit");
  save_->setObjectName("BtnSave");
  cancel_->setObjectName("BtnCancel");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(scroll_);
  buttons->addStretch();
  for (QPushButton* b : {edit_button_, save_, cancel_, close}) buttons->addWidget(b);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(settings, 3);
  boxes->addWidget(year, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(navigator_);
  layout->addWidget(list_, 1);
  layout->addLayout(boxes);
  layout->addLayout(buttons);
  resize(900, 640);

  connect(edit_button_, &QPushButton::clicked, this, &TFmCapAllowance::BtnEditClick);
  connect(save_, &QPushButton::clicked, this, &TFmCapAllowance::BtnSaveClick);
  connect(cancel_, &QPushButton::clicked, this, &TFmCapAllowance::BtnCancelClick);
  connect(close, &QPushButton::clicked, this, &TFmCapAllowance::reject);
  // moveTo selects the row again under a signal blocker, so this handler is not re-entered.
  connect(list_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { moveTo(row); });
  connect(navigator_, &AssetNavigator::chosen, this, &TFmCapAllowance::moveTo);
  connect(scroll_, &QCheckBox::toggled, this,
          [this](bool on) { screen_.recalculateOnScroll = on; });
  // Two handlers share this signal and run in the order connected: the factor's label changes
  // first, then the rate is keyed in.
  connect(lifeRate, &QComboBox::activated, this, [this, lifeRate] {
    factorLabel_->setText(lifeRate->currentData().toString() == "R" ? "%" : "YEAR");
  });
  connect(static_cast<QComboBox*>(editors_["CA_METHOD"]), &QComboBox::activated, this, [this] {
    if (!edit_) return;
    keyIn("CA_METHOD");
    refreshFigures();
  });
  connect(maximum, &QLineEdit::editingFinished, this, &TFmCapAllowance::MaxAmountExit);
  connect(start, &QLineEdit::editingFinished, this, [this] {
    // The boxes shown follow the year of claim as soon as the start is left.
    if (!edit_) return;
    keyIn("CA_STARTALLW");
    refreshFigures();
  });
  // f points at a string literal, so capturing the pointer keeps the field name valid for the
  // dialog's life.
  for (const char* f : {"CA_INITIAL_PERCENT", "CA_FACTOR"})
    connect(static_cast<QLineEdit*>(editors_[f]), &QLineEdit::editingFinished, this, [this, f] {
      if (!edit_) return;
      keyIn(f);
      refreshFigures();
    });
  connect(lifeRate, &QComboBox::activated, this, [this] {
    if (!edit_) return;
    keyIn("CA_LIFERATE");
    refreshFigures();
  });

  loadList();
  // The row of the asset asked for is selected, or the first row when it is not in the list; with
  // no assets nothing is shown.
  int at = 0;
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) at = static_cast<int>(i);
  if (!keys_.empty()) {
    // The blocker stops currentCellChanged from calling moveTo; the first asset is read with show
    // instead.
    const QSignalBlocker block(list_);
    list_->selectRow(at);
    current_ = at;
    try {
      view_ = screen_.show(keys_[static_cast<size_t>(at)]);
    } catch (const std::exception& e) {
      prompter_.message(e.what(), MessageKind::Error);
    }
    display();
  }
  // Edit is enabled only when a row is current and the session is not view-only.
  setEditing(false);
}

TFmCapAllowance::~TFmCapAllowance() = default;

// An unknown name gives nullptr.
QWidget* TFmCapAllowance::editor(const std::string& name) const {
  auto it = editors_.find(name);
  return it == editors_.end() ? nullptr : it->second;
}

// A line edit gives its trimmed text and a combo its stored code; any other name gives an empty
// string.
std::string TFmCapAllowance::text(const std::string& field) const {
  QWidget* w = editor(field);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return text::trim(ss(e->text()));
  if (auto* c = qobject_cast<QComboBox*>(w)) return ss(c->currentData().toString());
  return {};
}

void TFmCapAllowance::loadList() {
  std::vector<db::Record> rows;
  // When the read fails the error is shown and the grid is emptied, since rows stays empty.
  try {
    rows = session_.store().read(db::Read{"ASSET",
                                          {{"ASSET_NO", db::Condition::Op::Ne, db::Value("")}},
                                          {"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD"}});
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  const QSignalBlocker block(list_);
  list_->setRowCount(static_cast<int>(rows.size()));
  keys_.clear();
  std::vector<std::pair<QString, QString>> texts;
  for (int i = 0; i < list_->rowCount(); ++i) {
    const db::Record& a = rows[static_cast<size_t>(i)];
    keys_.push_back(reg::AssetKey::of(a));
    list_->setItem(i, 0, cells::fixed(qs(a.str("ASSET_NO"))));
    list_->setItem(i, 1, cells::fixed(qs(a.str("ASSET_NAME"))));
    list_->setItem(i, 2,
                   cells::fixed(cells::dateText(a.date("PURCHASE_DATE"), session_.dateFormat())));
    auto* quantity = cells::fixed(QString::number(a.dbl("QUANTITY")));
    quantity->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list_->setItem(i, 3, quantity);
    list_->setItem(i, 4, cells::amount(a.money("PURCHASE_COST")));
    list_->setItem(i, 5, cells::amount(a.money("INSTALL_COST")));
    // The navigator gets number and name pairs in grid order, so its row matches keys_ and the
    // grid.
    texts.emplace_back(qs(a.str("ASSET_NO")), qs(a.str("ASSET_NAME")));
  }
  navigator_->setAssets(texts);
  list_->resizeColumnsToContents();
}

void TFmCapAllowance::moveTo(int row) {
  // Out-of-range rows and any move during an edit are ignored, so edit_ always belongs to
  // keys_[current_].
  if (row < 0 || row >= static_cast<int>(keys_.size()) || edit_) return;
  current_ = row;
  {
    const QSignalBlocker block(list_);
    list_->selectRow(row);
  }
  try {
    view_ = screen_.moveTo(keys_[static_cast<size_t>(row)]);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  display();
}

void TFmCapAllowance::display() {
  if (!view_) return;
  // While editing the keyed row is shown, so a refresh does not overwrite values not yet saved.
  const db::Record& a = edit_ ? edit_->row : view_->asset;
  auto set = [this](const std::string& name, const QString& value) {
    QWidget* w = editor(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      // A code missing from the list gives -1, which leaves the combo with no item selected.
      const int i = c->findData(value);
      c->setCurrentIndex(i);
    }
  };
  set("CA_LIFERATE", qs(text::trim(a.str("CA_LIFERATE"))));
  set("CA_METHOD", qs(text::trim(a.str("CA_METHOD"))));
  set("CA_INITIAL_PERCENT", qs(a.money("CA_INITIAL_PERCENT").toString(2)));
  set("CA_MAX_AMT", qs(a.money("CA_MAX_AMT").toString(2)));
  set("CA_FACTOR", qs(a.money("CA_FACTOR").toString(2)));
  set("CA_STARTALLW", qs(a.str("CA_STARTALLW")));
  // Without a row for the period, the session's year and zero figures are shown.
  const auto& row = view_->row;
  set("PERIOD", row ? qs(row->str("PERIOD")) : qs(session_.year()));
  set("CA_ACC_ALLOWANCE", qs((row ? row->money("CA_ACC_ALLOWANCE") : Money()).toString(2)));
  set("TaxWDV", qs((row ? row->money("CA_TAX_WDV") : Money()).toString(2)));
  set("AnnualAllowance", qs(view_->annual.toString(2)));
  set("InitialAllowance", qs(view_->initial.toString(2)));
  set("AllowanceYear", qs(view_->yearBox));
  shown_["CA_ACC_ALLOWANCE"]->setVisible(view_->accumulatedShown);
  shown_["InitialAllowance"]->setVisible(view_->initialShown);
  shown_["TaxWDV"]->setVisible(view_->writtenDownValueShown);
  shown_["AnnualAllowance"]->setVisible(view_->annualShown);
  // Each label goes with its box.
  for (auto& [name, w] : shown_)
    if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout()))
      if (QWidget* label = form->labelForField(w)) label->setVisible(w->isVisibleTo(this));
  // The initial percent is open only while editing and only when the method is not "F", the Full
  // Amount choice.
  editor("CA_INITIAL_PERCENT")->setEnabled(edit_ && text::trim(a.str("CA_METHOD")) != "F");
  navigator_->showRow(current_);
}

void TFmCapAllowance::setEditing(bool editing) {
  // The grid and navigator are locked during an edit so the current asset cannot change under
  // edit_.
  edit_button_->setEnabled(!editing && current_ >= 0 && !session_.viewOnly());
  save_->setEnabled(editing);
  cancel_->setEnabled(editing);
  list_->setEnabled(!editing);
  navigator_->setEnabled(!editing);
  for (const char* f : kAssetFields) {
    QWidget* w = editor(f);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(!editing);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setEnabled(editing);
  }
}

void TFmCapAllowance::BtnEditClick() {
  if (!view_ || current_ < 0) return;
  try {
    // If the edit cannot be started the error is shown and the screen stays in browsing.
    edit_.emplace(register_.startEdit(keys_[static_cast<size_t>(current_)]));
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return;
  }
  setEditing(true);
  display();
  editor("CA_LIFERATE")->setFocus();
}

void TFmCapAllowance::MaxAmountExit() {
  if (!edit_) return;
  const std::string typed = text("CA_MAX_AMT");
  // The return of keyIn is not needed here: a refused or changed value shows as a difference from
  // the row.
  keyIn("CA_MAX_AMT");
  if (Money::parse(typed) != edit_->row.money("CA_MAX_AMT")) {
    // Refused, or cut to the purchase cost: the focus goes back to the box.
    editor("CA_MAX_AMT")->setFocus();
  }
  refreshFigures();
}

bool TFmCapAllowance::keyIn(const char* field) {
  const std::string typed = text(field);
  const db::FieldName name = db::FieldName::runtime(field);
  // Money fields compare by parsed value, so typing "100" over a stored 100.00 counts as no change
  // and register_.set is not called.
  const bool money = edit_->row.table().field(field)->type == db::FieldType::Money;
  const bool same = money ? Money::parse(typed) == edit_->row.money(name)
                          : typed == text::trim(edit_->row.str(name));
  if (same) return true;
  try {
    // register_.set may refuse the value or adjust it; the caller compares with edit_->row to see
    // which.
    register_.set(*edit_, field, db::Value(typed));
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    // Returns false only when the register refused the value.
    return false;
  }
  return true;
}

void TFmCapAllowance::refreshFigures() {
  if (!edit_) return;
  try {
    // The figures come from the unsaved row; on failure the previous figures stay on show.
    view_ = screen_.preview(edit_->row);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  display();
}

void TFmCapAllowance::BtnSaveClick() {
  if (!edit_) return;
  // Each field is keyed in again so a value still in its box is taken; the first refused field
  // gets the focus and nothing is saved.
  for (const char* f : kAssetFields)
    if (!keyIn(f)) {
      editor(f)->setFocus();
      return;
    }
  std::vector<std::pair<std::string, db::Value>> changes;
  for (const char* f : kAssetFields) {
    const db::FieldName name = db::FieldName::runtime(f);
    // With no stored record every field counts as changed; otherwise only fields that differ from
    // it are sent.
    if (!edit_->stored || !(edit_->stored->get(name) == edit_->row.get(name)))
      changes.emplace_back(f, edit_->row.get(name));
  }
  const reg::AssetKey key = keys_[static_cast<size_t>(current_)];
  // The save takes the asset's lock itself.
  edit_.reset();
  try {
    view_ = screen_.save(key, changes);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    // On failure a new edit is started and the changes are replayed so the keyed values are not
    // lost; if that also fails, the screen goes back to browsing.
    try {
      edit_.emplace(register_.startEdit(key));
      for (const auto& [f, v] : changes) register_.set(*edit_, f, v);
    } catch (const std::exception&) {
      edit_.reset();
      setEditing(false);
    }
    display();
    return;
  }
  setEditing(false);
  display();
}

// Dropping edit_ discards every keyed value; nothing is written.
void TFmCapAllowance::BtnCancelClick() {
  edit_.reset();
  setEditing(false);
  // The stored asset again, without what was keyed.
  try {
    if (current_ >= 0) view_ = screen_.show(keys_[static_cast<size_t>(current_)]);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  display();
}

void TFmCapAllowance::reject() {
  // Closing drops any open edit without saving.
  edit_.reset();
  QDialog::reject();
}

}  // namespace asset8::gui
