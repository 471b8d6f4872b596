/*
 * Edits the field captions of one register screen at a time through the nested Captions source
 * over setup::FieldCaptions. Captions reads the screen through a reference to form_, so
 * chooseScreen only changes form_ and reloads the grid. When the structure is editable, the
 * default-value and length columns become editable and a Type column and a New Field button are
 * added.
 */
#include "gui/setup/form_fa_mod_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/common/message_prompter.h"

namespace asset8::gui {

class TFmFAModField::Captions final : public GridSource {
 public:
  Captions(setup::FieldCaptions& captions, const std::string& form)
      : captions_(captions), form_(form) {}
  std::vector<db::Record> rows() const override { return captions_.list(form_); }
  bool readOnly() const override { return captions_.readOnly(); }
  bool canInsert() const override { return captions_.structureEditable(); }
  std::string keyOf(const db::Record& row) const override { return row.str("COMPONENT_NAME"); }
  void add(const setup::Changes& changes) override { captions_.addField(form_, changes); }
  void edit(const db::Record& row, const setup::Changes& changes) override {
    // A change of CUR_FIELDNAME alone goes through setCaption; any other change list, even one
    // that also holds CUR_FIELDNAME, goes through editField.
    if (changes.size() == 1 && changes.front().first == "CUR_FIELDNAME")
      captions_.setCaption(form_, keyOf(row), changes.front().second.toString());
    else
      captions_.editField(form_, keyOf(row), changes);
  }
  // Captions are renamed, never deleted.
  bool remove(const db::Record&, Prompter&, setup::DeleteGesture) override { return false; }

 private:
  setup::FieldCaptions& captions_;
  const std::string& form_;
};

TFmFAModField::TFmFAModField(app::Session& session, Prompter& prompter, QWidget* parent)
    : GridDialog("TFmFAModField", qs(setup::kModFieldCaption), prompter, parent),
      captions_(session),
      form_(setup::kFirstScreen),
      screen_(new QComboBox(this)) {
  source_ = std::make_unique<Captions>(captions_, form_);
  screen_->setObjectName("ScreenBox");
  for (const auto& s : setup::captionScreens()) screen_->addItem(qs(s.caption), qs(s.form));
  auto* top = new QWidget(this);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel("Screen", top));
  row->addWidget(screen_, 1);

  const bool structure = captions_.structureEditable();
  std::vector<GridColumn> columns(4);
  columns[0].field = "COMPONENT_NAME";
  columns[0].title = "Field";
  columns[0].key = true;
  columns[0].maxLength = 40;
  columns[1].field = "DEF_FIELDNAME";
  columns[1].title = "Default Value";
  columns[1].editable = structure;
  columns[2].field = "CUR_FIELDNAME";
  columns[2].title = "Current Value";
  columns[2].maxLength = 40;
  columns[3].field = "WIDTH";
  columns[3].title = "Length";
  columns[3].editable = structure;
  // The Type column appears only when the structure is editable, which gives five columns instead
  // of four.
  if (structure) {
    GridColumn type;
    type.field = "FIELD_TYPE";
    type.title = "Type";
    columns.push_back(type);
  }
  setGrid(new TableGrid(*source_, std::move(columns), prompter, this), top);
  setCloseRule(CloseRule::Ask, setup::kSaveChangesQuestion);
  if (structure) {
    auto* add = new QPushButton("New Field", this);
    add->setObjectName("BtnNewField");
    buttonRow()->insertWidget(0, add);
    connect(add, &QPushButton::clicked, this, [this] { grid()->startInsert(); });
  }
  connect(screen_, &QComboBox::activated, this,
          [this](int i) { chooseScreen(screen_->itemData(i).toString()); });
  resize(640, 460);
}

void TFmFAModField::chooseScreen(const QString& form) {
  // Unsaved edits of the current screen are settled first; if that fails, form_ and the grid stay
  // on the current screen.
  if (!grid()->settle(CloseRule::Ask, setup::kSaveChangesQuestion)) return;
  form_ = ss(form);
  // The box is set from the form data, so a call made from code, not from the box, also moves the
  // box.
  screen_->setCurrentIndex(screen_->findData(form));
  grid()->reload();
}

TFmFAModField::~TFmFAModField() = default;

}  // namespace asset8::gui
