/*
 * Runs one company's backup or restore from a dialog. BtnStartClick blocks a second start, then
 * calls run, which asks the utilities' questions, optionally empties the archive's folder, and
 * hands a BarProgress to backupCompany or restoreCompany. BarProgress writes into the dialog's
 * status label and bar and reads abort_, which BtnAbortClick sets once the user confirms. The
 * flags running_, abort_ and finished_ are shared by these methods. A run that completes or throws
 * closes the dialog; one stopped by a declined question leaves it open for another try.
 */
#include "gui/maintenance/form_zip2.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/error.h"
#include "gui/common/message_prompter.h"
#include "utilities/company_archive.h"

namespace asset8::gui {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kAbortQuestion = "Are you sure you want to abort the current process?";
constexpr std::string_view kClearDiskQuestion = "Clear Removable Disk ?";
}  // namespace

// The run's progress: the status line names the table at hand, the bar shows the share
// done, and the abort button is answered between tables.
class TFormZip2::BarProgress final : public Progress {
 public:
  explicit BarProgress(TFormZip2& form) : form_(form) {}
  void start(long total, std::string_view text) override {
    // A zero or negative total becomes 1, so the division in step can never divide by zero.
    total_ = total > 0 ? total : 1;
    done_ = 0;
    form_.status_->setText(qs(text));
    form_.bar_->setValue(0);
    QApplication::processEvents();
  }
  bool step(std::string_view text) override {
    form_.status_->setText(qs(text));
    // The percent uses the count before this step, so the first step shows 0; with total 4 the
    // steps show 0, 25, 50 and 75, and finish sets 100.
    form_.bar_->setValue(static_cast<int>(done_++ * 100 / total_));
    // The run happens inside the START slot, so pumping events here is what lets an Abort click
    // reach BtnAbortClick during the run.
    QApplication::processEvents();
    // False tells the running command that the user confirmed Abort.
    return !form_.abort_;
  }
  void finish() override { form_.bar_->setValue(100); }

 private:
  // A reference is safe to hold because each BarProgress is a local of run and dies before the
  // form.
  TFormZip2& form_;
  long total_ = 1;
  long done_ = 0;
};

