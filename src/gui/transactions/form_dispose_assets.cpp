/*
 * Disposal screen for one asset at a time. A pick list chooses the asset, a read-only box shows
 * its figures, a panel of boxes keys the disposal, and two period/amount grids show its charges.
 * Every value lives in the transactions::Disposal service: each panel box is a Box keyed by field
 * name, and commit hands its typed text to the service when the box is left or Enter is pressed.
 * refresh then redraws figures, boxes, grids and buttons from the service. The refreshing_ flag
 * keeps signals and focus changes raised by a redraw or a commit from committing again, and the
 * pick list works only while the service is Browsing.
 */
#include "gui/transactions/form_dispose_assets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "gui/common/message_prompter.h"
#include "gui/register/asset_pick_model.h"
#include "gui/register/cells.h"
#include "periods/calendar.h"
#include "setup/codes.h"
#include "transactions/disposal.h"

namespace asset8::gui {

using transactions::Disposal;

namespace {

// The kind decides how a box is read by typedText, filled by shownText and enabled in
// refreshBoxes. A field that addBox does not name stays Text.
enum class Kind { Units, Date, Period, Treatment, Amount, Text, Purchaser, Shown };

// Four decimals, then trailing zeros and a bare point are cut. For example, 2.5 gives 2.5000 and
// then 2.5; 3 gives 3.0000 and then 3.
QString number(double v) {
  QString s = QString::number(v, 'f', 4);
  while (s.endsWith('0')) s.chop(1);
  if (s.endsWith('.')) s.chop(1);
  return s;
}

// The refusals that the entry only warns about; the others are errors.
MessageKind kindOf(std::string_view text) {
  if (text == transactions::kPeriodFirst || text == transactions::kUndisposePeriod)
    return MessageKind::Warning;
  return MessageKind::Error;
}

// A read-only, unfocusable two-column grid with period and amount. refreshGrids fills it and shows
// one of the two at a time.
QTableWidget* chargeGrid(QWidget* parent, const char* name) {
  auto* g = new QTableWidget(0, 2, parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels({"Period", "Amount"});
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(20);
  g->horizontalHeader()->setStretchLastSection(true);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setFocusPolicy(Qt::NoFocus);
  g->setColumnWidth(0, 70);
  g->setMinimumWidth(210);
  return g;
}

}  // namespace

// One panel box. line() or combo() returns null when the widget is the other type.
struct TFmDisposeAssets::Box {
  std::string field;
  Kind kind = Kind::Text;
  QWidget* widget = nullptr;

  QLineEdit* line() const { return qobject_cast<QLineEdit*>(widget); }
  QComboBox* combo() const { return qobject_cast<QComboBox*>(widget); }
};

// build() runs before the first query, so every box exists when showAsset or refresh reads boxes_.
// An empty list still gets one refresh, to set the buttons and clear the boxes.
TFmDisposeAssets::TFmDisposeAssets(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      disposal_(std::make_unique<Disposal>(session, prompter)),
      searchNo_(new QLineEdit(this)),
      searchName_(new QLineEdit(this)),
      pickView_(new QTableView(this)),
      pickModel_(new AssetPickModel(session, this)) {
  setObjectName("TFmDisposeAssets");
  setWindowTitle(qs(disposal_->caption()));
  build();
  pickModel_->setQuery(reg::PickOrder::Number, "");
  // A query error is reported, and the screen still opens.
  if (!pickModel_->error().empty()) prompter_.message(pickModel_->error(), MessageKind::Error);
  if (pickModel_->rowCount() > 0)
    showAsset(pickModel_->entry(0).key);
  else
    refresh();
}

TFmDisposeAssets::~TFmDisposeAssets() = default;

// ---- Building the screen ------------------------------------------------------------

void TFmDisposeAssets::addBox(const char* field, QWidget* widget) {
  // The filter goes on the widget and, for an editable combo, also on its inner line edit, which
  // is where the keys are typed. boxes_ is keyed by field, so adding the same field twice replaces
  // the first box.
  auto b = std::make_unique<Box>();
  b->field = field;
  b->widget = widget;
  const std::string f(field);
  if (f == "QUANTITY") b->kind = Kind::Units;
  if (f == "DISPOSE_DATE") b->kind = Kind::Date;
  if (f == "DISPOSE_PERIOD") b->kind = Kind::Period;
  if (f == "DISPOSE_TYPE") b->kind = Kind::Treatment;
  if (f == "STD_DISPOSAL_AMT" || f == "ALT_DISPOSAL_AMT" || f == "SALES_PROCEED")
    b->kind = Kind::Amount;
  if (f == "PURCHASER") b->kind = Kind::Purchaser;
  if (f == "PROFIT_LOSS" || f == "BAL_CHARGE_ALLOW") b->kind = Kind::Shown;
  widget->setObjectName(field);
  widget->installEventFilter(this);
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(this);
  boxes_[f] = std::move(b);
}

void TFmDisposeAssets::build() {
  // The pick lists: searched by number ("Asset No") or by name ("Description").
  searchNo_->setObjectName("LookupAssetNo");
  searchNo_->setPlaceholderText("Asset No");
  searchName_->setObjectName("LookupAssetName");
  searchName_->setPlaceholderText("Description");
  // The order is passed as an int and cast back to reg::PickOrder in searchChanged.
  connect(searchNo_, &QLineEdit::textEdited, this,
          [this](const QString& t) { searchChanged(static_cast<int>(reg::PickOrder::Number), t); });
  connect(searchName_, &QLineEdit::textEdited, this,
          [this](const QString& t) { searchChanged(static_cast<int>(reg::PickOrder::Name), t); });
  setUpPickView(pickView_, pickModel_, {80, 160, 72, 36});
  // A user's row change shows that asset. showAsset and afterStore block these signals when they
  // move the row themselves.
  connect(pickView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) {
            if (index.isValid()) pickChosen(index.row());
          });
  auto* navigator = new QHBoxLayout;
  // These direction codes are the ones step reads: -2 first, -1 prior, 1 next, 2 last.
  for (const auto& [name, caption, direction] :
       std::initializer_list<std::tuple<const char*, const char*, int>>{{"NavFirst", "|<", -2},
                                                                        {"NavPrior", "<", -1},
                                                                        {"NavNext", ">", 1},
                                                                        {"NavLast", ">|", 2}}) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    buttons_[name] = b;
    connect(b, &QPushButton::clicked, this, [this, d = direction] { step(d); });
    navigator->addWidget(b);
  }
  auto* pick = new QVBoxLayout;
  pick->addWidget(searchNo_);
  pick->addWidget(searchName_);
  pick->addWidget(pickView_, 1);
  pick->addLayout(navigator);

