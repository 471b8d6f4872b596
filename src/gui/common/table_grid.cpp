/*
 * Shows a data source's records in configured columns and edits them in place. fill builds one
 * item per cell, keeping the raw value under kValueRole and the caption as text. cellChanged marks
 * the edited row pending, and leaving it, Enter or settle posts its changed fields to the source.
 * reload then re-reads and re-sorts the rows and finds the current one again by key. An insert
 * appends a blank row that post adds rather than edits, while filling_ and moving_ mute the
 * handlers during the code's own changes. GridDialog holds one grid and settles it before closing.
 */
#include "gui/common/table_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/common/message_prompter.h"

namespace asset8::gui {

namespace {

// Item data role that holds a cell's stored value, apart from the shown text, which for pick-list
// columns is the caption.
constexpr int kValueRole = Qt::UserRole;

// Edits a pick-list column with a drop-down of its captions; the cell keeps the value.
class ChoiceDelegate final : public QStyledItemDelegate {
 public:
  ChoiceDelegate(std::vector<std::pair<QString, QString>> choices, QObject* parent)
      : QStyledItemDelegate(parent), choices_(std::move(choices)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    // Each choice is a (value, caption) pair: the caption is shown and the value rides along as
    // item data.
    for (const auto& [value, caption] : choices_) box->addItem(caption, value);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    // A cell value not among the choices selects the first entry, since findData gives -1 for it.
    box->setCurrentIndex(std::max(0, box->findData(index.data(kValueRole))));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    model->setData(index, box->currentData(), kValueRole);
    // Both are written, so valueAt reads the value while the cell shows the caption.
    model->setData(index, box->currentText(), Qt::DisplayRole);
  }

 private:
  std::vector<std::pair<QString, QString>> choices_;
};

// Keeps typed text within the field's width.
class TextDelegate final : public QStyledItemDelegate {
 public:
  TextDelegate(int maxLength, bool upper, QObject* parent)
      : QStyledItemDelegate(parent), maxLength_(maxLength), upper_(upper) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // Only line-edit editors get the length and case rules; any other editor is returned
    // unchanged.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // A zero or negative length leaves the field unlimited.
      if (maxLength_ > 0) e->setMaxLength(maxLength_);
      if (upper_)
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
          // The cursor position is restored because setText moves it to the end.
          const int pos = e->cursorPosition();
          e->setText(t.toUpper());
          e->setCursorPosition(pos);
        });
    }
    return w;
  }

 private:
  int maxLength_;
  bool upper_;
};

}  // namespace

