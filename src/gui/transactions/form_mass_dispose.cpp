/*
 * The mass-disposal utility screen has four tabs, a read-only process log and Process and Close
 * buttons. The tabs convert business area or cost centre codes from a CSV, copy code tables to
 * ticked companies, dispose the assets listed in a CSV into up to kCompanyBoxes destination
 * companies, and recalculate life spans. Process runs only the step of the tab on show, under a
 * busy cursor, with the session's working period switched to the dispose period and put back
 * afterwards. Each step hands its inputs to a utilities function together with log, which appends
 * each line to the memo.
 */
#include "gui/transactions/form_mass_dispose.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/error.h"
#include "core/text.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "utilities/mass_disposal.h"

namespace asset8::gui {

namespace {

// The busy cursor for the length of a step, given back however it ends.
class BusyCursor {
 public:
  // Set on construction and restored in the destructor, so the cursor comes back even when a step
  // throws; copying is deleted so one object never restores twice.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

QDate toQDate(Date d) {
  return QDate(d.year(), d.month(), d.day());
}

Date fromQDate(const QDate& d) {
  return Date::fromYmd(d.year(), d.month(), d.day());
}

}  // namespace

// Every widget is parented to the dialog, so the dialog owns and deletes them all.
TformMassDispose::TformMassDispose(app::Session& session, app::Catalogue& catalogue,
                                   Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      catalogue_(catalogue),
      prompter_(prompter),
      pages_(new QTabWidget(this)),
      conversionFile_(new QLineEdit(this)),
      conversionKind_(new QButtonGroup(this)),
      companies_(new QTableWidget(0, 3, this)),
      assetFile_(new QLineEdit(this)),
      disposeDate_(new QDateEdit(this)),
      disposePeriod_(new QLineEdit(this)),
      ccFile_(new QLineEdit(this)),
      memo_(new QPlainTextEdit(this)) {
  setObjectName("TformMassDispose");
  setWindowTitle(qs(utilities::kMassDisposeCaption));
  pages_->setObjectName("PageControl1");

  // The file boxes start on the program folder: the company's own list and "cc.csv".
  const std::filesystem::path folder = catalogue_.installation().home();
  // The company's own list is named after its code, so company code ABC gives ABC.csv in the
  // installation's home folder; both CSV boxes start on it.
  const QString ownList = qs((folder / (session_.companyCode() + ".csv")).string());
  // Builds one file row: the given box plus a narrow "..." button whose click opens the file
  // dialog and writes the chosen path back into that same box.
  const auto fileRow = [this](QLineEdit* box, const char* name, const QString& text) {
    box->setObjectName(name);
    box->setText(text);
    auto* pick = new QPushButton("...", this);
    pick->setObjectName(QString(name) + "Pick");
    pick->setMaximumWidth(30);
    connect(pick, &QPushButton::clicked, this, [this, box] { pickFile(box); });
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(pick);
    return row;
  };

  // Step 1.
  auto* step1 = new QWidget;
  auto* form1 = new QFormLayout(step1);
  form1->addRow("Input CSV File", fileRow(conversionFile_, "EditConversionFile", ownList));
  auto* kind = new QGroupBox("Conversion for ", step1);
  kind->setObjectName("RadioGroupConversion");
  auto* kindLayout = new QVBoxLayout(kind);
  // The button ids matter: convertCodes treats id 1 as cost centre and any other id as business
  // area.
  for (const auto& [id, caption] :
       {std::pair{0, "Business Area - BA"}, std::pair{1, "Cost Centre - CC"}}) {
    auto* r = new QRadioButton(caption, kind);
    r->setObjectName(QString("RadioConversion%1").arg(id));
    conversionKind_->addButton(r, id);
    kindLayout->addWidget(r);
  }
  // Checking id 0 at start means a choice is always made, with business area as the default.
  conversionKind_->button(0)->setChecked(true);
  form1->addRow(kind);
  pages_->addTab(step1, "Step 1: BA && CC Conversion");

  // Step 2.
  auto* step2 = new QWidget;
  auto* layout2 = new QVBoxLayout(step2);
  companies_->setObjectName("GridCompany");
  companies_->setHorizontalHeaderLabels({"Code", "Name", "Processed"});
  companies_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  companies_->verticalHeader()->hide();
  layout2->addWidget(companies_);
  layout2->addWidget(new QLabel(qs(utilities::kTickDestination), step2));
  pages_->addTab(step2, "Step 2: Copy Code");
  // Fills the company grid once, when the screen is built; the grid is not reloaded afterwards.
  loadCompanies();

  // Step 3.
  auto* step3 = new QWidget;
  auto* layout3 = new QVBoxLayout(step3);
  auto* form3 = new QFormLayout;
  form3->addRow("Input Asset to be disposed (CSV File)",
                fileRow(assetFile_, "EditAssetFile", ownList));
  disposeDate_->setObjectName("DateDispose");
  disposeDate_->setCalendarPopup(true);
  disposeDate_->setDisplayFormat("dd/MM/yyyy");
  disposeDate_->setDate(toQDate(Date::today()));
  form3->addRow("Dispose Date", disposeDate_);
  disposePeriod_->setObjectName("EditDisposePeriod");
  disposePeriod_->setMaxLength(6);
  disposePeriod_->setText(qs(session_.period()));
  form3->addRow("Dispose Period", disposePeriod_);
  form3->addRow("Input CC Conversion File",
                fileRow(ccFile_, "EditCCConversionFile", qs((folder / "cc.csv").string())));
  layout3->addLayout(form3);
  auto* grid = new QGridLayout;
  // Each row pairs a company code box with its "To Database" tick at the same index; massDispose
  // reads the two arrays together by that index.
  for (int i = 0; i < kCompanyBoxes; ++i) {
    const auto n = static_cast<std::size_t>(i);
    grid->addWidget(new QLabel("Company Code", step3), i, 0);
    companyCodes_[n] = new QLineEdit(step3);
    companyCodes_[n]->setObjectName(QString("EditCompany%1").arg(i + 1));
    companyCodes_[n]->setMaxLength(8);
    grid->addWidget(companyCodes_[n], i, 1);
    toDatabase_[n] = new QCheckBox("To Database", step3);
    toDatabase_[n]->setObjectName(QString("CheckDatabase%1").arg(i + 1));
    toDatabase_[n]->setChecked(true);
    grid->addWidget(toDatabase_[n], i, 2);
    // The export files are always written.
    auto* excel = new QCheckBox("To Excel File", step3);
    excel->setObjectName(QString("CheckExcel%1").arg(i + 1));
    excel->setChecked(true);
    // The Excel tick is shown ticked and disabled, and nothing keeps a pointer to it.
    excel->setEnabled(false);
    grid->addWidget(excel, i, 3);
  }
  layout3->addLayout(grid);
  layout3->addWidget(new QLabel(qs(utilities::kWholeDisposeOnly), step3));
  pages_->addTab(step3, "Step 3: Mass Dispose");

  // Utility 1.
  auto* utility = new QWidget;
  auto* layout4 = new QVBoxLayout(utility);
  layout4->addWidget(new QLabel(qs(utilities::kLifeSpanNote), utility));
  layout4->addStretch();
  pages_->addTab(utility, "Utility 1: Recalculate Life Span");

  auto* info = new QGroupBox("Process Information", this);
  auto* infoLayout = new QVBoxLayout(info);
  memo_->setObjectName("MemoProcess");
  memo_->setReadOnly(true);
  infoLayout->addWidget(memo_);

  auto* process = new QPushButton("Process", this);
  process->setObjectName("BtnProcess");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("BtnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(process);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 3);
  layout->addWidget(info, 2);
  layout->addLayout(buttons);
  resize(720, 640);

  connect(process, &QPushButton::clicked, this, &TformMassDispose::BtnProcessClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the grid from the catalogue list: code and name cannot be edited, and the third column
// is an unchecked tick box that copyCodes reads row by row.
void TformMassDispose::loadCompanies() {
  companies_->setRowCount(0);
  for (const auto& c : catalogue_.list()) {
    const int row = companies_->rowCount();
    companies_->insertRow(row);
    auto* code = new QTableWidgetItem(qs(c.code));
    code->setFlags(code->flags() & ~Qt::ItemIsEditable);
    auto* name = new QTableWidgetItem(qs(c.name));
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    tick->setCheckState(Qt::Unchecked);
    companies_->setItem(row, 0, code);
    companies_->setItem(row, 1, name);
    companies_->setItem(row, 2, tick);
  }
}

// The dialog opens on the box's current text; cancelling returns an empty string, which leaves the
// box as it was.
void TformMassDispose::pickFile(QLineEdit* box) {
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), box->text(), "CSV files (*.CSV *.csv)");
  if (!file.isEmpty()) box->setText(file);
}

void TformMassDispose::log(const std::string& line) {
  memo_->appendPlainText(qs(line));
  // Processing events here lets each log line appear while a long step is still running.
  QApplication::processEvents();
}

// The period is saved before the try so that it can be put back whether the step succeeds or
// throws.
void TformMassDispose::BtnProcessClick() {
  // The working period is the dispose period while a step runs.
  const std::string period = session_.period();
  const std::string wanted = text::trim(ss(disposePeriod_->text()));
  try {
    BusyCursor busy;
    // Only a trimmed entry of exactly six characters changes the period; a five-character or empty
    // entry leaves the step running in the current period.
    if (wanted.size() == 6 && wanted != period) session_.setPeriod(wanted);
    switch (pages_->currentIndex()) {
      case kConversionTab:
        convertCodes();
        break;
      case kCopyTab:
        copyCodes();
        break;
      case kDisposeTab:
        massDispose();
        break;
      case kLifeSpanTab:
        recalculateLifeSpan();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    log(e.what());
    prompter_.message(e.what(), MessageKind::Error);
  }
  // This runs after both the normal and the failing path, which keeps the dispose period from
  // outliving the step.
  if (session_.period() != period) session_.setPeriod(period);
}

void TformMassDispose::convertCodes() {
  // The conversion kind comes from the radio group's checked id.
  const auto conversion = utilities::CodeConversion::read(ss(conversionFile_->text()).c_str());
  utilities::convertCodes(session_, conversion,
                          conversionKind_->checkedId() == 1
                              ? utilities::ConversionKind::CostCentre
                              : utilities::ConversionKind::BusinessArea,
                          [this](const std::string& l) { log(l); });
}

void TformMassDispose::copyCodes() {
  // Collects the codes of the ticked rows, in grid order.
  std::vector<std::string> codes;
  for (int row = 0; row < companies_->rowCount(); ++row)
    if (companies_->item(row, 2)->checkState() == Qt::Checked)
      codes.push_back(ss(companies_->item(row, 0)->text()));
  utilities::copyCodeTables(session_, catalogue_, codes, [this](const std::string& l) { log(l); });
  // The ticks are cleared only after the copy returns; if it throws, they stay ticked for another
  // try.
  for (int row = 0; row < companies_->rowCount(); ++row)
    companies_->item(row, 2)->setCheckState(Qt::Unchecked);
}

void TformMassDispose::massDispose() {
  utilities::MassDisposeRequest request;
  request.lines = utilities::readAssetList(ss(assetFile_->text()).c_str());
  request.date = fromQDate(disposeDate_->date());
  request.period = text::trim(ss(disposePeriod_->text()));
  // A named CC file that does not exist is handled as if the box were empty.
  const std::string ccFile = text::trim(ss(ccFile_->text()));
  // Without a conversion file the cost centres go into the remarks as they are.
  if (!ccFile.empty() && std::filesystem::exists(ccFile))
    request.ccConversion = utilities::CodeConversion::read(ccFile);
  // Destinations are taken in box order up to the first empty code box. For example, if boxes 1
  // and 2 are filled, 3 is empty and 4 is filled, only boxes 1 and 2 are used.
  for (std::size_t i = 0; i < companyCodes_.size(); ++i) {
    const std::string code = text::trim(ss(companyCodes_[i]->text()));
    if (code.empty()) break;
    request.destinations.push_back({code, toDatabase_[i]->isChecked()});
  }
  // The progress window spans the whole disposal and is closed once the utility returns.
  TFormMsg progress(prompter_, this);
  const auto result = utilities::massDispose(session_, catalogue_, request, prompter_, progress,
                                             [this](const std::string& l) { log(l); });
  progress.finish();
  // When the run was declined, nothing more is logged or shown.
  if (result.declined) return;
  // Each failed asset gets its own line, and the same text goes both to the log and to an error
  // message.
  if (!result.failures.empty()) {
    std::string text = "These assets could not be done; process the list again to complete them:";
    for (const auto& f : result.failures) text += "\n" + f;
    log(text);
    prompter_.message(text, MessageKind::Error);
  }
}

// Takes no inputs from the screen apart from the session's working period, which BtnProcessClick
// may have switched.
void TformMassDispose::recalculateLifeSpan() {
  TFormMsg progress(prompter_, this);
  utilities::recalculateLifeSpan(session_, progress, [this](const std::string& l) { log(l); });
  progress.finish();
}

// The screen needs the session's catalogue for its company list and destinations; without it a
// BusinessError is thrown before anything is built, and otherwise the screen runs modally.
void openMassDispose(app::Session& session, Prompter& prompter, QWidget* parent) {
  if (!session.catalogue())
    throw BusinessError("The company was not entered from the company list.");
  TformMassDispose screen(session, *session.catalogue(), prompter, parent);
  screen.exec();
}

}  // namespace asset8::gui