  // The figures of the listed asset, shown only.
  auto* info = new QGroupBox("Asset", this);
  auto* infoForm = new QFormLayout(info);
  infoForm->setLabelAlignment(Qt::AlignRight);
  for (const auto& [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"ListQuantity", "Quantity"},
           {"CA_MAX_AMT", "CA Max Amt"},
           {"ADJUSTEDTOTALCOST", "Total Cost"},
           {"TOTALDEP", "Total Depr"},
           {"nettbv", "NettBV "},
           {"CAPACC", "Total CA"},
           {"WDV", "Tax WDV"},
           {"statusDesc", "Status"}}) {
    auto* line = new QLineEdit(this);
    line->setObjectName(name);
    line->setReadOnly(true);
    line->setFocusPolicy(Qt::NoFocus);
    // Figures are right-aligned, except the status text.
    if (std::string_view(name) != "statusDesc")
      line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures_[name] = line;
    infoForm->addRow(caption, line);
  }

  // The disposal panel, in the order the entry is keyed.
  auto* panel = new QGroupBox("Disposal", this);
  panel->setObjectName("PanelDisposal");
  auto* form = new QFormLayout(panel);
  form->setLabelAlignment(Qt::AlignRight);
  // Each panel line edit is registered through addBox before it is put on the form, so it gets its
  // kind and the event filter.
  auto line = [&](const char* field, const char* caption, bool right) {
    auto* l = new QLineEdit(this);
    if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addBox(field, l);
    form->addRow(caption, l);
    return l;
  };
  line("QUANTITY", "Number of Unit(s)", true);
  line("DISPOSE_DATE", "Date Disposed", false)->setPlaceholderText(qs(session_.dateFormat()));
  auto* periodBox = new QComboBox(this);
  periodBox->setEditable(true);
  periodBox->setInsertPolicy(QComboBox::NoInsert);
  try {
    const auto rows =
        periods::FinancialPeriodSetup(session_.store()).periods(period::yearOf(session_.year()));
    // Item text and data are both the period code, so findData in refreshBoxes matches on it.
    for (const periods::PeriodRow& p : rows) periodBox->addItem(qs(p.period), qs(p.period));
  } catch (const std::exception&) {
    // No calendar for the working year: the period is typed, and refused.
  }
  addBox("DISPOSE_PERIOD", periodBox);
  form->addRow("Period Disposed", periodBox);
  // activated fires only on a user's choice. During a redraw, refreshing_ keeps it from committing
  // anyway.
  connect(periodBox, &QComboBox::activated, this, [this] {
    if (!refreshing_) commit(*boxes_.at("DISPOSE_PERIOD"));
  });
  auto* type = new QComboBox(this);
  // The caption is shown and the treatment code is kept as data. typedText returns that data.
  for (const transactions::Treatment t :
       {transactions::Treatment::Full, transactions::Treatment::Prorate,
        transactions::Treatment::None})
    type->addItem(qs(transactions::captionOf(t)), qs(transactions::codeOf(t)));
  addBox("DISPOSE_TYPE", type);
  form->addRow("Depreciation for year of disposal", type);
  connect(type, &QComboBox::activated, this, [this] {
    if (!refreshing_) commit(*boxes_.at("DISPOSE_TYPE"));
  });
  line("STD_DISPOSAL_AMT", "Disposed Amount", true);
  line("ALT_DISPOSAL_AMT", "Alt Disposed Amount", true);
  line("SALES_PROCEED", "Sales Proceed (Tax Adj)", true);
  // PROFIT_LOSS and BAL_CHARGE_ALLOW have kind Shown, so commit never takes them.
  for (QLineEdit* shown : {line("PROFIT_LOSS", "Profit/Loss", true),
                           line("BAL_CHARGE_ALLOW", "Balancing Charge / Allowance", true)}) {
    shown->setReadOnly(true);
    shown->setFocusPolicy(Qt::NoFocus);
  }
  // The purchaser list shows the code and the name; the box takes the code.
  auto* purchaser = new QComboBox(this);
  purchaser->setEditable(true);
  purchaser->setInsertPolicy(QComboBox::NoInsert);
  // The combo shows column 0, the code. Each code is also stored as Qt::UserRole data, the role
  // findData searches by default.
  purchasers_ = new QStandardItemModel(0, 2, purchaser);
  purchasers_->setHorizontalHeaderLabels({"Code", "Purchaser"});
  purchaser->setModel(purchasers_);
  auto* purchaserView = new QTableView(purchaser);
  purchaserView->verticalHeader()->hide();
  purchaserView->setSelectionBehavior(QAbstractItemView::SelectRows);
  purchaserView->horizontalHeader()->setStretchLastSection(true);
  purchaserView->setMinimumWidth(320);
  purchaser->setView(purchaserView);
  addBox("PURCHASER", purchaser);
  connect(purchaser, &QComboBox::activated, this, [this] {
    if (!refreshing_) commit(*boxes_.at("PURCHASER"));
  });
  purchaserName_ = new QLabel(this);
  purchaserName_->setObjectName("PurchaserName");
  auto* purchaserRow = new QHBoxLayout;
  purchaserRow->addWidget(purchaser, 1);
  purchaserRow->addWidget(purchaserName_, 1);
  form->addRow("Purchaser", purchaserRow);
  line("REMARKS", "Remarks", false)->setMaxLength(40);
  auto* note = new QLabel(qs(transactions::kDisposalNote), this);
  note->setObjectName("LabelNote");
  form->addRow(note);
  // Must come after addBox("PURCHASER"), since fillPurchasers looks that box up with at().
  fillPurchasers();

