#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "app/session.h"
#include "core/prompter.h"
#include "setup/parameters.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace asset8::gui {

// TFm_CompProfile "Company Parameter": the FASYS row of the working year.
class TFm_CompProfile final : public QDialog {  // NOLINT(readability-identifier-naming)
  Q_OBJECT
 public:
  TFm_CompProfile(app::Session& session, Prompter& prompter, QWidget* parent = nullptr);

  // The editor of a field, by FASYS field name (QLineEdit, QComboBox or QCheckBox).
  QWidget* editor(const std::string& field) const;
  QLabel* factorLabel() const { return factorLabel_; }
  QLabel* allowanceLabel() const { return allowanceLabel_; }

 public slots:
  void BtnSaveClick();
  void BtnCloseClick();

 protected:
  void reject() override;

 private:
  void load();
  void setText(const std::string& field, const QString& text);
  QString text(const std::string& field) const;
  void relabel();

  app::Session& session_;
  setup::CompanyParameters params_;
  Prompter& prompter_;
  std::map<std::string, QWidget*> editors_;
  QLabel* factorLabel_;
  QLabel* allowanceLabel_;
  QPushButton* save_;
  bool closing_ = false;
};

}  // namespace asset8::gui
