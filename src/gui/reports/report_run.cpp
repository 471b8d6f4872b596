/*
 * Runs report builds for the print dialogs behind a modal progress window. Each outcome becomes
 * either a value or a message told through the prompter together with nullopt. The file also
 * derives a document's page layout and builds the standard button row of a print dialog.
 */
#include "gui/reports/report_run.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPrinterInfo>
#include <QPushButton>

#include "app/session.h"
#include "core/error.h"
#include "gui/app/form_msg.h"
#include "reports/pages.h"

namespace asset8::gui {

namespace {

// The progress window of a report: a Cancel button that asks what Esc asks, and modal so
// that the dialog underneath is not pressed again while the report is being built.
class ReportProgress {
 public:
  // The constructor sets the wait cursor and the destructor restores it and closes the window, so
  // leaving the scope in guarded undoes both even when the build throws. Cancel sends an Esc key
  // press to the window, so it takes the same path as the key.
  ReportProgress(Prompter& prompter, QWidget* parent) : window_(prompter, parent) {
    window_.setWindowModality(Qt::ApplicationModal);
    auto* cancel = new QPushButton("Cancel", &window_);
    cancel->setObjectName("BtnCancel");
    window_.layout()->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, &window_, [this] {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&window_, &esc);
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~ReportProgress() {
    QApplication::restoreOverrideCursor();
    window_.finish();
  }
  ReportProgress(const ReportProgress&) = delete;
  ReportProgress& operator=(const ReportProgress&) = delete;

  Progress& progress() { return window_; }

 private:
  TFormMsg window_;
};

// A BusinessError becomes a warning and any other std::exception an error; a Stopped run returns
// nullopt without a message. The message is shown only after the block closes the progress window.
template <class Result, class Make>
std::optional<Result> guarded(Prompter& prompter, QWidget* parent, Make make) {
  std::optional<Result> result;
  std::optional<std::string> refusal;
  MessageKind kind = MessageKind::Warning;
  {
    ReportProgress progress(prompter, parent);
    try {
      result = make(progress.progress());
    } catch (const BusinessError& e) {
      refusal = e.what();
    } catch (const reports::Stopped&) {
      result.reset();
    } catch (const std::exception& e) {
      // A store failure: nothing printed, the engine's message told.
      refusal = e.what();
      kind = MessageKind::Error;
    }
  }
  // Told once the progress window and the wait cursor are gone.
  if (refusal) prompter.message(*refusal, kind);
  return result;
}

}  // namespace

std::optional<reports::Document> runReport(const app::Session& session,
                                           const reports::ReportRequest& request,
                                           Prompter& prompter, QWidget* parent) {
  return guarded<reports::Document>(prompter, parent, [&](Progress& progress) {
    return reports::produceReport(session, request, progress);
  });
}

std::optional<reports::ReportData> runReportData(const app::Session& session,
                                                 const reports::ReportRequest& request,
                                                 Prompter& prompter, QWidget* parent) {
  // An unknown report code gives nullopt without any message.
  const reports::ReportDefinition* report = reports::findReport(request.code);
  if (!report) return std::nullopt;
  return guarded<reports::ReportData>(prompter, parent, [&](Progress& progress) {
    return report->build(session, request, progress);
  });
}

// An empty paper name takes the default printer's page size when one is available and valid;
// otherwise the size from pageLayoutFor is kept.
QPageLayout paperOf(const reports::PageSetup& page) {
  QPageLayout layout = reports::pageLayoutFor(page);
  if (page.paper.empty()) {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
      layout.setPageSize(printer.defaultPageSize());
  }
  return layout;
}

QHBoxLayout* printDialogButtons(QDialog& dialog, const app::Session& session, QPushButton* action,
                                QPushButton* edit, QWidget* leading) {
  // The action is the default button, so Enter runs it; the edit button does not take Enter and is
  // shown only to the service user.
  action->setDefault(true);
  edit->setObjectName("BtnEditReport");
  edit->setAutoDefault(false);
  edit->setVisible(session.isServiceUser());
  auto* close = new QPushButton("Close", &dialog);
  close->setObjectName("BtnClose");
  close->setAutoDefault(false);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  if (leading) buttons->addWidget(leading);
  buttons->addStretch();
  buttons->addWidget(action);
  buttons->addWidget(edit);
  buttons->addWidget(close);
  return buttons;
}

}  // namespace asset8::gui