  // The charges: the record's, or the disposed part's once the period is accepted.
  gridCaption_ = new QLabel(this);
  gridCaption_->setObjectName("LabelCharges");
  deprGrid_ = chargeGrid(this, "GridDepr");
  disposedGrid_ = chargeGrid(this, "GridDispDepr");
  auto* grids = new QVBoxLayout;
  grids->addWidget(gridCaption_);
  grids->addWidget(deprGrid_, 1);
  grids->addWidget(disposedGrid_, 1);

  auto* middle = new QVBoxLayout;
  middle->addWidget(info);
  middle->addStretch();
  auto* body = new QHBoxLayout;
  body->addLayout(pick, 4);
  body->addLayout(middle, 3);
  body->addWidget(panel, 4);
  body->addLayout(grids, 3);

  // The commands.
  auto* foot = new QHBoxLayout;
  // A button gets a slot only when one is given; BtnClose is connected to close() separately.
  auto add = [&](const char* name, const char* caption, void (TFmDisposeAssets::*slot)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons_[name] = b;
    foot->addWidget(b);
    if (slot) connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  add("BtnNew", "&New", &TFmDisposeAssets::BtnNewClick)
      ->setToolTip(qs(transactions::kDisposeNewHint));
  add("BtnEdit", "&Edit", &TFmDisposeAssets::BtnEditClick);
  add("BtnUndisposed", "&Undisposed", &TFmDisposeAssets::BtnUndisposedClick);
  add("BtnSave", "&Save", &TFmDisposeAssets::BtnSaveClick);
  add("BtnCancel", "Cancel", &TFmDisposeAssets::BtnCancelClick);
  foot->addStretch();
  auto* hint = new QLabel(qs(transactions::kF12Hint), this);
  hint->setObjectName("LabelF12");
  foot->addWidget(hint);
  add("BtnClose", "Close", nullptr);
  connect(buttons_["BtnClose"], &QPushButton::clicked, this, &QDialog::close);

  // View-only users look only.
  if (session_.viewOnly())
    for (const char* name : {"BtnNew", "BtnEdit", "BtnUndisposed", "BtnSave", "BtnCancel"})
      buttons_[name]->setVisible(false);

  auto* main = new QVBoxLayout(this);
  main->addLayout(body, 1);
  main->addLayout(foot);
  resize(1400, 560);
}

// Signals are blocked while the rows are replaced, so no activated commit fires. A blank first row
// lets the purchaser be left empty. Codes and names come trimmed and sorted by code. On a read
// error the message is shown, and only the rows added before the error remain.
void TFmDisposeAssets::fillPurchasers() {
  QComboBox* box = boxes_.at("PURCHASER")->combo();
  const QSignalBlocker block(box);
  purchasers_->removeRows(0, purchasers_->rowCount());
  auto add = [&](const QString& code, const QString& name) {
    auto* c = new QStandardItem(code);
    c->setData(code, Qt::UserRole);
    purchasers_->appendRow({c, new QStandardItem(name)});
  };
  add({}, {});
  try {
    setup::CodeList list(session_, transactions::kPurchaserCategory);
    for (const db::Record& r : list.sorted(setup::CodeList::SortBy::Code))
      add(qs(text::trim(r.str("CODE"))), qs(text::trim(r.str("DESC"))));
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

// Unknown names give null here, where boxes_.at would throw.
QWidget* TFmDisposeAssets::box(const std::string& field) const {
  auto it = boxes_.find(field);
  return it == boxes_.end() ? nullptr : it->second->widget;
}

QLineEdit* TFmDisposeAssets::figure(const std::string& name) const {
  auto it = figures_.find(name);
  return it == figures_.end() ? nullptr : it->second;
}

QPushButton* TFmDisposeAssets::button(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

// ---- The listed asset -----------------------------------------------------------------

bool TFmDisposeAssets::showAsset(const reg::AssetKey& key) {
  // Refused while an entry or edit is in progress. A failed select returns false without
  // redrawing.
  if (disposal_->state() != Disposal::State::Browsing) return false;
  try {
    disposal_->select(key);
  } catch (const std::exception&) {
    return false;
  }
  // The pick list follows the asset listed.
  const int r = pickModel_->rowOf(key);
  if (r >= 0) {
    const QSignalBlocker block(pickView_->selectionModel());
    pickView_->selectRow(r);
    pickView_->scrollTo(pickModel_->index(r, 0));
  }
  refresh();
  return true;
}

void TFmDisposeAssets::pickChosen(int row) {
  if (row < 0 || row >= pickModel_->rowCount()) return;
  const reg::AssetKey key = pickModel_->entry(row).key;
  // Choosing the row of the asset already shown does nothing.
  if (const auto& a = disposal_->asset(); a && reg::AssetKey::of(*a) == key) return;
  showAsset(key);
}

void TFmDisposeAssets::searchChanged(int order, const QString& text) {
  const auto o = static_cast<reg::PickOrder>(order);
  // Each box searches its own way; the other starts again empty.
  (o == reg::PickOrder::Number ? searchName_ : searchNo_)->clear();
  pickModel_->setQuery(o, ss(text));
  if (!pickModel_->error().empty()) {
    prompter_.message(pickModel_->error(), MessageKind::Error);
    return;
  }
  // The first match is shown. With no match, the current asset stays.
  if (pickModel_->rowCount() > 0) showAsset(pickModel_->entry(0).key);
}

// From the current row, or row 0 when there is none. For example, in 10 rows at row 4, direction 1
// gives 5 and -1 gives 3. At row 9, direction 1 first fetches more rows if the model can, then
// clamps, so it stays at 9 when none come. rowCount is at least 1 here, so the clamp range is
// valid.
void TFmDisposeAssets::step(int direction) {
  if (disposal_->state() != Disposal::State::Browsing || pickModel_->rowCount() == 0) return;
  int row = pickView_->currentIndex().isValid() ? pickView_->currentIndex().row() : 0;
  switch (direction) {
    case -2:
      row = 0;
      break;
    case 2:
      // The last entry: the rest of the list is read.
      while (pickModel_->canFetchMore({})) pickModel_->fetchMore({});
      row = pickModel_->rowCount() - 1;
      break;
    default:
      if (direction > 0 && row + 1 >= pickModel_->rowCount() && pickModel_->canFetchMore({}))
        pickModel_->fetchMore({});
      row = std::clamp(row + direction, 0, pickModel_->rowCount() - 1);
  }
  showAsset(pickModel_->entry(row).key);
}

// ---- What is shown ----------------------------------------------------------------------

void TFmDisposeAssets::refresh() {
  // The flag is saved and restored rather than cleared, so a refresh inside commit (through
  // attempt) leaves refreshing_ true for the rest of that commit.
  const bool was = refreshing_;
  refreshing_ = true;
  refreshFigures();
  refreshBoxes();
  refreshGrids();
  refreshButtons();
  refreshing_ = was;
}

void TFmDisposeAssets::refreshFigures() {
  transactions::DisposalFigures f;
  bool listed = disposal_->asset().has_value();
  // When there is no asset, or the figures throw, every figure box is emptied.
  if (listed) {
    try {
      f = disposal_->figures();
    } catch (const std::exception& e) {
      listed = false;
      prompter_.message(e.what(), MessageKind::Error);
    }
  }
  auto put = [&](const char* name, const QString& text) {
    figures_.at(name)->setText(listed ? text : QString());
    // The cursor goes to the start, so long values show their first digits.
    figures_.at(name)->setCursorPosition(0);
  };
  put("ListQuantity", number(f.QUANTITY));
  put("CA_MAX_AMT", qs(f.CA_MAX_AMT.toString(2)));
  put("ADJUSTEDTOTALCOST", qs(f.ADJUSTEDTOTALCOST.toString(2)));
  put("TOTALDEP", qs(f.TOTALDEP.toString(2)));
  put("nettbv", qs(f.nettbv.toString(2)));
  put("CAPACC", qs(f.CAPACC.toString(2)));
  put("WDV", qs(f.WDV.toString(2)));
  put("statusDesc", qs(f.statusDesc));
}

QString TFmDisposeAssets::shownText(const Box& b) const {
  const auto& a = disposal_->asset();
  switch (b.kind) {
    case Kind::Units:
      if (!a) return {};
      // While entering, the units come from the service; otherwise they are the record's QUANTITY.
      return number(disposal_->state() == Disposal::State::Entering ? disposal_->units()
                                                                    : a->dbl("QUANTITY"));
    case Kind::Date:
      return a ? cells::dateText(a->date("DISPOSE_DATE"), session_.dateFormat()) : QString();
    case Kind::Period:
    case Kind::Treatment:
      return a ? qs(text::trim(a->str(db::FieldName::runtime(b.field)))) : QString();
    default:
      break;
  }
  // Amounts, purchaser and remarks come from the disposal record read in refreshBoxes, and are
  // empty when there is none.
  if (!shownDisposal_) return {};
  const db::FieldName f = db::FieldName::runtime(b.field);
  if (b.kind == Kind::Amount || b.kind == Kind::Shown)
    return qs(shownDisposal_->money(f).toString(2));
  return qs(text::trim(shownDisposal_->str(f)));
}

QString TFmDisposeAssets::typedText(const Box& b) const {
  if (QComboBox* combo = b.combo()) {
    // A treatment is read as its code, not its caption.
    if (b.kind == Kind::Treatment) return combo->currentData().toString();
    // A code chosen from the list, or typed.
    if (b.kind == Kind::Purchaser) {
      // The item text is the code, so a typed code that matches an item gives that item's data.
      // Otherwise the trimmed text is taken as typed.
      const int i = combo->findText(combo->currentText());
      if (i >= 0) return combo->itemData(i).toString();
    }
    return combo->currentText().trimmed();
  }
  return b.line()->text().trimmed();
}

void TFmDisposeAssets::refreshBoxes() {
  try {
    // Read once per redraw, before shownText uses it for the boxes below.
    shownDisposal_ = disposal_->disposal();
  } catch (const std::exception& e) {
    shownDisposal_.reset();
    prompter_.message(e.what(), MessageKind::Error);
  }
  const Disposal::Controls c = disposal_->controls();
  for (auto& [field, b] : boxes_) {
    const QString text = shownText(*b);
    bool enabled = true;
    switch (b->kind) {
      case Kind::Units:
        enabled = c.units;
        break;
      case Kind::Date:
        enabled = c.date;
        break;
      case Kind::Period:
        enabled = c.period;
        break;
      case Kind::Treatment:
        enabled = c.type;
        break;
      case Kind::Shown:
        enabled = true;
        break;
      // Amount, Text and Purchaser boxes follow c.amount, except ALT_DISPOSAL_AMT, which follows
      // c.altAmount.
      default:
        enabled = field == "ALT_DISPOSAL_AMT" ? c.altAmount : c.amount;
    }
    if (QComboBox* combo = b->combo()) {
      const QSignalBlocker block(combo);
      // A combo is matched by item data. With no match, the index is cleared, and only an editable
      // combo shows the text itself, so an unknown treatment shows blank.
      const int i = combo->findData(text);
      if (i >= 0) {
        combo->setCurrentIndex(i);
      } else {
        combo->setCurrentIndex(-1);
        if (combo->isEditable()) combo->setEditText(text);
      }
    } else {
      const QSignalBlocker block(b->line());
      b->line()->setText(text);
      b->line()->setCursorPosition(0);
    }
    b->widget->setEnabled(enabled);
  }
  // The purchaser's name beside the code.
  const QString code = shownText(*boxes_.at("PURCHASER"));
  QComboBox* purchaser = boxes_.at("PURCHASER")->combo();
  // The row index found in the combo is also the row in purchasers_, since the combo shows that
  // model. Column 1 of that row is the name.
  const int i = code.isEmpty() ? -1 : purchaser->findData(code);
  purchaserName_->setText(i >= 0 ? purchasers_->item(i, 1)->text() : QString());
}

void TFmDisposeAssets::refreshGrids() {
  std::vector<engine::DeprRow> rows;
  if (disposal_->asset()) {
    try {
      rows = disposal_->charges();
    } catch (const std::exception& e) {
      prompter_.message(e.what(), MessageKind::Error);
    }
  }
  // Once the period is accepted, the entry shows the disposed part's charges with the
  // treatment of the year; otherwise the record's own.
  const Disposal::State state = disposal_->state();
  // The disposed part's grid is shown only while entering, and once the amounts are open, that is,
  // after the period is accepted.
  const bool disposedPart = state == Disposal::State::Entering && disposal_->controls().amount;
  QTableWidget* shown = disposedPart ? disposedGrid_ : deprGrid_;
  QTableWidget* other = disposedPart ? deprGrid_ : disposedGrid_;
  // Only one grid is visible at a time. The hidden grid is emptied.
  other->setRowCount(0);
  other->setVisible(false);
  shown->setVisible(true);
  shown->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const int n = static_cast<int>(i);
    shown->setItem(n, 0, cells::fixed(qs(rows[i].PERIOD)));
    shown->setItem(n, 1, cells::amount(rows[i].AMOUNT));
  }
  if (disposedPart)
    gridCaption_->setText("Disposed part");
  else if (state == Disposal::State::Browsing)
    gridCaption_->setText(qs("Depreciation " + session_.year()));
  else
    gridCaption_->setText("Depreciation");
}

void TFmDisposeAssets::refreshButtons() {
  const Disposal::Controls c = disposal_->controls();
  buttons_["BtnNew"]->setEnabled(c.New);
  buttons_["BtnEdit"]->setEnabled(c.Edit);
  buttons_["BtnUndisposed"]->setEnabled(c.Undisposed);
  buttons_["BtnSave"]->setEnabled(c.Save);
  buttons_["BtnCancel"]->setEnabled(c.Cancel);
  // The list stays on the asset while a disposal of it is entered or edited.
  const bool browsing = disposal_->state() == Disposal::State::Browsing;
  pickView_->setEnabled(browsing);
  searchNo_->setEnabled(browsing);
  searchName_->setEnabled(browsing);
  // Navigation works only while browsing, and only with rows to move over.
  for (const char* name : {"NavFirst", "NavPrior", "NavNext", "NavLast"})
    buttons_[name]->setEnabled(browsing && pickModel_->rowCount() > 0);
}

// ---- Keying ---------------------------------------------------------------------------

TFmDisposeAssets::Box* TFmDisposeAssets::boxOf(QObject* widget) {
  // A linear search that also matches an editable combo's inner line edit, so events from either
  // widget find the box.
  for (auto& [field, b] : boxes_) {
    if (b->widget == widget) return b.get();
    if (QComboBox* combo = b->combo(); combo && combo->lineEdit() == widget) return b.get();
  }
  return nullptr;
}

// On a refusal, the screen is first redrawn from the service, so each box shows what was accepted.
// Then the message is shown, and the cursor returns to the box if that box is still enabled.
bool TFmDisposeAssets::attempt(const std::function<void()>& action, QWidget* focusOnRefusal) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    // The screen shows what the service holds, then says why.
    refresh();
    const std::string text = e.what();
    prompter_.message(text, kindOf(text));
    if (focusOnRefusal && focusOnRefusal->isEnabled()) focusBox(focusOnRefusal);
    return false;
  }
}

bool TFmDisposeAssets::commit(Box& b) {
  // Nothing is taken during a redraw, from a Shown or disabled box, or while browsing. Each of
  // these cases counts as success.
  if (refreshing_ || b.kind == Kind::Shown || !b.widget->isEnabled()) return true;
  const Disposal::State state = disposal_->state();
  if (state == Disposal::State::Browsing) return true;
  const QString typed = typedText(b);
  const QString shown = shownText(b);
  // The units and the period are taken on leaving their box even when they were not
  // changed: the entry goes on from them.
  const bool periodPending =
      b.kind == Kind::Period && state == Disposal::State::Entering && !disposal_->controls().amount;
  const bool unitsPending = b.kind == Kind::Units;
  if (!periodPending && !unitsPending) {
    // Amounts are compared as money, so text written differently that parses to the same amount is
    // not a change.
    if (b.kind == Kind::Amount) {
      const auto a = Money::parse(ss(typed));
      const auto s = Money::parse(ss(shown));
      if (a && s && *a == *s) return true;
    } else if (typed == shown) {
      return true;
    }
  }

  // While this is set, focus moving to a message box and back cannot start a second commit.
  refreshing_ = true;  // no box is taken again while this one is
  QWidget* focus = b.widget;
  bool ok = false;
  switch (b.kind) {
    case Kind::Units: {
      bool isNumber = false;
      const double q = typed.toDouble(&isNumber);
      ok = attempt(
          [&] {
            if (!isNumber) throw BusinessError(std::string(transactions::kInvalidUnit));
            disposal_->setUnits(q);
          },
          focus);
      break;
    }
    case Kind::Date: {
      const auto date = cells::parseDate(typed, session_.dateFormat());
      ok = attempt(
          [&] {
            if (!date)
              throw BusinessError("'" + ss(typed) + "' is not a date (" + session_.dateFormat() +
                                  ").");
            disposal_->setDate(*date);
          },
          focus);
      break;
    }
    case Kind::Period:
      ok = attempt([&] { disposal_->setPeriod(ss(typed)); }, focus);
      break;
    case Kind::Treatment:
      ok = attempt(
          [&] {
            disposal_->setTreatment(
                transactions::treatmentOf(ss(typed)).value_or(transactions::Treatment::Prorate));
          },
          focus);
      break;
    case Kind::Amount: {
      // An empty amount box is taken as 0.
      const auto amount = Money::parse(ss(typed.isEmpty() ? QString("0") : typed));
      ok = attempt(
          [&] {
            if (!amount) throw BusinessError("'" + ss(typed) + "' is not a valid amount.");
            if (b.field == "STD_DISPOSAL_AMT")
              disposal_->setAmount(*amount);
            else if (b.field == "ALT_DISPOSAL_AMT")
              disposal_->setAltAmount(*amount);
            else
              disposal_->setSalesProceed(*amount);
          },
          focus);
      break;
    }
    case Kind::Text:
      ok = attempt([&] { disposal_->setRemarks(ss(typed)); }, focus);
      break;
    case Kind::Purchaser:
      ok = attempt([&] { disposal_->setPurchaser(ss(typed)); }, focus);
      // A code added to the list is offered from now on.
      if (ok) fillPurchasers();
      break;
    case Kind::Shown:
      break;
  }
  // Cleared before the closing redraw, because a refused commit returns early without one; attempt
  // has already redrawn in that case.
  refreshing_ = false;
  if (!ok) return false;
  refresh();
  // The period accepted, the amounts follow.
  if (periodPending && disposal_->controls().amount)
    focusBox(boxes_.at("STD_DISPOSAL_AMT")->widget);
  return true;
}

void TFmDisposeAssets::focusBox(QWidget* widget) {
  // The cursor comes into a box as by the Tab key: what it holds is selected, so that
  // typing replaces it.
  widget->setFocus(Qt::TabFocusReason);
  if (auto* l = qobject_cast<QLineEdit*>(widget)) l->selectAll();
  if (auto* c = qobject_cast<QComboBox*>(widget); c && c->lineEdit()) c->lineEdit()->selectAll();
}

void TFmDisposeAssets::enterPressed() {
  // Enter takes the box and moves on to the next, as the Tab key does; a refused box
  // keeps the cursor, and an accepted period sends it to the amount.
  QWidget* before = focusWidget();
  // For example, an accepted box whose commit did not move the cursor goes on to the next box. A
  // refused box, or a period that sent the cursor to the amount, stays where commit left it.
  if (commitFocused() && focusWidget() == before) focusNextChild();
}

bool TFmDisposeAssets::commitFocused() {
  Box* b = boxOf(focusWidget());
  // A focus outside the panel has nothing to take and counts as success.
  return b ? commit(*b) : true;
}

// Disabled boxes are skipped. The first refusal stops the walk and returns false, so Save goes no
// further.
bool TFmDisposeAssets::commitTyped() {
  // In the order of the entry; a click on a command need not have taken the cursor out
  // of the box it was in.
  for (const char* field :
       {"QUANTITY", "DISPOSE_DATE", "DISPOSE_PERIOD", "DISPOSE_TYPE", "STD_DISPOSAL_AMT",
        "ALT_DISPOSAL_AMT", "SALES_PROCEED", "PURCHASER", "REMARKS"}) {
    Box& b = *boxes_.at(field);
    if (!b.widget->isEnabled()) continue;
    const QString typed = typedText(b);
    const QString shown = shownText(b);
    bool changed = typed != shown;
    if (b.kind == Kind::Amount) {
      const auto a = Money::parse(ss(typed));
      const auto was = Money::parse(ss(shown));
      changed = !(a && was && *a == *was);
    }
    if (changed && !commit(b)) return false;
  }
  return true;
}

bool TFmDisposeAssets::eventFilter(QObject* watched, QEvent* event) {
  // Enter in a box is the screen's, also in the boxes with a list, which would take it
  // for themselves.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter is eaten only in a panel box. Elsewhere it reaches keyPressEvent.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && boxOf(watched)) {
      enterPressed();
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut && !refreshing_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A message box or a drop-down list takes the cursor only for a moment; Cancel and
    // Close drop what is being keyed.
    QWidget* to = QApplication::focusWidget();
    const bool leaving = to == buttons_["BtnCancel"] || to == buttons_["BtnClose"];
    // For a combo, only the focus-out of the combo itself commits, not that of its line edit, so
    // one move out of the box takes it once.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !leaving)
      if (Box* b = boxOf(watched); b && (!b->combo() || watched == b->widget)) commit(*b);
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Commands -------------------------------------------------------------------------

void TFmDisposeAssets::BtnNewClick() {
  bool started = false;
  if (!attempt([&] { started = disposal_->startNew(); })) return;
  refresh();
  if (!started) return;
  // A partial disposal starts at the number of units; any other starts at the date. Focus moves
  // only when startNew reports a start.
  focusBox(box(disposal_->mode() == Disposal::Mode::Partial ? "QUANTITY" : "DISPOSE_DATE"));
}

void TFmDisposeAssets::BtnEditClick() {
  if (!attempt([&] { disposal_->edit(); })) return;
  refresh();
  // The cursor goes to the amount only when the service actually went into editing.
  if (disposal_->state() == Disposal::State::Editing) focusBox(box("STD_DISPOSAL_AMT"));
}

void TFmDisposeAssets::BtnSaveClick() {
  if (disposal_->state() == Disposal::State::Browsing) return;
  // Whatever is still in a box goes in first.
  if (!commitTyped()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = attempt([&] { disposal_->save(); });
  QApplication::restoreOverrideCursor();
  // afterStore runs also when the save failed but left the service browsing, so the list matches
  // what is stored.
  if (ok || disposal_->state() == Disposal::State::Browsing) afterStore();
}

void TFmDisposeAssets::BtnCancelClick() {
  if (disposal_->state() == Disposal::State::Browsing) return;
  // The screen is redrawn even after a refused cancel.
  attempt([&] { disposal_->cancel(); });
  refresh();
}

void TFmDisposeAssets::BtnUndisposedClick() {
  if (disposal_->state() != Disposal::State::Browsing) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool undone = false;
  attempt([&] { undone = disposal_->undispose(); });
  QApplication::restoreOverrideCursor();
  // The list is reloaded only when undispose reports it undid a disposal.
  if (undone) afterStore();
}

void TFmDisposeAssets::recalculateShown() {
  const auto& a = disposal_->asset();
  // F12 recalculates only while browsing an asset whose ASSET_FLAG is D.
  if (disposal_->state() != Disposal::State::Browsing || !a ||
      text::trim(a->str("ASSET_FLAG")) != "D")
    return;
  if (attempt([&] { disposal_->recalculate(); })) refresh();
}

// The list is read again and stays on the record the service is on.
void TFmDisposeAssets::afterStore() {
  // A reload error is reported, and the selection still follows the asset the service holds.
  pickModel_->reload();
  if (!pickModel_->error().empty()) prompter_.message(pickModel_->error(), MessageKind::Error);
  if (const auto& a = disposal_->asset()) {
    const reg::AssetKey key = reg::AssetKey::of(*a);
    const int r = pickModel_->rowOf(key);
    if (r >= 0) {
      const QSignalBlocker block(pickView_->selectionModel());
      pickView_->selectRow(r);
      pickView_->scrollTo(pickModel_->index(r, 0));
    }
  }
  refresh();
}

// ---- Keys and closing -----------------------------------------------------------------

void TFmDisposeAssets::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F12:
      recalculateShown();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      enterPressed();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// Esc during an entry asks before cancelling, and the screen stays open whatever the answer.
void TFmDisposeAssets::reject() {
  // Esc drops the entry or edit after asking; the screen closes from browsing only.
  if (disposal_->state() != Disposal::State::Browsing) {
    if (prompter_.confirm(transactions::kCancelQuestion, MessageKind::Confirmation))
      BtnCancelClick();
    return;
  }
  QDialog::reject();
}

void TFmDisposeAssets::closeEvent(QCloseEvent* event) {
  try {
    // The service may refuse to close by throwing. The event is then ignored and the screen stays
    // open.
    disposal_->close();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Information);
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFmDisposeAssets::done(int result) {
  // The control centre counts its selection again: disposals change it.
  try {
    // A recount failure is reported, and the screen still closes.
    session_.recount();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  QDialog::done(result);
}

// Runs the screen modally on the stack. It is destroyed when exec returns.
void openDisposeAssets(app::Session& session, Prompter& prompter, QWidget* parent) {
  TFmDisposeAssets screen(session, prompter, parent);
  screen.exec();
}

}  // namespace asset8::gui