TableGrid::TableGrid(GridSource& source, std::vector<GridColumn> columns, Prompter& prompter,
                     QWidget* parent)
    : QWidget(parent),
      source_(source),
      columns_(std::move(columns)),
      prompter_(prompter),
      readOnly_(source.readOnly()),
      table_(new QTableWidget(this)),
      searchLabel_(new QLabel(this)),
      search_(new QLineEdit(this)),
      sortBy_(new QComboBox(this)),
      lookup_(new QPushButton("...", this)) {
  setObjectName("TableGrid");
  table_->setObjectName("DBGrid1");
  search_->setObjectName("EditSearch");
  sortBy_->setObjectName("SortedBy");
  lookup_->setObjectName("BtnLookup");
  lookup_->setToolTip("Look up the code (Alt+Down)");
  lookup_->setFixedWidth(32);

  table_->setColumnCount(static_cast<int>(columns_.size()));
  QStringList titles;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const GridColumn& col = columns_[c];
    titles << col.title;
    const int ci = static_cast<int>(c);
    // Pick-list columns get a drop-down; every other column gets a text editor, which upper-cases
    // key columns.
    if (!col.choices.empty())
      table_->setItemDelegateForColumn(ci, new ChoiceDelegate(col.choices, table_));
    else
      table_->setItemDelegateForColumn(ci, new TextDelegate(col.maxLength, col.key, table_));
  }
  table_->setHorizontalHeaderLabels(titles);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setDefaultSectionSize(22);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A read-only source never opens an editor; otherwise any key press starts editing.
  table_->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
  // Key presses on the table and mouse events on its viewport both pass through eventFilter.
  table_->installEventFilter(this);
  table_->viewport()->installEventFilter(this);

  // "Sorted by" and the search box, for the columns that offer them.
  for (int c : searchColumns()) sortBy_->addItem(columns_[static_cast<size_t>(c)].title, c);
  search_->setMaxLength(8);
  // The search text is upper-cased as it is typed, and the first row whose sort-column value
  // starts with it becomes current.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString upper = t.toUpper();
    if (upper != t) search_->setText(upper);
    search(upper);
  });
  connect(sortBy_, &QComboBox::currentIndexChanged, this,
          [this](int i) { sortBy(sortBy_->itemData(i).toInt()); });
  auto* bar = new QWidget(this);
  auto* top = new QHBoxLayout(bar);
  top->setContentsMargins(0, 0, 0, 0);
  auto* sortedBy = new QLabel("Sorted by", bar);
  top->addWidget(sortedBy);
  top->addWidget(sortBy_);
  top->addSpacing(12);
  top->addWidget(searchLabel_);
  top->addWidget(search_);
  top->addStretch();
  top->addWidget(lookup_);
  // With no searchable column, the sort and search controls are hidden, and the whole bar is
  // hidden unless the lookup button shows.
  const bool searchable = sortBy_->count() > 0;
  for (QWidget* w : {static_cast<QWidget*>(sortedBy), static_cast<QWidget*>(sortBy_),
                     static_cast<QWidget*>(search_), static_cast<QWidget*>(searchLabel_)})
    w->setVisible(searchable);
  bool anyLookup = false;
  for (const auto& c : columns_) anyLookup = anyLookup || static_cast<bool>(c.lookup);
  lookup_->setVisible(anyLookup && !readOnly_);
  connect(lookup_, &QPushButton::clicked, this, [this] { lookupCurrent(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  bar->setVisible(searchable || (anyLookup && !readOnly_));
  layout->addWidget(table_);

  connect(table_, &QTableWidget::cellChanged, this, &TableGrid::cellChanged);
  connect(table_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int prevRow, int) { currentChanged(row, prevRow); });

  // Sorting starts on the first searchable column; sortBy reloads by itself, and reload then runs
  // once more below.
  if (searchable) sortBy(sortBy_->itemData(0).toInt());
  reload();
}

std::vector<int> TableGrid::searchColumns() const {
  std::vector<int> out;
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!columns_[c].searchLabel.isEmpty()) out.push_back(static_cast<int>(c));
  return out;
}

int TableGrid::column(const std::string& field) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].field == field) return static_cast<int>(c);
  // Returns -1 for a field that no column shows; callers check for it.
  return -1;
}

int TableGrid::rowCount() const {
  return table_->rowCount();
}

std::optional<db::Record> TableGrid::record(int row) const {
  // Rows outside the loaded records give nullopt; this includes -1 for no current row and the row
  // being inserted.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::nullopt;
  return rows_[static_cast<size_t>(row)];
}

std::optional<db::Record> TableGrid::currentRecord() const {
  return record(table_->currentRow());
}

// Maps a stored value to its pick-list caption, or returns the value unchanged when no choice
// matches.
QString TableGrid::shown(const GridColumn& c, const QString& value) const {
  for (const auto& [v, caption] : c.choices)
    if (v == value) return caption;
  return value;
}

QString TableGrid::valueAt(int row, int col) const {
  const QTableWidgetItem* item = table_->item(row, col);
  if (!item) return {};
  // Pick-list cells are read from their stored value, not from the caption.
  if (!columns_[static_cast<size_t>(col)].choices.empty()) return item->data(kValueRole).toString();
  return item->text();
}

QString TableGrid::text(int row, const std::string& field) const {
  const int c = column(field);
  const QTableWidgetItem* item = c < 0 ? nullptr : table_->item(row, c);
  // Gives the shown text, which is the caption for pick-lists, and an empty string for an unknown
  // field.
  return item ? item->text() : QString();
}

void TableGrid::setValue(int row, const std::string& field, const QString& value) {
  const int c = column(field);
  if (c < 0 || row < 0 || row >= table_->rowCount()) return;
  QTableWidgetItem* item = table_->item(row, c);
  item->setData(kValueRole, value);
  // setText fires cellChanged, which makes the row pending unless the grid is filling.
  item->setText(shown(columns_[static_cast<size_t>(c)], value));  // emits cellChanged
}

