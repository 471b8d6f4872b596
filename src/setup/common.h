#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "db/record.h"
#include "db/store.h"

// What the reference-data screens share: the row edits they take, the read-only rules,
// the delete gestures and a small base for the grids that keep one table by one key.
namespace asset8::setup {

// Texts shared by several reference-data screens.
inline constexpr std::string_view kInvalidCode = "Invalid Code !";
inline constexpr std::string_view kDuplicateCodeValue = "Duplicate code value";
inline constexpr std::string_view kReservedCode = "NONE";
inline constexpr std::string_view kSaveRecordQuestion = "Save record ?";
inline constexpr std::string_view kDeleteRecordQuestion = "Are you sure to delete record ?";

// Field edits of one row: field name (as the schema spells it) and new value. A text
// value given for a field that is not text is read strictly by the field's type.
using Changes = std::vector<std::pair<std::string, db::Value>>;

// Reads "FIELD=VALUE" assignments for a table: the names must be fields of the table,
// the values are kept as text (an empty value empties the field). Throws
// UsageError naming the offending assignment.
Changes parseAssignments(const db::TableDef& table, const std::vector<std::string>& assignments);

// The value a change stores in a field: text for Char fields (refused with
// "Max. length of field is " + width + " characters !" when it does not fit, because the
// store would cut it and two codes could end up the same), and for the other types the
// text read strictly. Throws UsageError for a text that is not of the type.
db::Value fieldValue(const db::FieldDef& field, const db::Value& given);

// Number of characters of a UTF-8 text (what a field width counts).
size_t characterCount(std::string_view text);

// The system's text for a value longer than its field.
std::string maxLengthText(int width);

// A value one of a fixed list of choices (a pick list on the screen); anything else is
// refused with FIELD + " must be one of " + the choices.
void requireChoice(std::string_view field, std::string_view value,
                   const std::vector<std::string_view>& choices, bool emptyAllowed = false);

// Whether the CODE table holds (category, code); and the description of the code.
bool codeExists(db::Store& store, std::string_view category, std::string_view code);
std::optional<std::string> codeDescription(db::Store& store, std::string_view category,
                                           std::string_view code);
bool glCodeExists(db::Store& store, std::string_view glCode);

// The view-only rules: most reference-data screens are read-only unless the user's
// view-only flag is exactly "N"; a few only when it is "T".
enum class ViewOnlyRule { UnlessN, WhenT };
bool viewOnly(const app::Session& session, ViewOnlyRule rule);
// Refuses a change with "View Data Only !".
void requireNotViewOnly(const app::Session& session, ViewOnlyRule rule);

// Choosing an item of the control centre: its log-in entry goes to the audit trail
// (for audited users) when the item names one.
void logOpening(app::Session& session, std::string_view component);

// How a delete was asked for: the delete key (F4) or the right mouse button. Each asks
// its own question.
enum class DeleteGesture { Key, Mouse };

// A right of one screen: the MENU key and the caption that its refusal text begins
// with. An empty menu means the screen checks no such right.
struct Right {
  std::string_view menu;
  std::string_view caption;
};

// A grid over one table whose rows are told apart by one key field: list, add, edit
// and delete with the screen's read-only rules, rights, questions and checks. Every
// write is one transaction.
class KeyedTable {
 public:
  struct Definition {
    db::TableName table;
    db::FieldName keyField;
    std::vector<std::string> order;
    ViewOnlyRule viewOnly = ViewOnlyRule::UnlessN;
    // The right the screen opens with (read-only when refused) and the right checked,
    // with refusal raised, before a delete.
    Right writeRight;
    Right deleteRight;
    // The questions of the two delete gestures; empty when the gesture does not exist
    // on the screen (the delete then goes ahead without a question).
    std::string_view keyDeleteQuestion;
    std::string_view mouseDeleteQuestion;
  };

  KeyedTable(app::Session& session, Definition definition);
  virtual ~KeyedTable() = default;
  KeyedTable(const KeyedTable&) = delete;
  KeyedTable& operator=(const KeyedTable&) = delete;

  app::Session& session() const { return session_; }
  db::Store& store() const { return session_.store(); }
  const Definition& definition() const { return def_; }

  // Whether the grid is read-only for the session's user: by the view-only flag, or
  // because the screen's write right is refused.
  bool readOnly() const;

  std::vector<db::Record> list() const;
  std::optional<db::Record> find(std::string_view key) const;

  // Appends a row. The key field must be among the changes.
  db::Record add(const Changes& changes);
  // Changes the row of the key (the key itself stays; giving it again with the same
  // value is allowed). A key without a row is refused with "Invalid Code !".
  db::Record edit(std::string_view key, const Changes& changes);
  // Asks the gesture's question and on Yes deletes the row after the checks; returns
  // whether the row was deleted.
  bool remove(std::string_view key, Prompter& prompter, DeleteGesture gesture = DeleteGesture::Key);
  // The delete itself: the delete right, the screen's checks, the delete.
  void removeRow(std::string_view key);

 protected:
  // The rows of the screen among the table's rows (a code list shows one category).
  virtual std::vector<db::Condition> scope() const { return {}; }
  // Fields a new row gets before the user's changes.
  virtual void prepareNew(db::Record&) const {}
  // The refusal of a key that is already there.
  virtual std::string duplicateText(std::string_view) const {
    return std::string(kDuplicateCodeValue);
  }
  // The checks of a row about to be posted; `inserting` for a new row. Throws the
  // screen's refusal.
  virtual void validate(db::Record& row, bool inserting) const = 0;
  // The checks of a gesture before its question is asked (nothing by default).
  virtual void beforeQuestion(const db::Record&, DeleteGesture) const {}
  // The checks before a row is deleted, after the delete right.
  virtual void beforeDelete(const db::Record&) const {}

  void requireWritable() const;

 private:
  db::Record locate(std::string_view key) const;
  void apply(db::Record& row, const Changes& changes, bool inserting) const;

  app::Session& session_;
  Definition def_;
};

}  // namespace asset8::setup
