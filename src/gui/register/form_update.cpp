/*
 * Runs the asset register screen: a pick list of assets, seven tabs of fields and a row of
 * commands. bind builds a Binding for each field control. refreshFields shows every binding
 * through textOf and decides whether it can be keyed; commit sends a keyed value to the register.
 * The screen is in one of three states: browsing shown_, editing an asset in edit_ (which holds
 * the record's lock), or keying one movement or maintenance row in historyRow_. The Btn* slots
 * move between these states and redraw through refresh or showAsset. refreshing_ is raised while
 * widgets are filled, so their change signals do not write back.
 */
#include "gui/register/form_update.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "app/installation.h"
#include "core/date_text.h"
#include "core/error.h"
#include "core/text.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/register/asset_pick_model.h"
#include "gui/register/form3.h"
#include "periods/calendar.h"
#include "register/allowance.h"
#include "register/texts.h"
#include "security/audit.h"
#include "setup/captions.h"
#include "setup/common.h"

namespace asset8::gui {

namespace {

// Decides the control bind builds for a field and whether it is keyed. kChoice makes a fixed list
// from choices(), kCode makes an editable list filled by fillCodes, and every other kind makes a
// line edit.
enum Kind {
  kText,
  kAmount,
  kDate,
  kNumber,
  kRate,
  kChoice,
  kCode,
  kFigure,    // worked out for the shown asset, never keyed
  kReadOnly,  // a stored field shown, not keyed here
};

using Choices = std::vector<std::pair<const char*, const char*>>;  // code, caption

// Gives the stored code and the caption of each kChoice field. bind looks fields up with at(), so
// a kChoice field missing here throws while the screen is built.
const std::map<std::string, Choices>& choices() {
  static const std::map<std::string, Choices> c{
      {"STD_METHOD",
       {{"SLY", "Straight Line By Year"},
        {"SLP", "Straight Line By Percent"},
        {"SLM", "Straight Line By Month"},
        {"SLN", "Straight Line By NetBook"},
        {"NC", "Non-Capitalization"}}},
      {"STD_ISPRORATE_FULL", {{"F", "Full (yearly)"}, {"P", "Prorated (monthly)"}}},
      {"CA_LIFERATE", {{"R", "Percent"}, {"L", "Year"}}},
      {"CA_METHOD", {{"F", "Full Amount"}, {"L", "Less Initial Amount"}}},
  };
  return c;
}

// The captions of the tabs' fields as the program was built; MOD_FLD may replace them.
const std::map<std::string, const char*>& defaultLabels() {
  // Built once on first use. applyCaptions may replace these texts with the captions held for each
  // tab's screen.
  static const std::map<std::string, const char*> l{
      {"GROUP_CODE", "Group Code"},
      {"ASSET_NO", "Asset Code"},
      {"ASSET_NAME", "Description"},
      {"CATEGORY", "Category"},
      {"DEPT", "Department"},
      {"LOCATION", "Location"},
      {"COST_CTR", "Cost Centre"},
      {"SUB_GROUP", "Sub Group"},
      {"GL_ACCT", "GL A/C #"},
      {"PURCHASE_COST", "Purchase Cost"},
      {"INSTALL_COST", "Install Cost"},
      {"TOTAL_COST", "Total Cost"},
      {"SLN_RESIDUAL", "Original Cost"},
      {"PURCHASE_DATE", "Purchase Date"},
      {"QUANTITY", "Quantity"},
      {"PAY_VOUCHER", "Pay voucher #"},
      {"START_DEPR", "Start Depr. Period"},
      {"STD_METHOD", "Depr Method"},
      {"DEP_FACTOR", "Year"},
      {"STD_ISPRORATE_FULL", "By"},
      {"RESIDUAL", "Residual"},
      {"ACC_DEPR", "Acc Depr"},
      {"FIRST_PERIOD_DEP_AMT", "1st Period"},
      {"_CURRDEP", "Current Dep."},
      {"_YTDDEP", "YTD Depr"},
      {"_ACCYTDDEP", "Acc.Till Ytd Depr"},
      {"_NETTBV", "Nett BV"},
      {"_YEARLYDEP", "Yearly Depr"},
      {"REMAINING_LIFE", "Remaining Life Span"},
      {"COUNTRY", "Country"},
      {"SUPPLIER", "Supplier Name"},
      {"SUPP_COUNTRY", "Supplier Country"},
      {"PO_NO", "P/O No"},
      {"PO_DATE", "P/O Date"},
      {"INVOICE_NO", "Invoice No"},
      {"INVOICE_DATE", "Invoice Date"},
      {"SERIAL_NO", "Serial No"},
      {"REFERENCE", "Reference "},
      {"DESC1", "Description 1"},
      {"DESC2", "Description 2"},
      {"DESC3", "Description 3"},
      {"DESC4", "Description 4"},
      {"DESC5", "Description 5"},
      {"DESC6", "Description 6"},
      {"DESC7", "Description 7"},
      {"EXCHANGE_RATE", "Exchange Rate"},
      {"STD_CURR", "Currency Name"},
      {"STD_SUM_INSURED", "Sum Insured"},
      {"ALT_CURR", "Currency Name"},
      {"ALT_PURCHASE_AMT", "Purchase Amount"},
      {"ALT_INSTALL_COST", "Install Cost"},
      {"ALT_SUM_INSURED", "Sum Insured"},
      {"ALT_REVALUE", "Revalue (+-)"},
      {"ALT_RESIDUAL", "Residual"},
      {"ALT_ACCDEP", "Acc Dep"},
      {"ALT_1STPERIOD", "1st Per"},
      {"ALT_CURRPERIOD", "Curr Per"},
      {"ALT_YTDDEPR", "YTD Dep"},
      {"ALT_NETTBOOK", "Nett BV"},
      {"STD_REVALUE_DATE", "Revalue Date"},
      {"START_REV_DEP", "Start Rev.Prd."},
      {"STD_REVALUE", "Revalue Amt."},
      {"CA_LIFERATE", "Method (Percent/Year)"},
      {"CA_METHOD", "Computation Capital-Method"},
      {"CA_INITIAL_PERCENT", "Initial Capital Allowance"},
      {"CA_MAX_AMT", "Maximum Capital Amount"},
      {"CA_FACTOR", "Year"},
      {"CA_STARTALLW", "Start Period(Capital Allowance)"},
      {"CA_ACC_ALLOWANCE", "Accumulated Allowance"},
      {"CA_INITIAL_AMT", "Initial Allowance"},
      {"CA_ANNUAL_ALW", "Annual Allowance"},
      {"CA_TAX_WDV", "Tax Written Down Value (W.D.V.)"},
      {"DATE_TRANSFER", "Date of Transfer"},
      {"LOC_CODE", "Location Code"},
      {"COUNTRY_CODE", "Country Code"},
      {"DEPT_CODE", "Department"},
      {"COST_CENTRE_CODE", "Cost Centre"},
      {"REMARK1", "Remark"},
      {"REMARK2", ""},
      {"DATE_MAINTAIN", "Date of Maintenance"},
      {"PROBLEM", "Problems"},
      {"REPAIR_COST", "Repair Cost"},
      {"DOWNTIME_COST", "Downtime Cost"},
      {"DOWNTIME_DATE", "Downtime Date"},
      {"DOWNTIME", "Downtime"},
      {"HOURS", "Hours"},
      {"NEXT_MAINTAINED", "Date of Next Maintain"},
      {"REMARK", "Remark"},
  };
  return l;
}

// The MOD_FLD screen of each tab.
const char* captionForm(reg::Tab tab) {
  // The code returned is used both to look up a tab's captions and to name a field's second
  // control. Tab::None gives an empty string.
  switch (tab) {
    case reg::Tab::QuickEntry:
      return "1QENTRY";
    case reg::Tab::AssetDetails:
      return "2ADET";
    case reg::Tab::CurrencyConvert:
      return "3CCONV";
    case reg::Tab::AssetRevaluation:
      return "4AREV";
    case reg::Tab::CapitalAllowance:
      return "5CALLW";
    case reg::Tab::AssetMovement:
      return "6AMOVE";
    case reg::Tab::AssetMaintain:
      return "7AMAIN";
    case reg::Tab::None:
      break;
  }
  return "";
}

// The order of the tabs on the screen. applyCaptions and prepare walk the tabs in this order too.
constexpr reg::Tab kTabs[] = {reg::Tab::QuickEntry,       reg::Tab::AssetDetails,
                              reg::Tab::CurrencyConvert,  reg::Tab::AssetRevaluation,
                              reg::Tab::CapitalAllowance, reg::Tab::AssetMovement,
                              reg::Tab::AssetMaintain};

// Shows an amount with two decimals.
QString money(Money m) {
  return qs(m.toString(2));
}

// Formats with a fixed number of decimals, then trims trailing zeros and a bare point. With 4
// decimals, 2.5 gives "2.5000" and then "2.5", and 3 gives "3.0000" and then "3". The check for a
// point keeps a value with no decimals, such as "100", from losing its zeros.
QString number(double v, int decimals) {
  QString s = QString::number(v, 'f', decimals);
  if (s.contains('.')) {
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  return s;
}

// Cells start out not editable. refreshGrids adds the flag back only on the charge cells that may
// be keyed.
QTableWidgetItem* cell(const QString& text, bool right = false) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Sets up a read-only-looking grid that selects one whole row at a time and hides row numbers.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headings) {
  auto* g = new QTableWidget(0, static_cast<int>(headings.size()), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(headings);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(22);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

}  // namespace

// Ties one control to one field. A field shown on several tabs has one Binding for each tab, and
// each reads the same record.
struct TFmUpdate::Binding {
  reg::Tab tab = reg::Tab::None;
  std::string field;
  int kind = kText;
  // Chooses the record the field is read from and written to: the asset, the movement row or the
  // maintenance row.
  RowKind row = RowKind::Asset;
  // Owned by the dialog through Qt parenting, not by the Binding.
  QWidget* widget = nullptr;
  QLabel* label = nullptr;
  // Keyed on this screen (false: shown only).
  bool keyed = true;
};

// All widgets are built here, but no asset is read until prepare or openOn runs.
TFmUpdate::TFmUpdate(app::Session& session, Prompter& prompter,
                     const std::filesystem::path& installationFolder, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      register_(session, prompter),
      photos_(installationFolder),
      tabs_(new QTabWidget(this)),
      searchNo_(new QLineEdit(this)),
      searchName_(new QLineEdit(this)),
      pickView_(new QTableView(this)),
      pickModel_(new AssetPickModel(session, this)),
      recalc_(new QCheckBox("Recalculate Accm.Depr ?", this)) {
  setObjectName("TFmUpdate");
  build();
}

TFmUpdate::~TFmUpdate() = default;

// ---- Building the screen ------------------------------------------------------------

QWidget* TFmUpdate::bind(reg::Tab tab, const char* field, int kind, const char* codes) {
  // Works out which record the field belongs to. On the movement tab, a field with "_CODE" in its
  // name belongs to the movement row, and so do DATE_TRANSFER, REMARK1 and REMARK2 on any tab.
  // Every field on the maintenance tab belongs to the maintenance row. For example, LOC_CODE on
  // the movement tab reads the movement row, while LOCATION there is a read-only asset field.
  auto b = std::make_unique<Binding>();
  b->tab = tab;
  b->field = field;
  b->kind = kind;
  if (tab == reg::Tab::AssetMovement && std::string_view(field).find("_CODE") != std::string::npos)
    b->row = RowKind::Movement;
  for (const char* f : {"DATE_TRANSFER", "REMARK1", "REMARK2"})
    if (b->field == f) b->row = RowKind::Movement;
  if (tab == reg::Tab::AssetMaintain) b->row = RowKind::Maintenance;
  // kFigure and kReadOnly fields are never keyed. An asset field is keyed only when reg::tabsOf
  // returns tabs for it; movement and maintenance fields need only the right kind.
  b->keyed = kind != kFigure && kind != kReadOnly &&
             (b->row != RowKind::Asset || !reg::tabsOf(field).empty());

  QWidget* w = nullptr;
  if (kind == kChoice || kind == kCode) {
    auto* box = new QComboBox(this);
    if (kind == kChoice) {
      for (const auto& [code, caption] : choices().at(field)) box->addItem(caption, QString(code));
    } else {
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::NoInsert);
      fillCodes(box, codes);
    }
    // The Binding lives on the heap behind a unique_ptr, so this raw pointer stays valid after the
    // pointer is moved into bindings_.
    connect(box, &QComboBox::activated, this, [this, raw = b.get()] { commit(*raw); });
    // An editable code list also commits when typed text is left, not only when an item is picked
    // from the list.
    if (box->lineEdit())
      connect(box->lineEdit(), &QLineEdit::editingFinished, this,
              [this, raw = b.get()] { commit(*raw); });
    w = box;
  } else {
    auto* line = new QLineEdit(this);
    // Amounts and numbers stand right-aligned, those shown only as well.
    bool numeric = kind == kAmount || kind == kFigure || kind == kNumber || kind == kRate;
    // A read-only field takes its alignment from its type in the ASSET table. A field missing
    // there stays left-aligned.
    if (kind == kReadOnly) {
      const db::FieldDef* def = session_.store().table("ASSET")->field(field);
      numeric = def && (def->type == db::FieldType::Money || def->type == db::FieldType::Double);
    }
    if (numeric) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (kind == kDate) line->setPlaceholderText(qs(session_.dateFormat()));
    connect(line, &QLineEdit::editingFinished, this, [this, raw = b.get()] { commit(*raw); });
    // Every line edit is filtered, but eventFilter acts only on focus entering ACC_DEPR.
    line->installEventFilter(this);
    w = line;
  }
  // The first control of a field carries its name; a field shown again on another tab
  // is named after both.
  bool first = true;
  // The first control of a field is named after the field alone. A later one adds the tab's
  // caption code; for example, PURCHASE_COST on the currency tab becomes PURCHASE_COST_3CCONV.
  for (const auto& other : bindings_)
    if (other->field == b->field) first = false;
  w->setObjectName(first ? qs(field) : qs(std::string(field) + "_" + captionForm(tab)));
  auto it = defaultLabels().find(field);
  // A field with no default caption shows its own name until applyCaptions finds a caption for it.
  b->label = new QLabel(it != defaultLabels().end() ? it->second : field, this);
  b->label->setBuddy(w);
  b->widget = w;
  bindings_.push_back(std::move(b));
  return w;
}

// Fills a code list with a blank first item, so a code can be cleared. GRPCODE and GLCODE read
// their own tables; any other category reads the CODE rows of that CATEGORY. Each item shows the
// code and its description and carries the code as its data, which typed and showBinding both work
// from.
void TFmUpdate::fillCodes(QComboBox* box, const char* codes) {
  box->clear();
  box->addItem("", QString());
  const std::string category(codes);
  auto add = [&](const std::string& code, const std::string& desc) {
    box->addItem(qs(code + "  " + desc), qs(code));
  };
  if (category == "GRPCODE") {
    session_.store().each(db::Read("GRPCODE", {}, {"GROUP_CODE"}), [&](const db::Record& r) {
      add(r.str("GROUP_CODE"), r.str("GROUP_DESC"));
      return true;
    });
  } else if (category == "GLCODE") {
    session_.store().each(db::Read("GLCODE", {}, {"GLCODE"}), [&](const db::Record& r) {
      add(r.str("GLCODE"), r.str("DESC"));
      return true;
    });
  } else {
    session_.store().each(db::Read("CODE", {db::eq("CATEGORY", category)}, {"CODE"}),
                          [&](const db::Record& r) {
                            add(r.str("CODE"), r.str("DESC"));
                            return true;
                          });
  }
}

// Builds one tab page and records it in pages_. The form helper binds each field and adds a row
// with its label; bindings_.back() is always the binding just made.
QWidget* TFmUpdate::makeTab(reg::Tab tab) {
  auto* page = new QWidget(this);
  page->setObjectName(qs(std::string(captionForm(tab))));
  auto form = [&](QWidget* parent,
                  std::initializer_list<std::tuple<const char*, int, const char*>> fields) {
    auto* f = new QFormLayout;
    f->setLabelAlignment(Qt::AlignRight);
    for (const auto& [field, kind, codes] : fields) {
      QWidget* w = bind(tab, field, kind, codes);
      f->addRow(bindings_.back()->label, w);
    }
    (void)parent;
    return f;
  };
  switch (tab) {
    case reg::Tab::QuickEntry: {
      auto* left = form(page, {{"GROUP_CODE", kCode, "GRPCODE"},
                               {"ASSET_NO", kText, nullptr},
                               {"ASSET_NAME", kText, nullptr},
                               {"CATEGORY", kCode, "CAT"},
                               {"DEPT", kCode, "DEP"},
                               {"LOCATION", kCode, "LOC"},
                               {"COST_CTR", kCode, "COS"},
                               {"SUB_GROUP", kCode, "SGP"},
                               {"GL_ACCT", kCode, "GLCODE"},
                               {"PURCHASE_COST", kAmount, nullptr},
                               {"INSTALL_COST", kAmount, nullptr},
                               {"TOTAL_COST", kReadOnly, nullptr},
                               {"SLN_RESIDUAL", kReadOnly, nullptr},
                               {"PURCHASE_DATE", kDate, nullptr},
                               {"QUANTITY", kNumber, nullptr},
                               {"PAY_VOUCHER", kText, nullptr}});
      auto* right = new QFormLayout;
      right->setLabelAlignment(Qt::AlignRight);
      auto* start = new QHBoxLayout;
      // START_DEPR itself is read-only. It is changed by picking a period in startPicker_ beside
      // it, which refreshFields enables only while an asset is edited.
      start->addWidget(bind(tab, "START_DEPR", kReadOnly));
      startPicker_ = new QComboBox(this);
      startPicker_->setObjectName("START_DEPR_PICK");
      start->addWidget(startPicker_);
      right->addRow(bindings_.back()->label, start);
      connect(startPicker_, &QComboBox::activated, this, [this](int i) {
        // Index 0 is the blank item, so picking it changes nothing.
        if (!edit_ || i <= 0) return;
        attempt(
            [&] { register_.set(*edit_, "START_DEPR", ss(startPicker_->itemData(i).toString())); });
        refreshFields();
      });
      for (const auto& [field, kind] :
           std::initializer_list<std::pair<const char*, int>>{{"STD_METHOD", kChoice},
                                                              {"DEP_FACTOR", kNumber},
                                                              {"STD_ISPRORATE_FULL", kChoice},
                                                              {"RESIDUAL", kAmount},
                                                              {"ACC_DEPR", kFigure},
                                                              {"FIRST_PERIOD_DEP_AMT", kAmount},
                                                              {"_CURRDEP", kFigure},
                                                              {"_YTDDEP", kFigure},
                                                              {"_ACCYTDDEP", kFigure},
                                                              {"_NETTBV", kFigure},
                                                              {"_YEARLYDEP", kFigure},
                                                              {"REMAINING_LIFE", kFigure}}) {
        QWidget* w = bind(tab, field, kind);
        right->addRow(bindings_.back()->label, w);
        // Remembered so refreshFields can change this caption to match the depreciation method.
        if (std::string_view(field) == "DEP_FACTOR") factorLabel_ = bindings_.back()->label;
      }
      // "Acc Depr" is entered to adjust the opening accumulated depreciation.
      editor("ACC_DEPR")->setFocusPolicy(Qt::StrongFocus);
      auto* deprButton = new QPushButton("Depreciation", this);
      deprButton->setObjectName("BtnDepreciation");
      buttons_["BtnDepreciation"] = deprButton;
      connect(deprButton, &QPushButton::clicked, this,
              [this] { openDialog(kDepreciationAdjustment); });
      // Shows the year's charges by period. A keyed amount is passed to chargeEdited.
      deprGrid_ = grid(page, "GridDepr", {"Prd", "Month", "Amount"});
      connect(deprGrid_, &QTableWidget::cellChanged, this, &TFmUpdate::chargeEdited);
      auto* gridBox = new QVBoxLayout;
      gridBox->addWidget(deprButton);
      gridBox->addWidget(deprGrid_);
      auto* h = new QHBoxLayout(page);
      h->addLayout(left, 3);
      h->addLayout(right, 3);
      h->addLayout(gridBox, 2);
      break;
    }
    case reg::Tab::AssetDetails: {
      auto* left = form(page, {{"COUNTRY", kCode, "NAT"},
                               {"SUPPLIER", kCode, "SUP"},
                               {"SUPP_COUNTRY", kCode, "NAT"},
                               {"PO_NO", kText, nullptr},
                               {"PO_DATE", kDate, nullptr},
                               {"INVOICE_NO", kText, nullptr},
                               {"INVOICE_DATE", kDate, nullptr},
                               {"SERIAL_NO", kText, nullptr},
                               {"REFERENCE", kText, nullptr}});
      auto* mid = form(page, {{"DESC1", kText, nullptr},
                              {"DESC2", kText, nullptr},
                              {"DESC3", kText, nullptr},
                              {"DESC4", kText, nullptr},
                              {"DESC5", kText, nullptr},
                              {"DESC6", kText, nullptr},
                              {"DESC7", kText, nullptr}});
      photo_ = new QLabel(this);
      photo_->setObjectName("ImagePhoto");
      photo_->setFixedSize(240, 180);
      photo_->setFrameShape(QFrame::Box);
      photo_->setAlignment(Qt::AlignCenter);
      photo_->setToolTip("Double-click to remove the photo");
      photo_->installEventFilter(this);
      auto* insert = new QPushButton("Insert Photo", this);
      insert->setObjectName("BtnInsertPhoto");
      buttons_["BtnInsertPhoto"] = insert;
      connect(insert, &QPushButton::clicked, this, &TFmUpdate::BtnInsertPhotoClick);
      auto* pic = new QVBoxLayout;
      pic->addWidget(photo_);
      pic->addWidget(insert);
      pic->addStretch();
      auto* h = new QHBoxLayout(page);
      h->addLayout(left);
      h->addLayout(mid);
      h->addLayout(pic);
      break;
    }
    case reg::Tab::CurrencyConvert: {
      auto* top = new QHBoxLayout;
      auto* rate = form(page, {{"EXCHANGE_RATE", kRate, nullptr}});
      top->addLayout(rate);
      auto* fetch = new QPushButton(" <- Get Current Exg.Rate", this);
      fetch->setObjectName("BtnGetRate");
      fetch->setToolTip(
          "Press here will extract the currency table and find out the \r\nCurrent Conversion "
          "Rate in the current login Period .");
      buttons_["BtnGetRate"] = fetch;
      connect(fetch, &QPushButton::clicked, this, &TFmUpdate::BtnGetRateClick);
      top->addWidget(fetch);
      top->addStretch();
      auto* std = new QGroupBox("Standard Currency", this);
      // PURCHASE_COST and INSTALL_COST appear here a second time, read-only. They are keyed only
      // on the quick entry tab.
      std->setLayout(form(std, {{"STD_CURR", kCode, "CUR"},
                                {"PURCHASE_COST", kReadOnly, nullptr},
                                {"INSTALL_COST", kReadOnly, nullptr},
                                {"STD_SUM_INSURED", kAmount, nullptr}}));
      auto* alt = new QGroupBox("Alternate Currency", this);
      alt->setLayout(form(alt, {{"ALT_CURR", kCode, "CUR"},
                                {"ALT_PURCHASE_AMT", kReadOnly, nullptr},
                                {"ALT_INSTALL_COST", kReadOnly, nullptr},
                                {"ALT_SUM_INSURED", kReadOnly, nullptr},
                                {"ALT_REVALUE", kReadOnly, nullptr},
                                {"ALT_RESIDUAL", kReadOnly, nullptr},
                                {"ALT_ACCDEP", kReadOnly, nullptr},
                                {"ALT_1STPERIOD", kReadOnly, nullptr},
                                {"ALT_CURRPERIOD", kReadOnly, nullptr},
                                {"ALT_YTDDEPR", kReadOnly, nullptr},
                                {"ALT_NETTBOOK", kReadOnly, nullptr}}));
      auto* books = new QHBoxLayout;
      books->addWidget(std, 1, Qt::AlignTop);
      books->addWidget(alt, 1);
      auto* v = new QVBoxLayout(page);
      v->addLayout(top);
      v->addLayout(books);
      break;
    }
    case reg::Tab::AssetRevaluation: {
      auto* left = form(page, {{"START_DEPR", kReadOnly, nullptr},
                               {"RESIDUAL", kAmount, nullptr},
                               {"FIRST_PERIOD_DEP_AMT", kAmount, nullptr},
                               {"_CURRDEP", kFigure, nullptr},
                               {"_ACCYTDDEP", kFigure, nullptr},
                               {"_NETTBV", kFigure, nullptr},
                               {"STD_REVALUE_DATE", kDate, nullptr},
                               {"START_REV_DEP", kText, nullptr},
                               {"STD_REVALUE", kAmount, nullptr}});
      // Shows the same charges as the depreciation grid, with the full period. Both grids feed
      // chargeEdited, which accepts the last column only.
      revGrid_ = grid(page, "GridRevDepr", {"Period", "Amount"});
      connect(revGrid_, &QTableWidget::cellChanged, this, &TFmUpdate::chargeEdited);
      auto* trans = new QPushButton("Revaluation Transactions", this);
      trans->setObjectName("BtnRevTrans");
      buttons_["BtnRevTrans"] = trans;
      connect(trans, &QPushButton::clicked, this, [this] { openDialog(kRevaluationTransactions); });
      auto* right = new QVBoxLayout;
      right->addWidget(revGrid_);
      right->addWidget(trans);
      auto* h = new QHBoxLayout(page);
      h->addLayout(left, 1);
      h->addLayout(right, 1);
      break;
    }
    case reg::Tab::CapitalAllowance: {
      auto* left = form(page, {{"CA_LIFERATE", kChoice, nullptr},
                               {"CA_METHOD", kChoice, nullptr},
                               {"CA_INITIAL_PERCENT", kAmount, nullptr},
                               {"CA_MAX_AMT", kAmount, nullptr},
                               {"CA_FACTOR", kNumber, nullptr},
                               {"CA_STARTALLW", kText, nullptr}});
      // Remembered so refreshFields can show "%" or "Year" to match CA_LIFERATE.
      for (const auto& b : bindings_)
        if (b->field == "CA_FACTOR") allowanceFactorLabel_ = b->label;
      auto* figures = new QGroupBox("Capital Allowance", this);
      figures->setLayout(form(figures, {{"CA_ACC_ALLOWANCE", kFigure, nullptr},
                                        {"CA_INITIAL_AMT", kFigure, nullptr},
                                        {"CA_ANNUAL_ALW", kFigure, nullptr},
                                        {"CA_TAX_WDV", kFigure, nullptr}}));
      auto* open = new QPushButton("Capital Allowance ...", this);
      open->setObjectName("BtnCapAllowance");
      buttons_["BtnCapAllowance"] = open;
      connect(open, &QPushButton::clicked, this, [this] { openDialog(kCapitalAllowance); });
      auto* right = new QVBoxLayout;
      right->addWidget(figures);
      right->addWidget(open);
      right->addStretch();
      auto* h = new QHBoxLayout(page);
      h->addLayout(left, 1);
      h->addLayout(right, 1);
      break;
    }
    case reg::Tab::AssetMovement: {
      auto* current = new QGroupBox("Current", this);
      current->setLayout(form(current, {{"LOCATION", kReadOnly, nullptr},
                                        {"COUNTRY", kReadOnly, nullptr},
                                        {"DEPT", kReadOnly, nullptr},
                                        {"COST_CTR", kReadOnly, nullptr}}));
      moveGrid_ =
          grid(page, "GridMovement",
               {"Date", "From", "Location", "Country", "Department", "Cost Centre", "Remark"});
      // A new row picked in the grid redraws the movement fields. While a row is being keyed, they
      // keep showing historyRow_ instead.
      connect(moveGrid_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!historyRow_) refreshFields();
      });
      auto* row = form(page, {{"DATE_TRANSFER", kDate, nullptr},
                              {"LOC_CODE", kCode, "LOC"},
                              {"COUNTRY_CODE", kCode, "NAT"},
                              {"DEPT_CODE", kCode, "DEP"},
                              {"COST_CENTRE_CODE", kCode, "COS"},
                              {"REMARK1", kText, nullptr},
                              {"REMARK2", kText, nullptr}});
      auto* top = new QHBoxLayout;
      top->addWidget(current, 0, Qt::AlignTop);
      top->addLayout(row, 1);
      auto* v = new QVBoxLayout(page);
      v->addLayout(top);
      v->addWidget(moveGrid_);
      break;
    }
    case reg::Tab::AssetMaintain: {
      maintGrid_ = grid(page, "GridMaintain",
                        {"DATE_MAINTAIN", "PROBLEM", "REPAIR_COST", "DOWNTIME_COST",
                         "DOWNTIME_DATE", "DOWNTIME", "NEXT_MAINTAINED", "REMARK"});
      connect(maintGrid_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!historyRow_) refreshFields();
      });
      auto* left = form(page, {{"DATE_MAINTAIN", kDate, nullptr},
                               {"PROBLEM", kText, nullptr},
                               {"REPAIR_COST", kAmount, nullptr},
                               {"DOWNTIME_COST", kAmount, nullptr},
                               {"DOWNTIME_DATE", kDate, nullptr}});
      auto* right = form(page, {{"DOWNTIME", kAmount, nullptr},
                                {"HOURS", kNumber, nullptr},
                                {"NEXT_MAINTAINED", kDate, nullptr},
                                {"REMARK", kText, nullptr}});
      auto* top = new QHBoxLayout;
      top->addLayout(left);
      top->addLayout(right);
      auto* v = new QVBoxLayout(page);
      v->addLayout(top);
      v->addWidget(maintGrid_);
      break;
    }
    case reg::Tab::None:
      break;
  }
  // pages_ links each tab to its page; activeTab and every switch between tabs go through it.
  pages_[tab] = page;
  return page;
}

