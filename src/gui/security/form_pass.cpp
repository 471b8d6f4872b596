/*
 * Implements the user maintenance screen over a security::UserMaintenance, users_, which holds the
 * user being edited while the widgets mirror its fields. chooseUser or New starts an edit, and
 * showUser copies that user into the boxes and rebuilds the rights grid. Save writes the boxes
 * back into users_.fields() and saves; Delete, Cancel and Reset act on users_ directly. The
 * filling_ flag is raised while the code itself sets widgets, so the renew and grid change
 * handlers ignore those changes. Calls that can throw go through attempt, which shows the
 * exception text.
 */
#include "gui/security/form_pass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/common/message_prompter.h"
#include "gui/query/form_query.h"
#include "query/apply.h"
#include "security/passwords.h"

namespace asset8::gui {

namespace {

QString dateText(const Date& d) {
  // A zero date shows as "never"; any other date shows in ISO form.
  return d.isZero() ? QString("never") : qs(d.toIso());
}

}  // namespace

TFormPass::TFormPass(app::Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      // Closing the screen builds the logged-in user's preset condition again.
      users_(session,
             [](db::Store& store, const std::string& id, Prompter& asking) {
               // Every call passes a fresh flag set to false.
               bool wantsCurrentValues = false;
               return query::presetCondition(store, id, asking, wantsCurrentValues);
             }),
      id_(new QLineEdit(this)),
      lookup_(new QComboBox(this)),
      name_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      query_(new QComboBox(this)),
      viewData_(new QCheckBox("View Data Only", this)),
      audit_(new QCheckBox("Audit Trail", this)),
      hideWage_(new QCheckBox("Hide Wage", this)),
      renew_(new QSpinBox(this)),
      effective_(new QLabel(this)),
      expires_(new QLabel(this)),
      printer_(new QComboBox(this)),
      grid_(new QTableWidget(this)) {
  setObjectName("TFormPass");
  setWindowTitle("Password Setup");
  id_->setObjectName("EditID");
  id_->setMaxLength(8);
  // Upper-cases as typed; unlike the login box, the cursor position is not restored here.
  connect(id_, &QLineEdit::textEdited, id_,
          [this](const QString& t) { id_->setText(t.toUpper()); });
  connect(id_, &QLineEdit::returnPressed, this, &TFormPass::chooseUser);
  lookup_->setObjectName("UserLookup");
  connect(lookup_, &QComboBox::activated, this, [this](int i) {
    // Index 0 is the "(users)" heading, so picking it does nothing; any other entry fills the ID
    // box and loads that user.
    if (i <= 0) return;
    id_->setText(lookup_->itemText(i));
    chooseUser();
  });
  name_->setObjectName("EditName");
  name_->setMaxLength(30);
  // A password is typed, never shown: the box starts empty and keeps the stored one
  // unless something is typed in it.
  password_->setObjectName("EditPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(static_cast<int>(security::kMaxPasswordLength));
  password_->setPlaceholderText("(unchanged)");
  query_->setObjectName("QueryAccess");
  // The item data is the stored flag, "N" or "T", which BtnSaveClick writes back; the text is only
  // what is shown.
  query_->addItem("No", "N");
  query_->addItem("Yes", "T");
  // "Yes" for a user with an ID opens the query generator on that user's preset query.
  connect(query_, &QComboBox::activated, this, [this] {
    const std::string id = ss(id_->text().trimmed().toUpper());
    // Picking "No", or having an empty ID, opens nothing.
    if (query_->currentData().toString() != "T" || id.empty()) return;
    TFormQuery preset(session_, id, prompter_, this);
    preset.exec();
  });
  viewData_->setObjectName("CheckViewData");
  audit_->setObjectName("CheckAudit");
  hideWage_->setObjectName("CheckHideWage");
  renew_->setObjectName("RenewPeriod");
  renew_->setRange(0, 120);
  renew_->setSuffix(" months");
  connect(renew_, &QSpinBox::valueChanged, this, [this](int months) {
    // Changes made while filling, or with no user loaded, are ignored; otherwise the months go
    // straight into users_ and the expiry label shows the date users_ then holds.
    if (filling_ || !users_.editing()) return;
    users_.setRenewPeriod(months);
    expires_->setText(dateText(users_.user().expiredDate));
  });
  printer_->setObjectName("PrinterBox");
  // An empty string as data stands for the default printer.
  printer_->addItem("(default printer)", QString());
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  for (int i = 0; i < printers.size(); ++i)
    printer_->addItem(printers[i] + "\t" + QString::number(i), QString::number(i));

  auto* reset = new QPushButton("<- Reset", this);
  reset->setObjectName("BtnReset");
  connect(reset, &QPushButton::clicked, this, &TFormPass::BtnResetClick);

  auto* user = new QGroupBox("User", this);
  auto* uf = new QFormLayout(user);
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(id_);
  idRow->addWidget(lookup_, 1);
  uf->addRow("User ID", idRow);
  uf->addRow("Name", name_);
  auto* pwRow = new QHBoxLayout;
  pwRow->addWidget(password_);
  pwRow->addWidget(reset);
  uf->addRow("Password", pwRow);
  uf->addRow("Query Access", query_);
  uf->addRow("", viewData_);
  uf->addRow("", audit_);
  uf->addRow("", hideWage_);
  uf->addRow("Renew Period", renew_);
  uf->addRow("Effective Date", effective_);
  uf->addRow("Expiry Date", expires_);
  uf->addRow("Printer", printer_);

  grid_->setObjectName("GridRights");
  grid_->setColumnCount(4);
  grid_->setHorizontalHeaderLabels({"Description", "Read", "Write", "Delete"});
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  connect(grid_, &QTableWidget::cellChanged, this, &TFormPass::rightChanged);
  auto* all = new QPushButton("Select All", this);
  all->setObjectName("BtnSelectAll");
  auto* none = new QPushButton("UnSelect All", this);
  none->setObjectName("BtnUnselectAll");
  connect(all, &QPushButton::clicked, this, [this] {
    users_.selectAll(true);
    fillRights();
  });
  connect(none, &QPushButton::clicked, this, [this] {
    users_.selectAll(false);
    fillRights();
  });
  auto* rights = new QGroupBox("Access Rights", this);
  auto* rl = new QVBoxLayout(rights);
  rl->addWidget(grid_);
  auto* selectRow = new QHBoxLayout;
  selectRow->addWidget(all);
  selectRow->addWidget(none);
  selectRow->addStretch();
  rl->addLayout(selectRow);

  // Makes a named button that does not take Enter as its default and connects it to the given
  // slot.
  auto button = [this](const char* name, const char* caption, void (TFormPass::*slot)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto* buttons = new QHBoxLayout;
  QPushButton* newButton = button("BtnNew", "&New", &TFormPass::BtnNewClick);
  QPushButton* save = button("BtnSave", "&Save", &TFormPass::BtnSaveClick);
  QPushButton* del = button("BtnDelete", "&Delete", &TFormPass::BtnDeleteClick);
  QPushButton* cancel = button("BtnCancel", "&Cancel", &TFormPass::BtnCancelClick);
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  close->setAutoDefault(false);
  // Close goes through reject and so through done below, which closes users_.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  for (QPushButton* b : {newButton, save, del, cancel}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(close);

  auto* columns = new QHBoxLayout;
  columns->addWidget(user);
  columns->addWidget(rights, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);
  resize(900, 560);

  // These widgets are enabled only while a user is loaded; the ID box, the lookup and New stay
  // usable to pick or start a user.
  editors_ = {name_, password_, query_, viewData_, audit_, hideWage_, renew_, printer_,
              grid_, all,       none,   save,      del,    cancel,    reset};
  fillUsers();
  fillRights();
  setEditing(false);
}

// Any exception from the action becomes an error message; whatever the action did before the throw
// stays done.
void TFormPass::attempt(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

void TFormPass::fillUsers() {
  lookup_->clear();
  // The placeholder sits at index 0, so user IDs start at index 1, which the activated handler
  // relies on.
  lookup_->addItem("(users)");
  for (const std::string& id : users_.userIds()) lookup_->addItem(qs(id));
}

int TFormPass::rightsRow(const std::string& menu) const {
  // menus_ runs parallel to the grid rows, so the index found is the grid row.
  for (size_t i = 0; i < menus_.size(); ++i)
    if (menus_[i] == menu) return static_cast<int>(i);
  return -1;
}

void TFormPass::fillRights() {
  // setItem emits cellChanged, so rightChanged must be muted while the rows are rebuilt.
  filling_ = true;
  const std::vector<security::RightRow> rows = users_.rights();
  grid_->setRowCount(static_cast<int>(rows.size()));
  menus_.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    const security::RightRow& r = rows[i];
    const int row = static_cast<int>(i);
    // menus_ is rebuilt in the same order as the rows, keeping row i tied to menu i.
    menus_.push_back(r.menu);
    auto* desc = new QTableWidgetItem(qs(r.description));
    desc->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The functions are highlighted; a "-" marks a line under one.
    if (!r.description.starts_with("-")) {
      QFont f = desc->font();
      f.setBold(true);
      desc->setFont(f);
    }
    grid_->setItem(row, 0, desc);
    auto mode = [&](int col, bool on, bool applicable) {
      auto* item = new QTableWidgetItem(applicable ? QString() : QString("n/a"));
      if (applicable) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setFlags(Qt::NoItemFlags);  // "B": the mode does not apply here
      }
      grid_->setItem(row, col, item);
    };
    // Read always applies. A mode of "N" gives an unchecked box, "B" a disabled "n/a" cell, and
    // any other value a checked box.
    mode(kRead, r.access, true);
    mode(kWrite, r.writeMode != "N", r.writeMode != "B");
    mode(kDelete, r.deleteMode != "N", r.deleteMode != "B");
  }
  filling_ = false;
}

void TFormPass::rightChanged(int row, int col) {
  // Column 0 is text, and rows outside menus_ have no menu, so both are skipped, as is any change
  // made while filling.
  if (filling_ || col == 0 || row < 0 || row >= static_cast<int>(menus_.size())) return;
  auto checked = [this, row](int c) {
    const QTableWidgetItem* item = grid_->item(row, c);
    return item && item->checkState() == Qt::Checked;
  };
  // Only the clicked column's mode is filled in; the other stays unset. Read is always sent as its
  // current check state.
  std::optional<std::string> write;
  std::optional<std::string> del;
  if (col == kWrite) write = checked(kWrite) ? "Y" : "N";
  if (col == kDelete) del = checked(kDelete) ? "Y" : "N";
  attempt([&] { users_.setRight(menus_[static_cast<size_t>(row)], checked(kRead), write, del); });
}

void TFormPass::setEditing(bool on) {
  for (QWidget* w : editors_) w->setEnabled(on);
  // Delete needs a stored user.
  findChild<QPushButton*>("BtnDelete")->setEnabled(on && !id_->text().isEmpty());
}

void TFormPass::clear() {
  // Set while clearing so no handler reacts to the emptied boxes.
  filling_ = true;
  id_->clear();
  name_->clear();
  password_->clear();
  effective_->clear();
  expires_->clear();
  filling_ = false;
  // The grid is rebuilt from what users_.rights() returns after the clear.
  fillRights();
  setEditing(false);
}

void TFormPass::showUser() {
  const security::UserFields& u = users_.user();
  filling_ = true;
  id_->setText(qs(u.id));
  name_->setText(qs(u.name));
  password_->clear();
  // Index 1 is "Yes", stored as "T"; any other value shows "No".
  query_->setCurrentIndex(u.query == "T" ? 1 : 0);
  viewData_->setChecked(u.viewData == "T");
  audit_->setChecked(u.audit == "T");
  hideWage_->setChecked(u.hideWage == "T");
  renew_->setValue(static_cast<int>(u.renewPeriod));
  effective_->setText(dateText(u.effDate));
  expires_->setText(dateText(u.expiredDate));
  // findData gives -1 for a printer not in the list, so max clamps it to 0, the default printer.
  printer_->setCurrentIndex(std::max(0, printer_->findData(qs(u.printer))));
  filling_ = false;
  fillRights();
  setEditing(true);
}

void TFormPass::chooseUser() {
  const std::string id = ss(id_->text().trimmed().toUpper());
  if (id.empty()) return;
  attempt([&] {
    // Any edit in progress is cancelled first, so unsaved changes to the previous user are
    // dropped.
    users_.cancel();
    users_.edit(id);
    showUser();
  });
}

void TFormPass::BtnNewClick() {
  attempt([this] {
    users_.cancel();
    // The new user's defaults are shown; then the ID is cleared so it can be typed.
    users_.create();
    showUser();
    id_->clear();
    id_->setFocus();
  });
  setEditing(true);
}

void TFormPass::BtnSaveClick() {
  // With no user loaded, Save does nothing.
  if (!users_.editing()) return;
  attempt([this] {
    security::UserFields& f = users_.fields();
    f.id = ss(id_->text().trimmed().toUpper());
    f.name = ss(name_->text());
    f.query = ss(query_->currentData().toString());
    f.viewData = viewData_->isChecked() ? "T" : "N";
    f.audit = audit_->isChecked() ? "T" : "N";
    f.hideWage = hideWage_->isChecked() ? "T" : "N";
    f.printer = ss(printer_->currentData().toString());
    // An empty box keeps the stored password; only typed text reaches setPassword.
    if (!password_->text().isEmpty()) users_.setPassword(ss(password_->text()));
    users_.save();
    fillUsers();
    // After saving, the lookup is reloaded and the form is cleared and locked.
    clear();
  });
}

void TFormPass::BtnDeleteClick() {
  if (!users_.editing()) return;
  attempt([this] {
    users_.remove();
    fillUsers();
    clear();
  });
}

void TFormPass::BtnCancelClick() {
  users_.cancel();
  clear();
}

void TFormPass::BtnResetClick() {
  // Reset needs a loaded user with an ID in the box.
  if (!users_.editing() || id_->text().isEmpty()) return;
  attempt([this] { users_.reset(prompter_); });
}

void TFormPass::done(int result) {
  // Every way of closing (Close, Escape, accept) runs users_.close; if it throws, the message
  // shows and the dialog still closes.
  attempt([this] { users_.close(); });
  QDialog::done(result);
}

}  // namespace asset8::gui
