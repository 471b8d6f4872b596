/*
 * Declares the financial-year dialog. It holds references to the session and prompter, a
 * FinancialPeriodSetup over the session's store, and the loaded years with the index of the shown
 * one. An optional draft marks insert mode.
 */
#pragma once

#include <QDialog>
#include <optional>

#include "app/session.h"
#include "core/prompter.h"
#include "periods/calendar.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace asset8::gui {

// TFmFinPeriod "Global Period Setting": the financial years and their periods.
class TFmFinPeriod final : public QDialog {
  Q_OBJECT
 public:
  TFmFinPeriod(app::Session& session, bool writable, Prompter& prompter, QWidget* parent = nullptr);

  int currentYear() const;
  // Both accessors return widgets the dialog owns and deletes.
  QTableWidget* periodGrid() const { return grid_; }
  QDateEdit* startBox() const { return start_; }
  bool inserting() const { return draft_.has_value(); }

 public slots:
  void BtnNewClick();
  void BtnSaveClick();
  void BtnCancelClick();
  void BtnDeleteClick();
  void moveTo(int index);

 private:
  void load(int year);
  void showYear(const periods::FinancialYear& fy);
  void updateButtons();

  app::Session& session_;
  periods::FinancialPeriodSetup setup_;
  Prompter& prompter_;
  // The caller's flag combined with the session not being view-only.
  bool writable_;
  std::vector<periods::FinancialYear> years_;
  // Index into years_ of the shown year, or -1 when years_ is empty.
  int index_ = -1;
  // Set between New and a successful Save or Cancel; while set, navigation and Delete are off.
  std::optional<periods::FinancialYear> draft_;

  QSpinBox* year_;
  QDateEdit* start_;
  QLabel* end_;
  QTableWidget* grid_;
  QPushButton* first_;
  QPushButton* prior_;
  QPushButton* next_;
  QPushButton* last_;
  QPushButton* new_;
  QPushButton* save_;
  QPushButton* cancel_;
  QPushButton* delete_;
  QPushButton* regenerate_;
};

}  // namespace asset8::gui
