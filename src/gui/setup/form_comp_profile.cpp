/*
 * Edits the company-parameter row of setup::CompanyParameters in a dialog of line edits, combo
 * boxes and read-only check boxes, all kept in editors_ by field name. load copies the row into
 * the editors through setText. BtnSaveClick sends the editable fields back through save and then
 * reloads. relabel keeps two labels and the initial-percent box in step with three combos. Closing
 * passes through reject, which asks params_ to close first.
 */
#include "gui/setup/form_comp_profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/error.h"
#include "gui/common/message_prompter.h"

namespace asset8::gui {

namespace {
using Choices = std::vector<std::pair<const char*, const char*>>;  // code, caption
}  // namespace

TFm_CompProfile::TFm_CompProfile(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      params_(session),
      prompter_(prompter),
      factorLabel_(new QLabel(this)),
      allowanceLabel_(new QLabel(this)),
      save_(new QPushButton("&Save", this)) {
  setObjectName("TFm_CompProfile");
  setWindowTitle(qs(params_.title()));

  // Each helper names its widget after the field and registers it in editors_, which load, text
  // and the save loop all iterate; registering the same field name twice would replace the first
  // entry.
  auto line = [this](const char* field, int width = 0) {
    auto* e = new QLineEdit(this);
    e->setObjectName(field);
    if (width) e->setMaxLength(width);
    editors_[field] = e;
    return e;
  };
  auto combo = [this](const char* field, const Choices& choices) {
    auto* c = new QComboBox(this);
    c->setObjectName(field);
    for (const auto& [code, caption] : choices) c->addItem(caption, QString(code));
    editors_[field] = c;
    return c;
  };
  auto flag = [this](const char* field, const char* caption) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(field);
    c->setEnabled(false);  // shown, not editable
    editors_[field] = c;
    return c;
  };
  // The currency list starts with an empty code, so a parameter with no currency still has an
  // entry; the rest come from the CUR code list.
  Choices currencies{{"", ""}};
  // Choices holds const char* pointers, so the strings live in curRows first; currencies points
  // into curRows, which must stay unchanged while the combos are filled.
  std::vector<std::pair<std::string, std::string>> curRows;
  session_.store().each(
      db::Read("CODE", {db::eq("CATEGORY", "CUR")}, {"CODE"}), [&](const db::Record& r) {
        // Each caption reads as description then code, e.g. "Euro  (EUR)" for code EUR.
        curRows.emplace_back(r.str("CODE"), r.str("DESC") + "  (" + r.str("CODE") + ")");
        return true;
      });
  for (const auto& [code, caption] : curRows)
    currencies.emplace_back(code.c_str(), caption.c_str());

  auto* profile = new QGroupBox("Company Profile", this);
  auto* pf = new QFormLayout(profile);
  pf->addRow("Co Registration No", line("CO_REG", 20));
  pf->addRow("Company", line("COMPANY", 40));
  pf->addRow("Address", line("CADDR1", 40));
  pf->addRow("", line("CADDR2", 40));
  pf->addRow("", line("CADDR3", 40));
  pf->addRow("Postal", line("CPOSTAL_CODE", 8));
  pf->addRow("Tel No", line("TEL_NO", 14));
  pf->addRow("Fax No", line("FAX", 14));
  pf->addRow("E-mail A/c", line("E-MAIL", 30));
  pf->addRow("Date Format",
             combo("DATE_FORMAT", {{"DD/MM/YYYY", "DD/MM/YYYY"}, {"MM/DD/YYYY", "MM/DD/YYYY"}}));
  pf->addRow("Standard Currency display", combo("STD_CURRENCY", currencies));
  pf->addRow("Atl. Currency display", combo("ALT_CURRENCY", currencies));
  pf->addRow("Exchange Rate", line("CURR_EXG_RATE"));
  pf->addRow("", flag("IS_13_PERIOD", "Use 13 Financial Periods"));

  auto* depr = new QGroupBox("Depreciation", this);
  auto* df = new QFormLayout(depr);
  df->addRow("Default depreciation Method",
             combo("DEFAULT_DEPR", {{"SLY", "SLY - Straight line By Years"},
                                    {"SLP", "SLP - Straight line By Percentage"},
                                    {"SLM", "SLM - Straight line By Months"}}));
  // factorLabel_ starts empty; relabel, called at the end of load, gives it its text from the
  // chosen method.
  df->addRow(factorLabel_, line("DEP_FACTOR"));
  auto* residual = new QHBoxLayout;
  residual->addWidget(line("RESIDUAL"));
  residual->addWidget(new QLabel("By", this));
  residual->addWidget(combo("RESIDUAL_BY", {{"1", "By Fixed Amount"}, {"2", "By Percentage"}}));
  df->addRow("Residual", residual);
  df->addRow("",
             combo("STD_ISPRORATE_FULL", {{"F", "Full (yearly)"}, {"P", "Prorated (monthly)"}}));
  df->addRow("Default start depreciation period",
             combo("DEF_DEPR_PERIOD_OPT", {{"1", "Period as purchase date"},
                                           {"2", "Next Period of Purchase date"},
                                           {"3", "Period 1"}}));
  df->addRow("Default. Rev. start dep. period",
             combo("DEF_REV_PERIOD_OPT", {{"1", "Period as Revalue date"},
                                          {"2", "Next Period of Revalue date"},
                                          {"3", "Period 1"}}));
  df->addRow("Residue#",
             combo("RESIDUE_LAST", {{"N", "STD"}, {"Y", "Deduct Residue at last Depr Period"}}));
  df->addRow("", flag("IS_MTH_DEP_LOCK", "Monthly Depreciation entry automatic lock"));

  auto* ca = new QGroupBox("Capital Allowance", this);
  auto* cf = new QFormLayout(ca);
  cf->addRow("Capital Allowance Computation Method",
             combo("CA_METHOD", {{"F", "Full"}, {"L", "Less initial amount"}}));
  cf->addRow("Percent", line("CA_INITIAL_PERCENT"));
  cf->addRow("Method", combo("CA_FACTOR", {{"L", "Year"}, {"R", "Percentage"}}));
  cf->addRow(allowanceLabel_, line("CA_ALLW_FACTOR"));

  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  save_->setObjectName("BtnSave");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(close);

  auto* right = new QVBoxLayout;
  right->addWidget(depr);
  right->addWidget(ca);
  right->addStretch();
  auto* columns = new QHBoxLayout;
  columns->addWidget(profile, 1);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, &TFm_CompProfile::BtnSaveClick);
  connect(close, &QPushButton::clicked, this, &TFm_CompProfile::BtnCloseClick);
  // A change in any of these three combos runs relabel, which refreshes both labels and the
  // initial-percent box.
  for (const char* f : {"DEFAULT_DEPR", "CA_METHOD", "CA_FACTOR"})
    connect(static_cast<QComboBox*>(editors_[f]), &QComboBox::currentIndexChanged, this,
            &TFm_CompProfile::relabel);
  // Enter moves to the next box.
  for (auto& [name, w] : editors_)
    if (auto* e = qobject_cast<QLineEdit*>(w))
      connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