void TFmUpdate::build() {
  // The pick lists: the code list searched by number, the description list by name.
  searchNo_->setObjectName("LookupAssetNo");
  searchNo_->setPlaceholderText("Asset Code");
  searchName_->setObjectName("LookupAssetName");
  searchName_->setPlaceholderText("Description");
  connect(searchNo_, &QLineEdit::textEdited, this,
          [this](const QString& t) { searchChanged(reg::PickOrder::Number, t); });
  connect(searchName_, &QLineEdit::textEdited, this,
          [this](const QString& t) { searchChanged(reg::PickOrder::Name, t); });
  // The pick list follows the keyed search. Moving its current row shows that asset through
  // pickChosen.
  setUpPickView(pickView_, pickModel_, {80, 170, 80, 40});
  connect(pickView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) { pickChosen(index); });
  auto* pick = new QVBoxLayout;
  pick->addWidget(searchNo_);
  pick->addWidget(searchName_);
  pick->addWidget(pickView_);

  tabs_->setObjectName("PageControl1");
  // Every tab is added here; prepare later hides those the entry point does not use.
  for (reg::Tab tab : kTabs) tabs_->addTab(makeTab(tab), qs(reg::tabCaption(tab)));
  // Skipped while refreshing_ is set, which prepare uses for its own switch. While a history row
  // is keyed, any switch away is undone, and refreshing_ stops the undo from running this handler
  // again.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    if (refreshing_) return;
    // A movement or maintenance row being keyed keeps the screen on its tab.
    if (historyRow_) {
      const reg::Tab own =
          historyKind_ == RowKind::Movement ? reg::Tab::AssetMovement : reg::Tab::AssetMaintain;
      if (activeTab() != own) {
        refreshing_ = true;
        tabs_->setCurrentWidget(pages_[own]);
        refreshing_ = false;
        return;
      }
    }
    setWindowTitle("Now working on tab:  " + tabs_->tabText(tabs_->currentIndex()));
    applyTabRights();
    updateButtons();
  });

  // The commands at the foot of the screen.
  auto* foot = new QHBoxLayout;
  // Each button is filed in buttons_, so button() and updateButtons find it by name. A null slot
  // leaves the wiring to the caller.
  auto add = [&](const char* name, const char* caption, void (TFmUpdate::*slot)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons_[name] = b;
    foot->addWidget(b);
    if (slot) connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  add("BtnNew", "&New", &TFmUpdate::BtnNewClick);
  add("BtnEdit", "&Edit", &TFmUpdate::BtnEditClick);
  add("BtnSave", "&Save", &TFmUpdate::BtnSaveClick);
  add("BtnRemove", "&Remove", &TFmUpdate::BtnRemoveClick);
  add("BtnCancel", "Cancel", &TFmUpdate::BtnCancelClick);
  add("BtnChange", "Change", nullptr);
  connect(buttons_["BtnChange"], &QPushButton::clicked, this, &TFmUpdate::BtnChangeClick);
  add("BtnCopy", "Copy", &TFmUpdate::BtnCopyClick)->setToolTip("Copy Fields");
  add("BtnShortcut", "Shortcut", &TFmUpdate::BtnShortcutClick)
      ->setToolTip("Short cut to other option");
  add("BtnCostCentre", "Cost Centre", nullptr);
  connect(buttons_["BtnCostCentre"], &QPushButton::clicked, this,
          [this] { openDialog(kCostAllocate); });
  foot->addStretch();
  recalc_->setObjectName("CheckRecalculate");
  // Only a change made by the user, while editing and not locked, reaches edit_->recalculate.
  // refreshFields sets the box with its signals blocked.
  connect(recalc_, &QCheckBox::toggled, this, [this](bool on) {
    if (edit_ && !refreshing_ && !edit_->recalculateLocked) edit_->recalculate = on;
  });
  recalc_->setToolTip(qs(reg::texts::kRecalculateHint));
  foot->addWidget(recalc_);
  hint_ = new QLabel("<F12 to recalculate>", this);
  hint_->setObjectName("LabelF12");
  foot->addWidget(hint_);
  add("BtnClose", "Close", nullptr);
  connect(buttons_["BtnClose"], &QPushButton::clicked, this, &QDialog::close);
  // With no button auto-default, Enter reaches keyPressEvent and moves focus instead of pressing a
  // button.
  for (auto& [name, b] : buttons_) b->setAutoDefault(false);

  auto* body = new QHBoxLayout;
  body->addLayout(pick, 2);
  body->addWidget(tabs_, 5);
  auto* main = new QVBoxLayout(this);
  main->addLayout(body);
  main->addLayout(foot);
  resize(1400, 660);

  // The periods of the working year for "Start Depr. Period".
  startPicker_->addItem("", QString());
  // Lists the working year's periods from PGRP_TRX. Each item's data is the session year followed
  // by the last two characters of PERIOD; its caption adds the year of END_DATE and the same two
  // characters.
  session_.store().each(db::Read("PGRP_TRX", {db::eq("YEAR", session_.year())}, {"PERIOD"}),
                        [&](const db::Record& r) {
                          const std::string p = r.str("PERIOD");
                          const Date end = r.date("END_DATE");
                          const std::string period = session_.year() + p.substr(p.size() - 2);
                          startPicker_->addItem(qs(period + "  " + std::to_string(end.year()) +
                                                   "/" + p.substr(p.size() - 2)),
                                                qs(period));
                          return true;
                        });
}

