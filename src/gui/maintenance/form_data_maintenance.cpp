/*
 * Runs the maintenance screen for one company of the catalogue, named by code_. Long work reports
 * through GaugeProgress, which splits each step's text into the file and table boxes and advances
 * the gauge. Optimize rebuilds the indexes of the company opened through the catalogue or, in
 * super mode, of a different path typed in the path box; Reuser releases logins; Backup and
 * Restore hide the screen, require that nobody is inside the company and run a TFormZip2 window
 * through the replaceable archiveWindow_, and every restore is followed by a rebuild. Super mode
 * is reached only through Ctrl+F12 and a password that superModeAllowed accepts.
 */
#include "gui/maintenance/form_data_maintenance.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/error.h"
#include "gui/common/message_prompter.h"
#include "gui/maintenance/form_zip2.h"
#include "utilities/data_maintenance.h"

namespace asset8::gui {

// The rebuild's progress on the screen: gauge, file count and table name, repainted
// between tables.
class TFormDataMaintenance::GaugeProgress final : public Progress {
 public:
  explicit GaugeProgress(TFormDataMaintenance& form) : form_(form) {}
  void start(long total, std::string_view) override {
    // The total reported by the rebuild replaces the range of kRebuildTables.size() set in the
    // constructor.
    form_.gauge_->setMaximum(static_cast<int>(total));
    form_.gauge_->setValue(0);
  }
  // The text carries two lines, e.g. "File 5/62\nTable Name: ASSET.ADT": the first goes to the
  // file box, the second to the table box; a text without a newline empties the table box.
  bool step(std::string_view text) override {
    const QString t = qs(text);
    form_.file_->setText(t.section('\n', 0, 0));
    form_.table_->setText(t.section('\n', 1, 1));
    form_.gauge_->setValue(form_.gauge_->value() + 1);
    QApplication::processEvents();
    return true;
  }
  void finish() override {}

 private:
  TFormDataMaintenance& form_;
};

namespace {
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}
QLineEdit* box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  return e;
}
}  // namespace