void TableGrid::reload(const std::string& key) {
  // Reloading drops any pending edit or insert, so unposted changes are lost.
  pending_ = -1;
  inserting_ = false;
  rows_ = source_.rows();
  if (sortColumn_ >= 0) {
    const GridColumn& c = columns_[static_cast<size_t>(sortColumn_)];
    // The stable sort keeps the source's order among equal values; the comparison ignores case.
    std::stable_sort(rows_.begin(), rows_.end(), [&c](const db::Record& a, const db::Record& b) {
      return QString::compare(qs(a.str(db::FieldName::runtime(c.field))),
                              qs(b.str(db::FieldName::runtime(c.field))), Qt::CaseInsensitive) < 0;
    });
  }
  fill();
  // Without a key, or when no row matches, the first row becomes current; among duplicate keys the
  // last match wins.
  int current = rows_.empty() ? -1 : 0;
  if (!key.empty())
    for (size_t r = 0; r < rows_.size(); ++r)
      if (source_.keyOf(rows_[r]) == key) current = static_cast<int>(r);
  // moving_ stops currentChanged from posting while this code sets the current cell.
  moving_ = true;
  if (current >= 0) table_->setCurrentCell(current, std::max(0, table_->currentColumn()));
  moving_ = false;
  // Emitted even when the table is empty and no cell was set.
  emit currentRowChanged();
}

void TableGrid::fill() {
  // filling_ keeps cellChanged from marking rows pending while the items are created.
  filling_ = true;
  table_->setRowCount(static_cast<int>(rows_.size()));
  for (size_t r = 0; r < rows_.size(); ++r) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      const GridColumn& col = columns_[c];
      const QString value = qs(rows_[r].str(db::FieldName::runtime(col.field)));
      // A column's display function replaces the caption, but the raw value is still kept under
      // kValueRole for posting and searching.
      auto* item = new QTableWidgetItem(col.display ? col.display(rows_[r]) : shown(col, value));
      item->setData(kValueRole, value);
      // Key cells are never editable on loaded rows; only the insert row lets the key be typed.
      if (readOnly_ || !col.editable || col.key)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  filling_ = false;
}