// Reads each tab's screen captions and relabels only that tab's bindings. A field with no caption
// there keeps its current label. prepare calls this every time the screen opens.
void TFmUpdate::applyCaptions() {
  for (reg::Tab tab : kTabs) {
    const auto captions = setup::screenCaptions(session_.store(), captionForm(tab));
    for (auto& b : bindings_)
      if (b->tab == tab)
        if (auto it = captions.find(b->field); it != captions.end())
          b->label->setText(qs(it->second));
  }
}

// Commands work only when their dialog is registered, so the buttons are updated at once.
void TFmUpdate::setAssetDialog(const std::string& name, AssetDialog dialog) {
  dialogs_[name] = std::move(dialog);
  updateButtons();
}

void TFmUpdate::setRenameDialog(RenameDialog dialog) {
  renameDialog_ = std::move(dialog);
  updateButtons();
}

// When set, this replaces the file dialog in BtnInsertPhotoClick.
void TFmUpdate::setPhotoChooser(std::function<std::optional<std::filesystem::path>()> chooser) {
  photoChooser_ = std::move(chooser);
}

// When set, this replaces the built-in lookup in BtnCopyClick.
void TFmUpdate::setCopyLookup(std::function<std::optional<std::string>()> lookup) {
  copyLookup_ = std::move(lookup);
}

