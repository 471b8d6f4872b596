#pragma once

#include <QPageLayout>
#include <optional>

#include "core/prompter.h"
#include "reports/catalog.h"

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace asset8::app {
class Session;
}

namespace asset8::gui {

// Makes the report of a print dialog's options behind the progress window, with the wait
// cursor. The progress window is modal while the report is built, so the desktop repaints
// and takes the user's Cancel (or Esc) but nothing else. The report's own messages ("No
// Category Selected !", ...) are told through the prompter; nullopt then, and when the
// user stopped the run.
std::optional<reports::Document> runReport(const app::Session& session,
                                           const reports::ReportRequest& request,
                                           Prompter& prompter, QWidget* parent);

// The same for the data alone (the layout editor re-makes its document from it).
std::optional<reports::ReportData> runReportData(const app::Session& session,
                                                 const reports::ReportRequest& request,
                                                 Prompter& prompter, QWidget* parent);

// The paper a document prints on: the layout's, else the default printer's (A4 when the
// machine has no printer), with the layout's orientation and margins.
QPageLayout paperOf(const reports::PageSetup& page);

// The button row of a print dialog, after `leading` (may be null): the dialog's action as
// its default button, "Edit Report" (shown to the service user only) and Close.
QHBoxLayout* printDialogButtons(QDialog& dialog, const app::Session& session, QPushButton* action,
                                QPushButton* edit, QWidget* leading = nullptr);

}  // namespace asset8::gui