TFormDataMaintenance::TFormDataMaintenance(app::Catalogue& catalogue, std::string code,
                                           Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      catalogue_(catalogue),
      code_(std::move(code)),
      prompter_(prompter),
      gauge_(new QProgressBar(this)),
      file_(box(this, "EditFile")),
      table_(box(this, "EditTable")),
      path_(box(this, "EditPath")),
      reindex_(new QCheckBox("Reindex", this)),
      integrity_(new QCheckBox("Referencial Integrity", this)),
      valueCheck_(new QCheckBox("Value Check", this)) {
  setObjectName("TFormDataMaintenance");
  setWindowTitle("FormDataMaintenance");
  const auto& inst = catalogue_.installation();
  // In server mode the path is only a label naming the company's schema; otherwise it is the
  // company folder given by the installation.
  maintenancePath_ =
      inst.serverMode() ? "server schema " + code_ : inst.companyFolder(code_, false).string();

  gauge_->setObjectName("Gauge1");
  gauge_->setRange(0, static_cast<int>(utilities::kRebuildTables.size()));
  gauge_->setValue(0);

  auto* options = new QGroupBox("Process option", this);
  options->setObjectName("GroupProcessOption");
  auto* optionLayout = new QVBoxLayout(options);
  reindex_->setObjectName("CheckReindex");
  integrity_->setObjectName("CheckIntegrity");
  valueCheck_->setObjectName("CheckValue");
  // The options start checked and greyed out; only super mode enables them.
  for (auto* c : {reindex_, integrity_, valueCheck_}) {
    c->setChecked(true);
    c->setEnabled(false);
    optionLayout->addWidget(c);
  }

  auto* progress = new QGridLayout;
  progress->addWidget(gauge_, 0, 0, 1, 2);
  progress->addWidget(file_, 1, 0);
  progress->addWidget(table_, 1, 1);
  progress->addWidget(new QLabel("Path", this), 2, 0, 1, 2);
  progress->addWidget(path_, 3, 0, 1, 2);
  progress->setRowStretch(4, 1);

  auto* optimize = button(this, "BtnOptimize", "Optimize");
  auto* reuser = button(this, "BtnReuser", "Reuser");
  auto* backup = button(this, "BtnBackup", "&Backup");
  auto* restore = button(this, "BtnRestore", "&Restore");
  auto* close = button(this, "BtnClose", "&Close");
  auto* buttons = new QHBoxLayout;
  for (auto* b : {optimize, reuser, backup, restore}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(close);

  auto* top = new QHBoxLayout;
  top->addLayout(progress, 1);
  top->addWidget(options);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  resize(620, 240);

  connect(optimize, &QPushButton::clicked, this, &TFormDataMaintenance::BtnOptimizeClick);
  connect(reuser, &QPushButton::clicked, this, &TFormDataMaintenance::BtnReuserClick);
  connect(backup, &QPushButton::clicked, this, &TFormDataMaintenance::BtnBackupClick);
  connect(restore, &QPushButton::clicked, this, &TFormDataMaintenance::BtnRestoreClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // By default the archive window runs modally; setArchiveWindow replaces this.
  archiveWindow_ = [](TFormZip2& w) { w.exec(); };
}

QString TFormDataMaintenance::fileText() const {
  return file_->text();
}
QString TFormDataMaintenance::tableText() const {
  return table_->text();
}
QString TFormDataMaintenance::pathText() const {
  return path_->text();
}

void TFormDataMaintenance::keyPressEvent(QKeyEvent* event) {
  // Modifiers are compared for equality, so Ctrl+Shift+F12 does not match; the matching key is
  // consumed, every other key goes on to QDialog, which still handles Esc.
  if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::ControlModifier) {
    askSuperPassword();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormDataMaintenance::askSuperPassword() {
  const auto typed = prompter_.ask("Enter Superpassword ", "Enter password", true);
  try {
    // A cancelled prompt or a refused password leaves the screen unchanged, with no message.
    if (!typed || !utilities::superModeAllowed(catalogue_, code_, *typed)) return;
  } catch (const std::exception&) {
    return;  // a company that cannot be read has no master password to match
  }
  for (auto* c : {reindex_, integrity_, valueCheck_}) c->setEnabled(true);
  path_->setReadOnly(false);
  // The editable path box starts from the company's own path, so leaving it untouched keeps the
  // normal rebuild.
  path_->setText(qs(maintenancePath_));
  superMode_ = true;
}

void TFormDataMaintenance::BtnOptimizeClick() {
  if (!prompter_.confirm(utilities::kEnsureAllUsersLogout, MessageKind::Warning)) return;
  // Outside super mode the path box is ignored; in super mode a box emptied by the user ends the
  // click silently, after the log-out confirmation.
  const std::string typed = superMode_ ? ss(path_->text()) : maintenancePath_;
  if (typed.empty()) return;
  // Only a path different from the company's own counts as elsewhere: typing exactly
  // maintenancePath_ still takes the catalogue route through openCompany.
  const bool elsewhere = superMode_ && typed != maintenancePath_;
  // The processing text stays after a failure; only success replaces it with kProcessSuccessful.
  path_->setText(qs(std::string(utilities::kProcessing) + (elsewhere ? typed : maintenancePath_)));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    GaugeProgress progress(*this);
    if (elsewhere) {
      utilities::rebuildIndexesAt(typed, progress);
    } else {
      // The opened company lives only for this branch, so it is released before the success text
      // is shown.
      auto company = catalogue_.openCompany(code_, false);
      utilities::rebuildIndexes(*company.store, progress);
    }
    QApplication::restoreOverrideCursor();
    path_->setText(qs(utilities::kProcessSuccessful));
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFormDataMaintenance::BtnReuserClick() {
  try {
    // The prompter is passed on, so the release can ask its own questions; any error ends as a
    // message.
    utilities::releaseLogins(catalogue_, code_, prompter_);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFormDataMaintenance::BtnBackupClick() {
  archive(false);
}
void TFormDataMaintenance::BtnRestoreClick() {
  archive(true);
}

void TFormDataMaintenance::archive(bool restore) {
  // Hidden first so only the refusal or the archive window is on screen; a refusal brings the
  // screen back without opening the window.
  hide();
  try {
    utilities::requireNobodyInside(catalogue_, code_);
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    show();
    return;
  }
  {
    // Parented to this screen's parent because this screen is hidden; the block ends the window's
    // life before the screen is shown again.
    TFormZip2 window(catalogue_, code_,
                     restore ? TFormZip2::Mode::Restore : TFormZip2::Mode::Backup, prompter_,
                     parentWidget());
    archiveWindow_(window);
  }
  show();
  // An archive holds no indexes of its own: the rebuild follows every restore window.
  if (restore) BtnOptimizeClick();
}

}  // namespace asset8::gui