// Bindings are kept in creation order, so this returns the first control of the field, the one
// named after it.
QWidget* TFmUpdate::editor(const std::string& field) const {
  for (const auto& b : bindings_)
    if (b->field == field) return b->widget;
  return nullptr;
}

QLabel* TFmUpdate::label(const std::string& field) const {
  for (const auto& b : bindings_)
    if (b->field == field) return b->label;
  return nullptr;
}

QPushButton* TFmUpdate::button(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

// ---- Showing --------------------------------------------------------------------------

void TFmUpdate::prepare(reg::Tab entry) {
  // entry_ decides which tabs are shown and when New is allowed. A view-only session hides the
  // commands that change data.
  entry_ = entry;
  const bool viewOnly = session_.viewOnly();
  for (const char* name : {"BtnNew", "BtnEdit", "BtnRemove", "BtnSave", "BtnCancel", "BtnChange"})
    buttons_[name]->setVisible(!viewOnly);
  recalc_->setVisible(!viewOnly);
  applyCaptions();
  // Tabs are shown and switched with refreshing_ raised, so the currentChanged handler stays out
  // of it; applyTabRights is then called directly.
  refreshing_ = true;
  for (reg::Tab tab : kTabs) {
    const int i = tabs_->indexOf(pages_[tab]);
    // Entering at quick entry shows every tab. Entering at any other tab shows that tab alone.
    tabs_->setTabVisible(i, entry == reg::Tab::QuickEntry || entry == tab);
  }
  tabs_->setCurrentWidget(pages_[entry]);
  refreshing_ = false;
  setWindowTitle(qs("Now Working on Asset Update For Period : " + session_.period()));
  applyTabRights();
  searchNo_->clear();
  searchName_->clear();
  // An empty number search lists every asset, and the first one is shown.
  pickModel_->setQuery(reg::PickOrder::Number, "");
  if (!pickModel_->error().empty()) prompter_.message(pickModel_->error(), MessageKind::Error);
  if (pickModel_->rowCount() > 0) {
    showAsset(pickModel_->entry(0).key);
  } else {
    shown_.reset();
    refresh();
  }
  try {
    // A failure to log is reported but does not stop the screen from opening.
    security::logOperation(session_, "Update Asset Log in");
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

// Returns the modal dialog's result once the screen closes.
int TFmUpdate::openOn(reg::Tab entry) {
  prepare(entry);
  return exec();
}

// Reads the asset fresh from the register. When it is not found, it returns false and the screen
// is left unchanged. Any history row being keyed is dropped.
bool TFmUpdate::showAsset(const reg::AssetKey& key) {
  std::optional<db::Record> row = register_.find(key);
  if (!row) return false;
  shown_ = std::move(row);
  historyRow_.reset();
  // The pick list follows the asset shown.
  const int r = pickModel_->rowOf(key);
  if (r >= 0) {
    // Blocked so that moving the selection does not call pickChosen and show the same asset again.
    const QSignalBlocker block(pickView_->selectionModel());
    pickView_->selectRow(r);
    pickView_->scrollTo(pickModel_->index(r, 0));
  }
  refresh();
  return true;
}

void TFmUpdate::pickChosen(const QModelIndex& index) {
  // The pick list is ignored while an asset or a history row is being keyed, and picking the asset
  // already shown does not reload it.
  if (!index.isValid() || edit_ || historyRow_) return;
  const reg::AssetKey key = pickModel_->entry(index.row()).key;
  if (shown_ && reg::AssetKey::of(*shown_) == key) return;
  showAsset(key);
}

void TFmUpdate::searchChanged(reg::PickOrder order, const QString& text) {
  // Each box searches its own way; the other starts again empty.
  (order == reg::PickOrder::Number ? searchName_ : searchNo_)->clear();
  pickModel_->setQuery(order, ss(text));
  if (!pickModel_->error().empty()) {
    prompter_.message(pickModel_->error(), MessageKind::Error);
    return;
  }
  // The first match is shown only while browsing; during an edit the list filters but the screen
  // stays put.
  if (pickModel_->rowCount() > 0 && !edit_ && !historyRow_) {
    showAsset(pickModel_->entry(0).key);
  }
}

void TFmUpdate::reloadPicks() {
  pickModel_->reload();
}

// Clears all derived data and reloads it for the shown asset. A new asset being added has none, so
// its figures and grids stay empty.
void TFmUpdate::refresh() {
  refreshing_ = true;
  valuation_ = {};
  allowance_.reset();
  charges_.clear();
  movements_.clear();
  maintenance_.clear();
  if (shown_ && !(edit_ && edit_->inserting)) {
    const reg::AssetKey key = reg::AssetKey::of(*shown_);
    // One failed read stops the ones after it. What was read first stays, and the rest stay empty.
    try {
      valuation_ = register_.valuation(*shown_);
      charges_ = register_.depreciation(key, session_.year());
      allowance_ = reg::readAllowanceRows(session_.store(), key, session_.year()).year;
      movements_ = register_.movements(key);
      maintenance_ = register_.maintenance(key);
    } catch (const std::exception& e) {
      prompter_.message(e.what(), MessageKind::Error);
    }
  }
  refreshing_ = false;
  // Redraw order: the fields, then the charge grids, then the history grids (which draw the fields
  // again for the selected row), the photo, and the buttons.
  refreshFields();
  refreshGrids();
  refreshHistory();
  refreshPhoto();
  updateButtons();
}

// Asset fields read edit_'s working row while editing, and shown_ otherwise. History fields read
// historyRow_ when it is the same kind, else the row selected in that grid. nullptr means there is
// nothing to show.
const db::Record* TFmUpdate::rowOf(const Binding& b) const {
  if (b.row == RowKind::Asset) {
    if (edit_) return &edit_->row;
    return shown_ ? &*shown_ : nullptr;
  }
  if (historyRow_ && historyKind_ == b.row) return &*historyRow_;
  const auto& rows = b.row == RowKind::Movement ? movements_ : maintenance_;
  QTableWidget* g = b.row == RowKind::Movement ? moveGrid_ : maintGrid_;
  const int r = g->currentRow();
  if (r >= 0 && r < static_cast<int>(rows.size())) return &rows[static_cast<size_t>(r)];
  return nullptr;
}

// Figures are blank when no asset is shown or one is being added. Fields starting with CA_ come
// from the allowance row for the year; the others come from valuation_.
QString TFmUpdate::textOf(const Binding& b) const {
  const bool adding = edit_ && edit_->inserting;
  if (b.kind == kFigure) {
    if (!shown_ || adding) return {};
    if (b.field.rfind("CA_", 0) == 0)
      return allowance_ ? money(allowance_->money(db::FieldName::runtime(b.field))) : "";
    if (b.field == "ACC_DEPR") return money(valuation_.acc_dep);
    if (b.field == "_CURRDEP") return money(valuation_.CurrDep);
    if (b.field == "_YTDDEP") return money(valuation_.YTDDep);
    if (b.field == "_ACCYTDDEP") return money(valuation_.AccYTDdep);
    if (b.field == "_NETTBV") return money(valuation_.NettBV);
    if (b.field == "_YEARLYDEP") return money(valuation_.YearlyDep);
    if (b.field == "REMAINING_LIFE") return qs(valuation_.lifespan);
    return {};
  }
  const db::Record* row = rowOf(b);
  // A field missing from the row shows blank.
  if (!row || !row->has(db::FieldName::runtime(b.field))) return {};
  const db::FieldName f = db::FieldName::runtime(b.field);
  const db::FieldDef* def = row->table().field(b.field);
  // A null value is blank, except for Money, which still goes through money().
  if (row->isNull(f) && def->type != db::FieldType::Money) return {};
  switch (def->type) {
    case db::FieldType::Money:
      // EXCHANGE_RATE shows eight decimals whether it is held as Money or Double; for example, 1.5
      // shows as "1.50000000". Other doubles use number() with four decimals and trimmed zeros.
      return b.field == "EXCHANGE_RATE" ? QString::number(row->money(f).toDouble(), 'f', 8)
                                        : money(row->money(f));
    case db::FieldType::Date: {
      const Date d = row->date(f);
      return d.isZero() ? QString() : qs(d.toText(session_.dateFormat()));
    }
    case db::FieldType::Double:
      return b.field == "EXCHANGE_RATE" ? QString::number(row->dbl(f), 'f', 8)
                                        : number(row->dbl(f), 4);
    default:
      return qs(text::trim(row->str(f)));
  }
}

QString TFmUpdate::typed(const Binding& b) const {
  // A choice gives the code held as its data. A code list gives the data of the item whose caption
  // matches the text; text matching no item is passed on as typed, so keying a bare code also
  // works.
  if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
    if (b.kind == kChoice) return box->currentData().toString();
    // A code chosen from the list, or typed.
    const int i = box->findText(box->currentText());
    if (i >= 0) return box->itemData(i).toString();
    return box->currentText().trimmed();
  }
  return static_cast<QLineEdit*>(b.widget)->text().trimmed();
}

// Shows textOf in the control with its signals blocked, so showing a value never commits it.
void TFmUpdate::showBinding(Binding& b) {
  const QString text = textOf(b);
  if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
    const QSignalBlocker block(box);
    const int i = box->findData(text);
    if (i >= 0) {
      box->setCurrentIndex(i);
    } else if (box->isEditable()) {
      box->setCurrentIndex(-1);
      box->setEditText(text);
    } else {
      box->setCurrentIndex(-1);
    }
  } else {
    auto* line = static_cast<QLineEdit*>(b.widget);
    const QSignalBlocker block(line);
    line->setText(text);
    // Puts the cursor at the start, so a long value shows from its first characters.
    line->setCursorPosition(0);
  }
}

void TFmUpdate::refreshFields() {
  refreshing_ = true;
  const bool assetEditing = edit_.has_value();
  const bool adding = assetEditing && edit_->inserting;
  // The rights of each tab, read once for the whole screen.
  std::map<reg::Tab, bool> rights;
  // Each tab's rights are asked of the register at most once per redraw.
  auto tabWritable = [&](reg::Tab tab) {
    auto it = rights.find(tab);
    if (it == rights.end()) it = rights.emplace(tab, register_.tabWritable(tab)).first;
    return it->second;
  };
  for (auto& b : bindings_) {
    showBinding(*b);
    bool writable = false;
    if (b->keyed) {
      if (b->row == RowKind::Asset) {
        writable = assetEditing && tabWritable(b->tab);
        // The number is keyed for a new asset only; where a stored asset is changes
        // through its movements.
        if (b->field == "ASSET_NO") writable = writable && adding;
        // On the quick entry tab, these four fields can be keyed only for a new asset. Once an
        // asset is stored, they change through its movements.
        for (const char* moved : {"LOCATION", "DEPT", "COUNTRY", "COST_CTR"})
          if (b->field == moved && b->tab == reg::Tab::QuickEntry) writable = writable && adding;
        // The initial percent is locked when CA_METHOD is "F".
        if (b->field == "CA_INITIAL_PERCENT") {
          const db::Record* row = rowOf(*b);
          writable = writable && row && text::trim(row->str("CA_METHOD")) != "F";
        }
      } else {
        // A history field can be keyed only while a row of its own kind is being keyed, and only
        // with rights on its tab.
        writable = historyRow_ && historyKind_ == b->row && tabWritable(b->tab);
      }
    }
    // Line edits go read-only rather than disabled, so their text can still be selected. Lists are
    // disabled.
    if (auto* line = qobject_cast<QLineEdit*>(b->widget)) {
      line->setReadOnly(!writable);
    } else {
      b->widget->setEnabled(writable);
    }
  }
  // The register ticks "Recalculate Accm.Depr ?" itself when a change calls for it.
  if (edit_) {
    const QSignalBlocker block(recalc_);
    recalc_->setChecked(edit_->recalculate);
    recalc_->setEnabled(!edit_->recalculateLocked);
  }
  // "Acc Depr" stays reachable: entering it opens the adjustment.
  editor("ACC_DEPR")->setEnabled(true);
  // The start period picker works only while editing, when the method is not SLN, and with rights
  // on the quick entry tab.
  if (startPicker_) {
    const db::Record* row = edit_ ? &edit_->row : (shown_ ? &*shown_ : nullptr);
    startPicker_->setEnabled(edit_ && row && text::trim(row->str("STD_METHOD")) != "SLN" &&
                             tabWritable(reg::Tab::QuickEntry));
  }
  const db::Record* row = edit_ ? &edit_->row : (shown_ ? &*shown_ : nullptr);
  const std::string method = row ? text::trim(row->str("STD_METHOD")) : "";
  // The factor's caption follows the method: "(in %)" for SLP, "Mth." for SLM, and "Year"
  // otherwise.
  factorLabel_->setText(method == "SLP" ? "(in %)" : method == "SLM" ? "Mth." : "Year");
  allowanceFactorLabel_->setText(row && text::trim(row->str("CA_LIFERATE")) == "R" ? "%" : "Year");
  // The depreciation figures show from the start year on, for an asset that keeps them;
  // "1st Period" in the start year, "Acc Depr" after it.
  const std::string startYear = row ? row->str("START_DEPR").substr(0, 4) : "";
  // The years compare as text, which orders correctly for four-digit years. With a start year Y,
  // working in Y shows "1st Period" and hides "Acc Depr"; working in a later year does the
  // reverse. Figures stay hidden before Y, while adding, and when ASSET_FLAG is "N".
  const bool figures =
      row && !adding && !(session_.year() < startYear) && text::trim(row->str("ASSET_FLAG")) != "N";
  for (auto& b : bindings_) {
    if (b->tab != reg::Tab::QuickEntry) continue;
    bool visible = true;
    if (b->kind == kFigure && b->field != "REMAINING_LIFE") visible = figures;
    if (b->field == "ACC_DEPR") visible = figures && startYear != session_.year();
    if (b->field == "FIRST_PERIOD_DEP_AMT") visible = !figures || startYear == session_.year();
    b->widget->setVisible(visible);
    b->label->setVisible(visible);
  }
  deprGrid_->setVisible(figures);
  buttons_["BtnDepreciation"]->setVisible(figures);
  refreshing_ = false;
}

// Both grids show charges_, or no rows while a new asset is being added. Charges can be keyed only
// while browsing a shown asset in a session that is not view-only, with rights on the revaluation
// tab.
void TFmUpdate::refreshGrids() {
  refreshing_ = true;
  const bool adding = edit_ && edit_->inserting;
  const std::vector<engine::DeprRow> none;
  const auto& rows = adding ? none : charges_;
  const bool locked = register_.monthlyChargesLocked();
  const bool revWritable =
      shown_ && !edit_ && !session_.viewOnly() && register_.tabWritable(reg::Tab::AssetRevaluation);
  deprGrid_->setRowCount(static_cast<int>(rows.size()));
  revGrid_->setRowCount(static_cast<int>(rows.size()));
  std::optional<periods::Calendar> calendar;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    const int n = static_cast<int>(i);
    std::string month;
    try {
      // The calendar is loaded on the first row and reused for the rest.
      if (!calendar) calendar = periods::Calendar::load(session_.store());
      const Date start = calendar->calendarDateOfPeriod(r.PERIOD, true);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d/%02d", start.year(), start.month());
      month = buf;
    } catch (const std::exception&) {
      // Without the calendar, the month is read from the period text: its first four characters, a
      // slash, then the next two.
      month = r.PERIOD.substr(0, 4) + "/" + r.PERIOD.substr(4, 2);
    }
    deprGrid_->setItem(n, 0, cell(qs(r.PERIOD.substr(4, 2))));
    deprGrid_->setItem(n, 1, cell(qs(month)));
    auto* amount = cell(money(r.AMOUNT), true);
    // The monthly charges are keyed here unless the company locks them.
    if (!locked && revWritable) amount->setFlags(amount->flags() | Qt::ItemIsEditable);
    deprGrid_->setItem(n, 2, amount);
    revGrid_->setItem(n, 0, cell(qs(r.PERIOD)));
    auto* rev = cell(money(r.AMOUNT), true);
    if (revWritable) rev->setFlags(rev->flags() | Qt::ItemIsEditable);
    revGrid_->setItem(n, 1, rev);
  }
  deprGrid_->resizeColumnsToContents();
  refreshing_ = false;
}