bool TableGrid::startInsert(const QString& prefilledKey) {
  if (readOnly_ || !source_.canInsert()) return false;
  // An unposted edit is posted first; if that fails, nothing is inserted.
  if (editing() && !post()) return false;
  filling_ = true;
  const int row = table_->rowCount();
  table_->insertRow(row);
  for (size_t c = 0; c < columns_.size(); ++c) {
    const GridColumn& col = columns_[c];
    QString value = col.key ? prefilledKey : QString();
    // An empty pick-list value takes the first choice; for example, choices (A, Active) and (C,
    // Closed) start the cell as A, shown as Active.
    if (value.isEmpty() && !col.choices.empty()) value = col.choices.front().first;
    auto* item = new QTableWidgetItem(shown(col, value));
    item->setData(kValueRole, value);
    if (!col.editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    table_->setItem(row, static_cast<int>(c), item);
  }
  filling_ = false;
  // The new row is pending at once, so leaving it posts it as an add.
  pending_ = row;
  inserting_ = true;
  moving_ = true;
  table_->setCurrentCell(row, 0);
  moving_ = false;
  table_->setFocus();
  return true;
}

void TableGrid::cellChanged(int row, int) {
  if (filling_ || readOnly_) return;
  // Only the first changed row becomes pending, and it stays so until it is posted or reloaded.
  if (pending_ < 0) pending_ = row;
}

void TableGrid::currentChanged(int row, int prevRow) {
  emit currentRowChanged();
  // Posts only when the current row moves off the pending row to another one; moves made by the
  // code itself are ignored.
  if (moving_ || pending_ < 0 || row == pending_ || prevRow != pending_) return;
  // Leaving the row being edited posts it; when that is refused the row stays current.
  const int back = pending_;
  if (!post())
    QTimer::singleShot(0, this, [this, back] {
      moving_ = true;
      if (back < table_->rowCount()) table_->setCurrentCell(back, 0);
      moving_ = false;
    });
}

bool TableGrid::post() {
  if (pending_ < 0) return true;
  // An editor still open keeps its text in the cell first.
  if (QWidget* editor = QApplication::focusWidget();
      editor && table_->viewport()->isAncestorOf(editor))
    QMetaObject::invokeMethod(table_, "commitData", Q_ARG(QWidget*, editor));
  const int row = pending_;
  setup::Changes changes;
  std::string key;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const GridColumn& col = columns_[c];
    // Non-editable, non-key columns are skipped, and key columns are sent only on an insert.
    if (!col.editable && !col.key) continue;
    if (col.key && !inserting_) continue;
    const QString value = valueAt(row, static_cast<int>(c));
    // An edit sends only fields that differ from the loaded record; a cell still equal to its
    // record value adds nothing.
    if (!inserting_ &&
        value == qs(rows_[static_cast<size_t>(row)].str(db::FieldName::runtime(col.field))))
      continue;
    // An insert leaves out empty non-key fields but always sends the key, even when it is empty.
    if (inserting_ && value.isEmpty() && !col.key) continue;
    changes.emplace_back(col.field, db::Value(ss(value)));
    if (col.key) key = ss(value);
  }
  try {
    if (inserting_) {
      source_.add(changes);
    } else {
      // The key comes from the loaded record, since key cells cannot be edited on loaded rows.
      key = source_.keyOf(rows_[static_cast<size_t>(row)]);
      // An edit with no differing field makes no call to the source but still reloads.
      if (!changes.empty()) source_.edit(rows_[static_cast<size_t>(row)], changes);
    }
  } catch (const std::exception& e) {
    // A throw from the source is shown as an error and leaves the row pending, so it can be posted
    // again or cancelled.
    prompter_.message(e.what(), MessageKind::Error);
    return false;
  }
  // If the current row has moved to another row, that row stays current after the reload;
  // otherwise the posted row does, found by its key.
  const int currentRow = table_->currentRow();
  std::string currentKey;
  if (currentRow != row && currentRow >= 0 && currentRow < static_cast<int>(rows_.size()))
    currentKey = source_.keyOf(rows_[static_cast<size_t>(currentRow)]);
  reload(currentKey.empty() ? key : currentKey);
  emit posted();
  return true;
}

void TableGrid::cancel() {
  // With nothing pending, there is nothing to undo.
  if (pending_ < 0) return;
  const std::optional<db::Record> current = currentRecord();
  // The reload drops the edits; a cancelled insert has no key to keep, so the first row becomes
  // current.
  reload(current && !inserting_ ? source_.keyOf(*current) : std::string());
}

bool TableGrid::removeCurrent(setup::DeleteGesture gesture) {
  if (readOnly_) return false;
  // On the insert row, removing only discards that row and reports false.
  if (inserting_) {
    cancel();
    return false;
  }
  const std::optional<db::Record> row = currentRecord();
  if (!row) return false;
  pending_ = -1;
  try {
    // A false from the source returns without reloading the table.
    if (!source_.remove(*row, prompter_, gesture)) return false;
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
    // After a failed removal, the reload keeps the same record current.
    reload(source_.keyOf(*row));
    return false;
  }
  const int at = table_->currentRow();
  reload();
  // The row now at the removed position, or the last row, becomes current; for example, removing
  // row 4 of five rows leaves row 3 current.
  if (table_->rowCount() > 0) table_->setCurrentCell(std::min(at, table_->rowCount() - 1), 0);
  return true;
}

bool TableGrid::lookupCurrent() {
  const int c = table_->currentColumn();
  const int r = table_->currentRow();
  if (readOnly_ || c < 0 || r < 0) return false;
  const GridColumn& col = columns_[static_cast<size_t>(c)];
  // A key cell can be looked up only on the row being inserted.
  const bool keyLocked = col.key && !(inserting_ && r == pending_);
  if (!col.lookup || !col.editable || keyLocked) return false;
  const std::optional<std::string> chosen = col.lookup(ss(valueAt(r, c)));
  // A nullopt from the lookup leaves the cell unchanged.
  if (!chosen) return false;
  setValue(r, col.field, qs(*chosen));
  return true;
}

bool TableGrid::settle(CloseRule rule, std::string_view question) {
  if (!editing()) return true;
  // The question is asked only under the Ask rule; answering no discards the edit but still lets
  // the screen close, and any other rule posts.
  if (rule == CloseRule::Ask && !prompter_.confirm(question, MessageKind::Information)) {
    cancel();
    return true;
  }
  return post();
}

