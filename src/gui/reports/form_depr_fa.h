#pragma once

#include <QDialog>
#include <string>

#include "core/prompter.h"
#include "reports/request.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace asset8::app {
class Session;
}

namespace asset8::gui {

// TFmDeprFa, the print dialog of the depreciation report by asset (NDEPR) and of the
// assets added (NEADD): the asset range, and for NEADD the period range.
class TFmDeprFa final : public QDialog {
  Q_OBJECT
 public:
  TFmDeprFa(const app::Session& session, std::string code, Prompter& prompter,
            QWidget* parent = nullptr);

  QComboBox* fromAsset() const { return fromAsset_; }
  QComboBox* toAsset() const { return toAsset_; }
  QComboBox* fromPeriod() const { return fromPeriod_; }
  QComboBox* toPeriod() const { return toPeriod_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* editButton() const { return edit_; }

  // The options as they stand.
  reports::ReportRequest request() const;

 public slots:
  void okClick();
  void editReportClick();

 private:
  void presetAssetRange();

  const app::Session& session_;
  std::string code_;
  Prompter& prompter_;
  QComboBox* fromAsset_;
  QComboBox* toAsset_;
  QComboBox* fromPeriod_;
  QComboBox* toPeriod_;
  QPushButton* ok_;
  QPushButton* edit_;
};

}  // namespace asset8::gui