  // load runs after the connections are made, so index changes made while filling the three combos
  // also reach relabel.
  save_->setVisible(params_.saveVisible());
  load();
  // Read-only mode locks only line edits and combos, because the flag helper already disabled
  // every check box.
  if (params_.readOnly()) {
    for (auto& [name, w] : editors_) {
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(true);
      if (auto* c = qobject_cast<QComboBox*>(w)) c->setEnabled(false);
    }
  }
}

// Looks the name up with find, so an unknown field gives nullptr and adds no entry to editors_.
QWidget* TFm_CompProfile::editor(const std::string& field) const {
  auto it = editors_.find(field);
  return it == editors_.end() ? nullptr : it->second;
}

// Dispatches on the widget type; a null or unmatched widget fails every qobject_cast, and nothing
// happens.
void TFm_CompProfile::setText(const std::string& field, const QString& value) {
  QWidget* w = editor(field);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Combos are matched by item data, which is the stored code, not by the visible caption.
    int i = c->findData(value);
    if (i < 0 && value.isEmpty()) i = 0;  // an empty field shows the first choice
    if (i < 0) {
      c->addItem(value, value);  // a stored value the list does not offer is still shown
      i = c->count() - 1;
    }
    c->setCurrentIndex(i);
  }
  // Only "T" ticks a check box; any other value, an empty one included, clears it.
  if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(value == "T");
}

// Combos return the code held as item data, check boxes return "T" or "F", and an unknown field
// returns an empty string.
QString TFm_CompProfile::text(const std::string& field) const {
  QWidget* w = editor(field);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentData().toString();
  if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? "T" : "F";
  return {};
}

void TFm_CompProfile::load() {
  const db::Record row = params_.row();
  for (const auto& [name, w] : editors_) {
    // Editors whose name is not a field of the row's table are skipped and keep whatever they
    // already showed.
    const db::FieldDef* f = row.table().field(name);
    if (!f) continue;
    const db::Value& v = row.get(db::FieldName::runtime(name));
    QString value;
    // Money fields are formatted to 2 places, except CURR_EXG_RATE, which gets 4.
    if (f->type == db::FieldType::Money)
      value = qs(v.toMoney().toString(name == "CURR_EXG_RATE" ? 4 : 2));
    else
      value = qs(v.toString());
    setText(name, value);
  }
  // relabel runs once every field is set, so the labels match the loaded choices even when no
  // combo index changed.
  relabel();
}

void TFm_CompProfile::relabel() {
  // Both labels and the enabled state of CA_INITIAL_PERCENT are chosen from the stored codes of
  // the combos, not from their captions.
  factorLabel_->setText(qs(setup::CompanyParameters::factorLabel(ss(text("DEFAULT_DEPR")))));
  allowanceLabel_->setText(qs(setup::CompanyParameters::allowanceLabel(ss(text("CA_FACTOR")))));
  editor("CA_INITIAL_PERCENT")
      ->setEnabled(setup::CompanyParameters::initialPercentEnabled(ss(text("CA_METHOD"))));
}

// Only names that findParameterField knows and marks editable go into the change list, so
// read-only flags and unknown names are never sent.
void TFm_CompProfile::BtnSaveClick() {
  setup::Changes changes;
  for (const auto& [name, w] : editors_) {
    const setup::ParameterField* pf = setup::findParameterField(name);
    if (!pf || !pf->editable) continue;
    changes.emplace_back(name, db::Value(ss(text(name))));
  }
  // If save throws, the error is shown and the user's edits stay on screen, because load runs only
  // after save returns.
  try {
    params_.save(changes);
    load();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

// Close passes through reject, so it meets the same close check as Esc.
void TFm_CompProfile::BtnCloseClick() {
  reject();
}

// params_.close() decides whether the dialog may close. A BusinessError is shown as information
// and keeps the dialog open. Any other exception is shown as an error, and the dialog closes
// anyway.
void TFm_CompProfile::reject() {
  try {
    params_.close();
  } catch (const BusinessError& e) {
    prompter_.message(e.what(), MessageKind::Information);
    return;  // stays open
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
  QDialog::reject();
}

}  // namespace asset8::gui