void TableGrid::sortBy(int searchColumn) {
  if (searchColumn < 0 || searchColumn >= static_cast<int>(columns_.size())) return;
  // Changing the sort posts a pending edit first; if the post is refused, the sort stays as it
  // was.
  if (editing() && !post()) return;
  sortColumn_ = searchColumn;
  searchLabel_->setText(columns_[static_cast<size_t>(searchColumn)].searchLabel);
  const int i = sortBy_->findData(searchColumn);
  // When called with a column other than the one shown, setting the box re-enters sortBy through
  // its signal and reloads a second time.
  if (i >= 0 && sortBy_->currentIndex() != i) sortBy_->setCurrentIndex(i);
  const std::optional<db::Record> current = currentRecord();
  reload(current ? source_.keyOf(*current) : std::string());
}

bool TableGrid::search(const QString& text) {
  // With no sort column or empty text, the current row stays as it is.
  if (sortColumn_ < 0 || text.isEmpty()) return false;
  // Scans in the sorted order, so the first prefix match wins; for example, AB finds ABC before
  // ABD.
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
    if (valueAt(r, sortColumn_).startsWith(text, Qt::CaseInsensitive)) {
      table_->setCurrentCell(r, sortColumn_);
      return true;
    }
  return false;
}

bool TableGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Insert:
        startInsert();
        return true;
      case Qt::Key_F4:
        removeCurrent(setup::DeleteGesture::Key);
        return true;
      case Qt::Key_Escape:
        // Returning false passes Esc on to the dialog, whose reject settles the grid.
        if (!editing()) return false;  // the screen closes
        cancel();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!editing()) return false;
        post();
        return true;
      case Qt::Key_Down:
        if (key->modifiers() & Qt::AltModifier) {
          lookupCurrent();
          return true;
        }
        return false;
      default:
        return false;
    }
  }
  if (watched == table_->viewport() && !readOnly_) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A double-click below the last row starts an insert; on a row, the normal edit trigger
      // applies.
      if (table_->rowAt(static_cast<int>(mouse->position().y())) < 0) {
        startInsert();
        return true;
      }
    }
    if (event->type() == QEvent::ContextMenu) {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      const int r = table_->rowAt(menu->pos().y());
      if (r >= 0) {
        // A right-click on a row makes it current and asks the source to remove it; the event is
        // swallowed in every case.
        table_->setCurrentCell(r, std::max(0, table_->currentColumn()));
        removeCurrent(setup::DeleteGesture::Mouse);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

GridDialog::GridDialog(const QString& objectName, const QString& title, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent), prompter_(prompter), buttons_(new QHBoxLayout) {
  setObjectName(objectName);
  setWindowTitle(title);
}

// Builds the dialog's layout around the grid and puts Close at the right end of buttons_, after a
// stretch.
void GridDialog::setGrid(TableGrid* grid, QWidget* above, const QString& footer) {
  grid_ = grid;
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("BtnClose");
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &GridDialog::BtnCloseClick);
  buttons_->addStretch();
  buttons_->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  if (above) layout->addWidget(above);
  layout->addWidget(grid);
  if (!footer.isEmpty()) {
    auto* hint = new QLabel(footer, this);
    hint->setObjectName("LabelFooter");
    layout->addWidget(hint);
  }
  layout->addLayout(buttons_);
  resize(560, 420);
}

void GridDialog::BtnCloseClick() {
  // The flag is set before settling and cleared again if the post is refused, so it is true only
  // when Close leads to accept.
  closedWithClose_ = true;
  if (grid_ && !grid_->settle(closeRule_, question_)) {
    closedWithClose_ = false;
    return;
  }
  accept();
}

void GridDialog::reject() {
  // Esc and closing the window come through reject and also let the grid settle; a failed post
  // keeps the dialog open.
  if (grid_ && !grid_->settle(closeRule_, question_)) return;
  QDialog::reject();
}

// Runs a screen's action and shows any std::exception it throws as an error box, so the exception
// does not leave the slot.
void GridDialog::attempt(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    prompter_.message(e.what(), MessageKind::Error);
  }
}

}  // namespace asset8::gui