// refreshing_ filters out the cellChanged that setItem fires. Only the last column, the amount, is
// accepted.
void TFmUpdate::chargeEdited(int row, int column) {
  if (refreshing_ || !shown_ || row < 0 || row >= static_cast<int>(charges_.size())) return;
  auto* g = qobject_cast<QTableWidget*>(sender());
  if (!g || column != g->columnCount() - 1) return;
  const std::string text = ss(g->item(row, column)->text().trimmed());
  const auto amount = Money::parse(text);
  const engine::DeprRow& charge = charges_[static_cast<size_t>(row)];
  if (!amount) {
    prompter_.message("'" + text + "' is not a valid amount.", MessageKind::Error);
  } else {
    attempt([&] { register_.setCharge(reg::AssetKey::of(*shown_), charge.PERIOD, *amount); });
  }
  const reg::AssetKey key = reg::AssetKey::of(*shown_);
  // The asset is read again whether the amount was saved or refused, so the grids always show the
  // stored amount.
  showAsset(key);
}

// Fills both history grids from the rows refresh read.
void TFmUpdate::refreshHistory() {
  refreshing_ = true;
  moveGrid_->setRowCount(static_cast<int>(movements_.size()));
  for (size_t i = 0; i < movements_.size(); ++i) {
    const db::Record& m = movements_[i];
    const int n = static_cast<int>(i);
    const Date d = m.date("DATE_TRANSFER");
    moveGrid_->setItem(n, 0, cell(d.isZero() ? "" : qs(d.toText(session_.dateFormat()))));
    moveGrid_->setItem(n, 1, cell(qs(m.str("CURR_LOC_CODE"))));
    moveGrid_->setItem(n, 2, cell(qs(m.str("LOC_CODE"))));
    moveGrid_->setItem(n, 3, cell(qs(m.str("COUNTRY_CODE"))));
    moveGrid_->setItem(n, 4, cell(qs(m.str("DEPT_CODE"))));
    moveGrid_->setItem(n, 5, cell(qs(m.str("COST_CENTRE_CODE"))));
    moveGrid_->setItem(n, 6, cell(qs(m.str("REMARK1"))));
  }
  // When no movement row is selected, the last one is.
  if (!movements_.empty() && moveGrid_->currentRow() < 0)
    moveGrid_->setCurrentCell(static_cast<int>(movements_.size()) - 1, 0);
  maintGrid_->setRowCount(static_cast<int>(maintenance_.size()));
  for (size_t i = 0; i < maintenance_.size(); ++i) {
    const db::Record& m = maintenance_[i];
    const int n = static_cast<int>(i);
    auto date = [&](const char* f) {
      const Date d = m.date(db::FieldName::runtime(f));
      return d.isZero() ? QString() : qs(d.toText(session_.dateFormat()));
    };
    maintGrid_->setItem(n, 0, cell(date("DATE_MAINTAIN")));
    maintGrid_->setItem(n, 1, cell(qs(m.str("PROBLEM"))));
    maintGrid_->setItem(n, 2, cell(money(m.money("REPAIR_COST")), true));
    maintGrid_->setItem(n, 3, cell(money(m.money("DOWNTIME_COST")), true));
    maintGrid_->setItem(n, 4, cell(date("DOWNTIME_DATE")));
    maintGrid_->setItem(n, 5, cell(money(m.money("DOWNTIME")), true));
    maintGrid_->setItem(n, 6, cell(date("NEXT_MAINTAINED")));
    maintGrid_->setItem(n, 7, cell(qs(m.str("REMARK"))));
  }
  // When no maintenance row is selected, the first one is.
  if (!maintenance_.empty() && maintGrid_->currentRow() < 0) maintGrid_->setCurrentCell(0, 0);
  refreshing_ = false;
  // The history fields read the selected grid row, so they are drawn after the grids.
  refreshFields();
}