// Every widget gets this dialog as parent, so Qt deletes them with it; the clear-disk box exists
// in both modes but is only shown for a backup.
TFormZip2::TFormZip2(app::Catalogue& catalogue, std::string code, Mode mode, Prompter& prompter,
                     QWidget* parent)
    : QDialog(parent),
      catalogue_(catalogue),
      code_(std::move(code)),
      mode_(mode),
      prompter_(prompter),
      file_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      clearDisk_(new QCheckBox("Clear Removable Disk ?", this)),
      status_(new QLabel("Msg:", this)),
      bar_(new QProgressBar(this)),
      start_(new QPushButton("START", this)),
      abortButton_(new QPushButton("Abort", this)) {
  setObjectName("TFormZip2");
  setWindowTitle(
      qs((mode_ == Mode::Backup ? "Payroll Backup Utilities [" : "Payroll Restore Utilities [") +
         code_ + "]"));
  file_->setObjectName("EditFile");
  // The default archive is <installation home>/<code>.ZIP.
  file_->setText(qs((catalogue_.installation().home() / (code_ + ".ZIP")).string()));
  password_->setObjectName("EditPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setPlaceholderText(mode_ == Mode::Backup ? "at least twelve characters" : "");
  clearDisk_->setObjectName("CheckClearDisk");
  clearDisk_->setVisible(mode_ == Mode::Backup);
  status_->setObjectName("LabelStatus");
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, 100);
  bar_->setValue(0);
  start_->setObjectName("BtnStart");
  abortButton_->setObjectName("BtnAbort");
  auto* folder = new QPushButton("...", this);
  folder->setObjectName("BtnFolder");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("File", this), 0, 0);
  grid->addWidget(file_, 0, 1);
  grid->addWidget(folder, 0, 2);
  grid->addWidget(new QLabel("Password", this), 1, 0);
  grid->addWidget(password_, 1, 1, 1, 2);
  grid->addWidget(clearDisk_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(start_);
  buttons->addWidget(abortButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  resize(560, 200);

  connect(start_, &QPushButton::clicked, this, &TFormZip2::BtnStartClick);
  connect(folder, &QPushButton::clicked, this, &TFormZip2::BtnFolderClick);
  connect(abortButton_, &QPushButton::clicked, this, &TFormZip2::BtnAbortClick);
}

QString TFormZip2::status() const {
  return status_->text();
}
int TFormZip2::percent() const {
  return bar_->value();
}

// Proposes the default path rather than the current text; backup asks for a file to save, restore
// for one to open, and choosing one starts the run straight away.
void TFormZip2::BtnFolderClick() {
  const QString proposed = qs((catalogue_.installation().home() / (code_ + ".ZIP")).string());
  const QString chosen = mode_ == Mode::Backup
                             ? QFileDialog::getSaveFileName(this, {}, proposed, "*.ZIP")
                             : QFileDialog::getOpenFileName(this, {}, proposed, "*.ZIP");
  // A cancelled file dialog returns an empty string and leaves the edit as it was.
  if (chosen.isEmpty()) return;
  file_->setText(chosen);
  BtnStartClick();
}

void TFormZip2::BtnAbortClick() {
  // Outside a run this does nothing; during one, the click only arrives while BarProgress pumps
  // events.
  if (running_ && prompter_.confirm(kAbortQuestion, MessageKind::Warning)) abort_ = true;
}

void TFormZip2::BtnStartClick() {
  // Guards against re-entry, since the folder button and pumped events can call this again
  // mid-run.
  if (running_) return;
  start_->setEnabled(false);
  running_ = true;
  abort_ = false;
  finished_ = false;
  bool ran = false;
  try {
    ran = run();
  } catch (const std::exception& e) {
    // A refused or failed run closes the window as a finished one does; the archive and
    // the company are as they were.
    prompter_.message(e.what(), MessageKind::Error);
    ran = true;
  }
  running_ = false;
  start_->setEnabled(true);
  // False from run means a question was declined, so the dialog stays open to change the file or
  // password.
  if (ran) accept();
}

// Files beside the archive go only on a Yes, and never from the installation's own folders.
bool TFormZip2::clearDisk(const fs::path& archive) {
  // Only the archive's own folder is scanned; for example C:/BACK/ACME.ZIP gives C:/BACK.
  const fs::path folder = fs::absolute(archive).parent_path();
  std::vector<fs::path> others;
  std::error_code ec;
  // With the error_code form, an unreadable folder gives no entries instead of throwing, so
  // nothing is deleted and true is returned.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().filename() != archive.filename())
      others.push_back(entry.path());
  if (others.empty()) return true;
  const fs::path home = fs::weakly_canonical(catalogue_.installation().home());
  const fs::path target = fs::weakly_canonical(folder);
  // True when every component of home starts target, so home itself and anything below it is
  // refused; a sibling such as /opt/ab beside home /opt/a differs in its last component and
  // passes.
  if (std::mismatch(home.begin(), home.end(), target.begin(), target.end()).first == home.end()) {
    prompter_.message("The installation folder " + target.string() + " is not cleared.",
                      MessageKind::Error);
    return false;
  }
  const std::string question = std::string(kClearDiskQuestion) + "\r" + target.string() +
                               " holds " + std::to_string(others.size()) +
                               " file(s); they will be deleted.";
  if (!prompter_.confirm(question, MessageKind::Warning)) return false;
  // This remove overload throws on failure; the error reaches BtnStartClick after any earlier
  // files are already gone.
  for (const auto& p : others) fs::remove(p);
  return true;
}

bool TFormZip2::run() {
  const fs::path archive = ss(file_->text());
  const std::string password = ss(password_->text());
  BarProgress progress(*this);
  if (mode_ == Mode::Backup) {
    if (!utilities::askBeforeBackup(archive, prompter_)) return false;
    // Clearing comes after the overwrite question and before writing, and it spares the file with
    // the archive's name.
    if (clearDisk_->isChecked() && !clearDisk(archive)) return false;
    utilities::backupCompany(catalogue_, code_, archive, password, progress);
    status_->setText(qs(utilities::kAddCompleted));
    prompter_.message(utilities::kAddCompleted, MessageKind::Information);
  } else {
    if (!utilities::askBeforeRestore(code_, archive, prompter_)) return false;
    utilities::restoreCompany(catalogue_, code_, archive, password, progress);
    status_->setText("Restore completed.");
  }
  // Reached only when the command returned, so a thrown run closes the dialog with finished()
  // still false.
  finished_ = true;
  return true;
}

}  // namespace asset8::gui
