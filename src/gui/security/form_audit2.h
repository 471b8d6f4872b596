#pragma once

#include <memory>

#include "app/session.h"
#include "gui/common/table_grid.h"
#include "security/audit.h"

class QComboBox;
class QDateEdit;
class QDialog;

namespace asset8::gui {

// TFormAudit2 "Audit trail ": the logged operations of a range of users and dates, the
// field changes of the one chosen, the printed trail and its clearing.
class TFormAudit2 final : public QDialog {
  Q_OBJECT
 public:
  TFormAudit2(app::Session& session, Prompter& prompter, QWidget* parent = nullptr,
              Date today = Date::today());
  ~TFormAudit2() override;

  TableGrid* headers() const { return headers_; }
  TableGrid* details() const { return details_; }
  QComboBox* fromId() const { return fromId_; }
  QComboBox* toId() const { return toId_; }
  QDateEdit* fromDate() const { return fromDate_; }
  QDateEdit* toDate() const { return toDate_; }
  const security::AuditRange& range() const { return range_; }

 public slots:
  // "Range Selection".
  void BtnRangeClick();
  void BtnPrintClick();
  void BtnClearClick();

 private:
  class Headers;
  class Details;
  std::optional<security::AuditRange> typedRange();

  app::Session& session_;
  Prompter& prompter_;
  security::AuditRange range_;
  std::int64_t trnno_ = 0;
  std::unique_ptr<Headers> headerSource_;
  std::unique_ptr<Details> detailSource_;
  QComboBox* fromId_;
  QComboBox* toId_;
  QDateEdit* fromDate_;
  QDateEdit* toDate_;
  TableGrid* headers_ = nullptr;
  TableGrid* details_ = nullptr;
};

}  // namespace asset8::gui