// Shows the working or shown asset's photo, scaled to the label while keeping its proportions.
// With no asset number or no photo file, the label stays empty.
void TFmUpdate::refreshPhoto() {
  photo_->clear();
  const db::Record* row = edit_ ? &edit_->row : (shown_ ? &*shown_ : nullptr);
  if (!row) return;
  const std::string no = text::trim(row->str("ASSET_NO"));
  if (no.empty() || !photos_.exists(no)) return;
  QPixmap pixmap(QString::fromStdString(photos_.fileOf(no).string()));
  if (!pixmap.isNull())
    photo_->setPixmap(pixmap.scaled(photo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

reg::Tab TFmUpdate::activeTab() const {
  return tabOf(tabs_->currentWidget());
}

// Any page that is not a tab page gives Tab::None.
reg::Tab TFmUpdate::tabOf(QWidget* page) const {
  for (const auto& [tab, p] : pages_)
    if (p == page) return tab;
  return reg::Tab::None;
}

bool TFmUpdate::onHistoryTab() const {
  const reg::Tab t = activeTab();
  return t == reg::Tab::AssetMovement || t == reg::Tab::AssetMaintain;
}

// Rights are checked field by field in refreshFields, so drawing the fields again is enough.
void TFmUpdate::applyTabRights() {
  // A tab the user may not write on shows its fields read-only; refreshFields asks the
  // register for each field.
  refreshFields();
}

void TFmUpdate::updateButtons() {
  const bool viewOnly = session_.viewOnly();
  const bool history = onHistoryTab();
  const bool rowEditing = historyRow_.has_value();
  // On a history tab, editing means a row being keyed; on the others it means an asset being
  // edited.
  const bool editing = history ? rowEditing : edit_.has_value();
  // New works only when the screen was entered at quick entry, movement or maintenance.
  const bool newAllowed = entry_ == reg::Tab::QuickEntry || entry_ == reg::Tab::AssetMovement ||
                          entry_ == reg::Tab::AssetMaintain;
  const bool hasAsset = shown_.has_value();
  // On the history tabs a row is added to the shown asset.
  buttons_["BtnNew"]->setEnabled(!viewOnly && newAllowed && !editing && !edit_ &&
                                 (!history || hasAsset));
  const bool historyRowShown =
      history &&
      (activeTab() == reg::Tab::AssetMovement ? moveGrid_ : maintGrid_)->currentRow() >= 0;
  buttons_["BtnEdit"]->setEnabled(!viewOnly && !editing && hasAsset &&
                                  (!history || historyRowShown));
  buttons_["BtnRemove"]->setEnabled(!viewOnly && !editing && hasAsset &&
                                    (!history || historyRowShown));
  buttons_["BtnSave"]->setEnabled(editing);
  buttons_["BtnCancel"]->setEnabled(editing);
  buttons_["BtnChange"]->setEnabled(!viewOnly && !edit_ && hasAsset && renameDialog_);
  buttons_["BtnCopy"]->setEnabled(edit_ && edit_->inserting);
  // The dialogs on the asset need a registered dialog; most also need the asset to be browsed, not
  // edited.
  buttons_["BtnCostCentre"]->setEnabled(edit_.has_value() && dialogs_.count(kCostAllocate));
  const bool browsingAsset = hasAsset && !edit_ && !rowEditing;
  buttons_["BtnDepreciation"]->setEnabled(browsingAsset && dialogs_.count(kDepreciationAdjustment));
  buttons_["BtnRevTrans"]->setEnabled(browsingAsset && dialogs_.count(kRevaluationTransactions));
  buttons_["BtnCapAllowance"]->setEnabled(browsingAsset && dialogs_.count(kCapitalAllowance));
  buttons_["BtnGetRate"]->setEnabled(edit_.has_value());
  buttons_["BtnInsertPhoto"]->setEnabled(!viewOnly && hasAsset && !edit_);
  // The pick list and searches are locked while anything is being keyed, so the shown asset cannot
  // change under an edit.
  pickView_->setEnabled(!edit_ && !rowEditing);
  searchNo_->setEnabled(!edit_ && !rowEditing);
  searchName_->setEnabled(!edit_ && !rowEditing);
  hint_->setVisible(!edit_);
  // With every tab shown, the history tabs go while the asset is being changed.
  if (entry_ == reg::Tab::QuickEntry) {
    for (reg::Tab t : {reg::Tab::AssetMovement, reg::Tab::AssetMaintain})
      tabs_->setTabVisible(tabs_->indexOf(pages_[t]), !edit_);
  }
}

// Runs an action and reports any exception to the user. The result tells the caller whether to go
// on.
bool TFmUpdate::attempt(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    return false;
  }
}

void TFmUpdate::commit(Binding& b) {
  // Nothing is written while widgets are being filled, for fields that are not keyed, or when no
  // record of the binding's kind is being edited.
  if (refreshing_ || !b.keyed) return;
  if (b.row == RowKind::Asset ? !edit_ : !(historyRow_ && historyKind_ == b.row)) return;
  const QString text = typed(b);
  // An unchanged value is not sent. Leaving a field without keying anything writes nothing.
  if (text == textOf(b)) return;
  const db::Record* current = rowOf(b);
  const db::FieldDef* def = current->table().field(b.field);
  db::Value value{ss(text)};
  // Dates are parsed in the session format, and an empty box stores null. A bad date is refused:
  // the stored value is shown again and focus goes back to the field.
  if (def->type == db::FieldType::Date) {
    if (text.isEmpty()) {
      value = db::Value();
    } else if (auto d = parseDateText(ss(text), session_.dateFormat())) {
      value = *d;
    } else {
      prompter_.message("'" + ss(text) + "' is not a date (" + session_.dateFormat() + ").",
                        MessageKind::Error);
      showBinding(b);
      b.widget->setFocus();
      return;
    }
  }
  bool ok = false;
  if (b.row == RowKind::Asset) {
    // register_.set may change other fields as well, so every field is redrawn afterwards.
    ok = attempt([&] { register_.set(*edit_, b.field, value); });
  } else {
    ok = attempt([&] {
      // A maintenance date goes through setMaintenanceDate. Any other history field is converted
      // to its type by setup::fieldValue and set directly on the row.
      if (b.field == "DATE_MAINTAIN" && !value.isNull())
        reg::AssetRegister::setMaintenanceDate(*historyRow_, value.toDate());
      else
        historyRow_->set(db::FieldName::runtime(b.field), setup::fieldValue(*def, value));
    });
  }
  refreshFields();
  if (!ok) b.widget->setFocus();
}

// ---- Commands -------------------------------------------------------------------------

void TFmUpdate::BtnNewClick() {
  // On a history tab, New starts a row for the shown asset. When the register refuses, historyRow_
  // stays empty and no field is focused.
  if (edit_ || historyRow_) return;
  const reg::Tab tab = activeTab();
  if (tab == reg::Tab::AssetMovement || tab == reg::Tab::AssetMaintain) {
    if (!shown_) return;
    const reg::AssetKey key = reg::AssetKey::of(*shown_);
    attempt([&] {
      register_.requireRowWritable();
      historyKind_ = tab == reg::Tab::AssetMovement ? RowKind::Movement : RowKind::Maintenance;
      historyRow_ = tab == reg::Tab::AssetMovement ? register_.newMovement(key)
                                                   : register_.newMaintenance(key);
      // An empty historyBefore_ marks the row as new for saveMaintenance.
      historyBefore_.reset();
    });
    refreshFields();
    updateButtons();
    if (historyRow_)
      editor(tab == reg::Tab::AssetMovement ? "LOC_CODE" : "DATE_MAINTAIN")->setFocus();
    return;
  }
  // A new asset is keyed on the quick entry tab, with recalculation ticked and locked.
  if (!attempt([&] { edit_.emplace(register_.startNew()); })) return;
  tabs_->setCurrentWidget(pages_[reg::Tab::QuickEntry]);
  searchNo_->clear();
  searchName_->clear();
  recalc_->setChecked(true);
  recalc_->setEnabled(false);
  // refresh sees edit_ inserting, so it clears the figures and grids of the asset shown before.
  refresh();
  editor("ASSET_NO")->setFocus();
}

void TFmUpdate::BtnEditClick() {
  if (edit_ || historyRow_ || !shown_) return;
  const reg::Tab tab = activeTab();
  if (tab == reg::Tab::AssetMovement || tab == reg::Tab::AssetMaintain) {
    // The grid row is copied into historyRow_. historyBefore_ keeps the row as it was and is
    // passed to saveMaintenance.
    const bool movement = tab == reg::Tab::AssetMovement;
    const auto& rows = movement ? movements_ : maintenance_;
    const int r = (movement ? moveGrid_ : maintGrid_)->currentRow();
    if (r < 0 || r >= static_cast<int>(rows.size())) return;
    if (!attempt([&] { register_.requireRowWritable(); })) return;
    historyKind_ = movement ? RowKind::Movement : RowKind::Maintenance;
    historyRow_ = rows[static_cast<size_t>(r)];
    historyBefore_ = rows[static_cast<size_t>(r)];
    refreshFields();
    updateButtons();
    return;
  }
  const reg::AssetKey key = reg::AssetKey::of(*shown_);
  // The register holds the record's lock from here until the edit ends; another
  // workstation on the same record is refused.
  if (!attempt([&] { edit_.emplace(register_.startEdit(key)); })) return;
  // shown_ takes the copy read under the lock. Cancel reads the asset again, so edits are not
  // kept.
  shown_ = edit_->row;
  recalc_->setChecked(false);
  recalc_->setEnabled(true);
  refreshFields();
  refreshGrids();
  updateButtons();
}

void TFmUpdate::endEdit() {
  // The register releases the record's lock when edit_ is reset.
  edit_.reset();  // lets the record's lock go
  recalc_->setChecked(false);
  recalc_->setEnabled(true);
}

void TFmUpdate::BtnSaveClick() {
  const reg::Tab tab = activeTab();
  if (historyRow_ && (tab == reg::Tab::AssetMovement || tab == reg::Tab::AssetMaintain)) {
    // Whatever is still in the field being keyed goes into the row first.
    if (auto* w = focusWidget())
      for (auto& b : bindings_)
        if (b->widget == w || b->widget->isAncestorOf(w)) commit(*b);
    const bool ok = attempt([&] {
      if (historyKind_ == RowKind::Movement)
        register_.saveMovement(*historyRow_);
      else
        register_.saveMaintenance(*historyRow_, historyBefore_);
    });
    if (!ok) return;
    const reg::AssetKey key = reg::AssetKey::of(*shown_);
    historyRow_.reset();
    historyBefore_.reset();
    // Clearing the grid's selection lets refreshHistory select the last movement again after the
    // reload.
    moveGrid_->setCurrentCell(-1, -1);
    showAsset(key);
    return;
  }
  if (!edit_) return;
  if (auto* w = focusWidget())
    for (auto& b : bindings_)
      if (b->widget == w || b->widget->isAncestorOf(w)) commit(*b);
  // The progress window is attached to the register only for this save and detached before the
  // result is handled.
  TFormMsg progress(prompter_, this);
  register_.setProgress(&progress);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::optional<reg::SaveResult> result;
  std::string refusal;
  std::string field;
  try {
    // A FieldRefusal names the field at fault. Any other failure only gives its message.
    result = register_.save(*edit_);
  } catch (const reg::FieldRefusal& e) {
    refusal = e.what();
    field = e.field();
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  QApplication::restoreOverrideCursor();
  register_.setProgress(nullptr);
  progress.finish();
  if (!result) {
    // The asset stays in edit, on the field at fault.
    prompter_.message(refusal, MessageKind::Error);
    // The field's own tab when it is shown, else the first tab that shows the field.
    Binding* target = nullptr;
    for (auto& b : bindings_) {
      if (b->field != field || b->row != RowKind::Asset) continue;
      const bool tabShown = tabs_->isTabVisible(tabs_->indexOf(pages_[b->tab]));
      // The field on the current tab wins; otherwise the first visible tab that shows it is used.
      // For example, PURCHASE_COST refused while on the currency tab focuses that tab's copy, and
      // on any other tab focuses the quick entry copy.
      if (tabShown && (!target || b->tab == activeTab())) target = b.get();
    }
    if (target) {
      tabs_->setCurrentWidget(pages_[target->tab]);
      target->widget->setFocus();
    }
    return;
  }
  // The edit ends and the lock is released before the pick list is read again, since the number or
  // name may have changed.
  endEdit();
  reloadPicks();
  showAsset(result->key);
}

void TFmUpdate::BtnCancelClick() {
  // A history row being keyed is dropped without asking. Its grid row is left as stored.
  if (historyRow_) {
    historyRow_.reset();
    historyBefore_.reset();
    refreshFields();
    updateButtons();
    return;
  }
  if (!edit_) return;
  const bool inserting = edit_->inserting;
  endEdit();
  // Cancelling a new asset when none was shown before falls back to the first asset listed.
  if (inserting && pickModel_->rowCount() > 0 && !shown_) showAsset(pickModel_->entry(0).key);
  if (shown_) {
    // The asset is read again so the screen drops anything keyed.
    showAsset(reg::AssetKey::of(*shown_));
  } else {
    refresh();
  }
}

void TFmUpdate::BtnRemoveClick() {
  if (edit_ || historyRow_ || !shown_) return;
  const reg::Tab tab = activeTab();
  const reg::AssetKey key = reg::AssetKey::of(*shown_);
  // History rows are removed by the row's own values, and the asset is read again whether the
  // removal worked or not.
  if (tab == reg::Tab::AssetMovement || tab == reg::Tab::AssetMaintain) {
    const bool movement = tab == reg::Tab::AssetMovement;
    const auto& rows = movement ? movements_ : maintenance_;
    const int r = (movement ? moveGrid_ : maintGrid_)->currentRow();
    if (r < 0 || r >= static_cast<int>(rows.size())) return;
    const db::Record row = rows[static_cast<size_t>(r)];
    attempt([&] {
      if (movement)
        register_.removeMovement(row);
      else
        register_.removeMaintenance(row);
    });
    (movement ? moveGrid_ : maintGrid_)->setCurrentCell(-1, -1);
    showAsset(key);
    return;
  }
  bool removed = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // removed stays false when remove declines or throws, and the screen then stays on the asset.
  attempt([&] { removed = register_.remove(key); });
  QApplication::restoreOverrideCursor();
  if (!removed) return;
  shown_.reset();
  reloadPicks();
  if (pickModel_->rowCount() > 0)
    showAsset(pickModel_->entry(0).key);
  else
    refresh();
}

// Copy works only while a new asset is being added, and copies the fields of the asset picked into
// it.
void TFmUpdate::BtnCopyClick() {
  if (!edit_ || !edit_->inserting) return;
  std::optional<std::string> from;
  if (copyLookup_) {
    from = copyLookup_();
  } else {
    // "Lookup" over every asset: the register's own list, searched as typed.
    QDialog lookup(this);
    lookup.setObjectName("Lookup");
    lookup.setWindowTitle("Lookup");
    AssetPickModel model(session_, &lookup);
    QTableView view(&lookup);
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.verticalHeader()->hide();
    QLineEdit search(&lookup);
    connect(&search, &QLineEdit::textEdited, &lookup,
            [&](const QString& t) { model.setQuery(reg::PickOrder::Number, ss(t)); });
    model.setQuery(reg::PickOrder::Number, "");
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &lookup);
    connect(&box, &QDialogButtonBox::accepted, &lookup, &QDialog::accept);
    connect(&box, &QDialogButtonBox::rejected, &lookup, &QDialog::reject);
    connect(&view, &QTableView::doubleClicked, &lookup, &QDialog::accept);
    QVBoxLayout layout(&lookup);
    layout.addWidget(&search);
    layout.addWidget(&view);
    layout.addWidget(&box);
    lookup.resize(480, 420);
    // The asset number of the row current when the lookup is accepted is used.
    if (lookup.exec() == QDialog::Accepted && view.currentIndex().isValid())
      from = model.entry(view.currentIndex().row()).key.assetNo;
  }
  if (!from) return;
  attempt([&] { register_.copyFields(*edit_, *from); });
  refreshFields();
}

void TFmUpdate::BtnShortcutClick() {
  QDialog list(this);
  list.setObjectName("ShortcutList");
  list.setWindowTitle("Shortcut List");
  QListWidget items(&list);
  // Lists the LIST rows of TYPE "SHORT". Only three captions open anything; any other choice does
  // nothing.
  session_.store().each(db::Read("LIST", {db::eq("TYPE", "SHORT")}, {"DESC"}),
                        [&](const db::Record& r) {
                          items.addItem(qs(r.str("DESC")));
                          return true;
                        });
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &list);
  connect(&box, &QDialogButtonBox::accepted, &list, &QDialog::accept);
  connect(&box, &QDialogButtonBox::rejected, &list, &QDialog::reject);
  connect(&items, &QListWidget::itemDoubleClicked, &list, &QDialog::accept);
  QVBoxLayout layout(&list);
  layout.addWidget(&items);
  layout.addWidget(&box);
  if (list.exec() != QDialog::Accepted || !items.currentItem()) return;
  const std::string chosen = ss(items.currentItem()->text().trimmed());
  if (chosen == "Cost Center Setup") {
    openDialog(kCostAllocate);
  } else if (chosen == "Group Code Setting") {
    openDialog(kGroupCodes);
  } else if (chosen == "Category Code Setting") {
    attempt([&] { security::logOperation(session_, "Asset Setup Log In"); });
    openDialog(kCategoryDefaults);
  }
}

void TFmUpdate::openDialog(const std::string& name) {
  auto it = dialogs_.find(name);
  // A name with no dialog, or with an empty function, does nothing.
  if (it == dialogs_.end() || !it->second) return;
  // A dialog on the asset writes it under the record's own edit lock, which this screen
  // holds while it edits: the edit is saved first (a refusal keeps it here, on the field
  // at fault) and taken up again when the dialog closes. The setup screens leave the
  // asset alone and open over the edit.
  const bool onTheAsset = name != kGroupCodes && name != kCategoryDefaults;
  bool resumeEdit = false;
  if (edit_ && onTheAsset) {
    BtnSaveClick();
    if (edit_) return;
    resumeEdit = true;
  }
  // With no asset shown, the dialog gets a key with an empty number.
  const reg::AssetKey key = shown_ ? reg::AssetKey::of(*shown_) : reg::AssetKey::live("");
  attempt([&] { it->second(key); });
  // The dialog may have changed the asset and its rows: it is shown again as stored.
  if (shown_ && !edit_) showAgain(key);
  if (resumeEdit) BtnEditClick();
}

void TFmUpdate::BtnChangeClick() {
  if (!shown_ || !renameDialog_) return;
  // The number dialog writes under the record's edit lock: an edit is saved first.
  bool resumeEdit = false;
  if (edit_) {
    BtnSaveClick();
    if (edit_) return;
    resumeEdit = true;
  }
  const reg::AssetKey key = reg::AssetKey::of(*shown_);
  // What the register will not rename (a disposed record, a user without the right) is
  // refused in its own words before a number is asked for.
  std::optional<reg::AssetKey> renamed;
  if (attempt([&] { register_.requireRenamable(key); }))
    attempt([&] { renamed = renameDialog_(key); });
  // The dialog hands back the new key: the list is read again and the asset shown on it.
  if (renamed) reloadPicks();
  // When the rename was refused or cancelled, the old key is shown again.
  showAgain(renamed.value_or(key));
  if (resumeEdit) BtnEditClick();
}

// Tries the key. When it is missing, the pick list is read again and the key tried once more; when
// it is still missing, the screen shows no asset.
void TFmUpdate::showAgain(const reg::AssetKey& key) {
  if (showAsset(key)) return;
  reloadPicks();
  if (!pickModel_->error().empty()) prompter_.message(pickModel_->error(), MessageKind::Error);
  if (!showAsset(key)) {
    shown_.reset();
    refresh();
  }
}

void TFmUpdate::BtnInsertPhotoClick() {
  // A photo can be inserted only while browsing, and is filed under the trimmed asset number.
  if (!shown_ || edit_) return;
  std::optional<std::filesystem::path> chosen;
  if (photoChooser_) {
    chosen = photoChooser_();
  } else {
    const QString file =
        QFileDialog::getOpenFileName(this, "Insert Photo", {}, "*.JPG (*.JPG *.jpg)");
    if (!file.isEmpty()) chosen = std::filesystem::path(file.toStdString());
  }
  if (!chosen) return;
  const std::string no = text::trim(shown_->str("ASSET_NO"));
  attempt([&] { photos_.insert(no, *chosen); });
  refreshPhoto();
}

void TFmUpdate::BtnGetRateClick() {
  if (!edit_) return;
  // The register writes the rate into the working row, and refreshFields shows it.
  attempt([&] { register_.fetchExchangeRate(*edit_); });
  refreshFields();
}

// F12 recalculates the shown asset while browsing and then reads it again.
void TFmUpdate::recalculateShown() {
  if (edit_ || historyRow_ || !shown_) return;
  const reg::AssetKey key = reg::AssetKey::of(*shown_);
  TFormMsg progress(prompter_, this);
  register_.setProgress(&progress);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  attempt([&] { register_.recalculate(key); });
  QApplication::restoreOverrideCursor();
  register_.setProgress(nullptr);
  progress.finish();
  showAsset(key);
}

void TFmUpdate::recalculateListed() {
  // F8 recalculates every asset, for a service user only and only while browsing. The list and the
  // shown asset are read again afterwards.
  if (!session_.isServiceUser() || edit_ || historyRow_) return;
  TFormMsg progress(prompter_, this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = attempt([&] { register_.recalculateAll(progress); });
  QApplication::restoreOverrideCursor();
  progress.finish();
  if (ok) prompter_.message(reg::texts::kDone, MessageKind::Information);
  reloadPicks();
  if (shown_) showAsset(reg::AssetKey::of(*shown_));
}

// ---- Keys and closing -----------------------------------------------------------------

void TFmUpdate::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F12:
      recalculateShown();
      return;
    case Qt::Key_F8:
      recalculateListed();
      return;
    // Both Return and the keypad Enter key are taken here.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter moves on to the next field, as the Tab key does.
      focusNextChild();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

bool TFmUpdate::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on the photo is always consumed. It removes the photo only while browsing a
  // shown asset in a session that is not view-only.
  if (watched == photo_ && event->type() == QEvent::MouseButtonDblClick) {
    if (shown_ && !edit_ && !session_.viewOnly()) {
      const std::string no = text::trim(shown_->str("ASSET_NO"));
      if (photos_.exists(no)) {
        attempt([&] { photos_.remove(no, prompter_); });
        refreshPhoto();
      }
    }
    return true;
  }
  // adjusting_ blocks the FocusIn that comes back to "Acc Depr" while its dialog is open from
  // opening it again. Nothing opens for a new asset, when no asset is shown, or when no adjustment
  // dialog is registered.
  if (event->type() == QEvent::FocusIn && watched == editor("ACC_DEPR") && !refreshing_ &&
      !adjusting_) {
    // Entering "Acc Depr" opens the adjustment of the opening accumulated depreciation;
    // a user who may not write on the tab is sent to the cost instead.
    if (shown_ && !(edit_ && edit_->inserting) && dialogs_.count(kAdjustment)) {
      if (!register_.tabWritable(reg::Tab::QuickEntry)) {
        prompter_.message(
            "Sorry can't edit because asset is old asset go back \rto the [FIRST SOFTWARE "
            "REGISTER YEAR] or\r[YEAR of PURCHASE] which ever apply\rto edit Accumulated "
            "depreciation !",
            MessageKind::Information);
        editor("PURCHASE_COST")->setFocus();
      } else {
        adjusting_ = true;
        openDialog(kAdjustment);
        // Focus moves past "Acc Depr", so returning from the dialog does not land on it and open
        // the adjustment again.
        focusNextChild();
        adjusting_ = false;
      }
    }
  }
  // The event goes on to the base filter, so the field still gets its focus.
  return QDialog::eventFilter(watched, event);
}

void TFmUpdate::reject() {
  // Esc: an edit is cancelled first (asking when something was keyed); the screen
  // closes from browsing only.
  if (historyRow_) {
    BtnCancelClick();
    return;
  }
  if (edit_) {
    // A new asset, or one with no stored copy, always counts as changed; a stored one counts as
    // changed when any value differs from the stored one.
    const bool changed =
        edit_->inserting || !edit_->stored || edit_->row.values() != edit_->stored->values();
    if (changed &&
        !prompter_.confirm("Cancel the changes to this asset ?", MessageKind::Confirmation))
      return;
    BtnCancelClick();
    return;
  }
  QDialog::reject();
}

void TFmUpdate::closeEvent(QCloseEvent* event) {
  // An enabled Save means something on the current tab is being keyed, and the screen then refuses
  // to close.
  if (buttons_["BtnSave"]->isEnabled()) {
    prompter_.message("Transaction still in progress !", MessageKind::Information);
    event->ignore();
    return;
  }
  // The control centre counts its selection again: the register may have changed it.
  session_.recount();
  QDialog::closeEvent(event);
}

// Shows the register year warning first, then opens the screen modally with the given dialogs.
// Renaming goes through a TForm3 over the screen.
void openAssetRegister(app::Session& session, Prompter& prompter, QWidget* parent, reg::Tab entry,
                       const std::map<std::string, TFmUpdate::AssetDialog>& dialogs) {
  if (auto warning = session.registerYearWarning(entry == reg::Tab::QuickEntry))
    prompter.message(*warning, MessageKind::Information);
  // The desktop program works in the default installation folder.
  TFmUpdate screen(session, prompter, app::Installation::defaultHome(), parent);
  for (const auto& [name, dialog] : dialogs) screen.setAssetDialog(name, dialog);
  screen.setRenameDialog([&](const reg::AssetKey& key) {
    TForm3 dialog(session, key, prompter, &screen);
    dialog.exec();
    // Hands back the new key, or none when nothing was renamed.
    return dialog.renamed();
  });
  screen.openOn(entry);
}

}  // namespace asset8::gui
