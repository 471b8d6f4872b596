#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/common.h"

// The shared code list CODE, one list per category, and the asset groups GRPCODE.
namespace asset8::setup {

inline constexpr std::string_view kCodeSetupCaption = "Code Setup";
inline constexpr std::string_view kCodeMaintenanceSuffix = " Code Maintenance";
inline constexpr std::string_view kDuplicateCodePrefix = "Duplicate code ";
inline constexpr std::string_view kDeleteCodeQuestion = "Are you sure to delete this code ?";
inline constexpr std::string_view kNoneReserved =
    "NONE is the reserved code, you cannot delete it.";
inline constexpr std::string_view kCodeInUse = "Code already existed in Asset Update !";
inline constexpr std::string_view kDeleteGroupQuestion = "You you sure to delete this code ?";
inline constexpr std::string_view kGroupDefaultsCaption = "Group Code Description";

// The rights of the code screens.
inline constexpr Right kCodeWriteRight{"OtherCodesSetup1", "Code"};
inline constexpr Right kCodeDeleteRight{"OtherCodesSetup1", "Code Delete"};
inline constexpr Right kGroupDeleteRight{"SubGroupCode1", "Group Delete"};

// Which assets a code in use is counted over before it may be deleted.
enum class InUseTest {
  None,
  // ASSET joined with its movements (TRANSFER): only assets that have moved count.
  AssetsWithMovement,
  // Every ASSET row.
  AllAssets,
};

struct CodeCategory {
  std::string_view category;
  // The caption text the screen title is made of (with its trailing blank).
  std::string_view caption;
  // The control-centre items that open the list (Asset Setup menu, code-setup menu).
  std::string_view menuItem;
  std::string_view codeMenuItem;
  InUseTest inUse = InUseTest::None;
  // The ASSET field the in-use test looks at.
  std::string_view assetField;
  // False for the lists other screens read but no screen maintains (GLA, GRP).
  bool maintained = true;
};

// Every category of CODE, the maintained ones first.
const std::vector<CodeCategory>& codeCategories();
// nullptr for a category the system does not have.
const CodeCategory* findCodeCategory(std::string_view category);

// The statement that counts the assets using a code of the test's field; the code is
// bound as :CODE.
std::string inUseSql(InUseTest test, std::string_view assetField);
// Number of assets (or asset movements) that use the code.
std::int64_t codeUsage(db::Store& store, InUseTest test, std::string_view assetField,
                       std::string_view code);

// The code list TFormCode of one category: CODE rows of the category in CATEGORY;CODE
// order, with Code and Description.
class CodeList : public KeyedTable {
 public:
  // Throws UsageError for a category the system does not have.
  CodeList(app::Session& session, std::string_view category);

  const CodeCategory& category() const { return *category_; }
  // "Code Setup" retitled: caption text + " Code Maintenance".
  std::string title() const;
  // Read-only also for the lists no screen maintains.
  bool readOnly() const;

  enum class SortBy { Code, Description };
  // The rows in the order of "Sorted by".
  std::vector<db::Record> sorted(SortBy by) const;
  // The search box: the first row, in that order, whose column begins with the text
  // (upper-cased, at most 8 characters), without regard to case.
  std::optional<db::Record> search(SortBy by, std::string_view text) const;

  // Short forms of add and edit.
  db::Record add(std::string_view code, std::string_view description);
  db::Record edit(std::string_view code, std::string_view description);
  using KeyedTable::add;
  using KeyedTable::edit;

  // Number of assets whose field uses the code, by the category's test (0 without one).
  std::int64_t usage(std::string_view code) const;

 protected:
  std::vector<db::Condition> scope() const override;
  void prepareNew(db::Record& row) const override;
  std::string duplicateText(std::string_view code) const override;
  void validate(db::Record& row, bool inserting) const override;
  void beforeQuestion(const db::Record& row, DeleteGesture gesture) const override;
  void beforeDelete(const db::Record& row) const override;

 private:
  const CodeCategory* category_;
};

// The asset groups GRPCODE, kept by two screens on the same table: the list
// TFormGrpCode (code and description, the code-list rules) and the group defaults
// TFmGroupCode (the classification a group gives its assets).
class GroupCodes : public KeyedTable {
 public:
  enum class Screen { List, Defaults };
  explicit GroupCodes(app::Session& session, Screen screen = Screen::Defaults);

  Screen screen() const { return screen_; }
  std::string title() const;

  // Short forms of the list screen.
  db::Record add(std::string_view code, std::string_view description);
  db::Record edit(std::string_view code, std::string_view description);
  using KeyedTable::add;
  using KeyedTable::edit;

  // Number of assets of the group.
  std::int64_t usage(std::string_view code) const;

 protected:
  std::string duplicateText(std::string_view code) const override;
  void validate(db::Record& row, bool inserting) const override;
  void beforeQuestion(const db::Record& row, DeleteGesture gesture) const override;
  void beforeDelete(const db::Record& row) const override;

 private:
  Screen screen_;
};

}  // namespace asset8::setup
