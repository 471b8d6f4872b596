#pragma once

// The global change: fields of the global change catalogue (GRTABLE) set to one value each
// in every asset of the current selection, or in those of the selection that a saved
// query picks. Every value is read and checked before anything is written; each asset is
// then changed through the register's save, so that its schedule, snapshot, split and
// audit follow, in a transaction of its own. An asset the register refuses is listed with
// its reason and the others go on.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/prompter.h"
#include "db/store.h"
#include "db/value.h"
#include "register/asset_register.h"
#include "register/rows.h"

namespace asset8::reg {

inline constexpr std::string_view kGlobalChangeCaption = "Global Change";
inline constexpr std::string_view kBackupQuestion = "Have you backup your database ?";
inline constexpr std::string_view kSureQuestion = "Are you sure ?";
inline constexpr std::string_view kSelectField = "Please select a field you want to change.";
inline constexpr std::string_view kFieldNotFound = "Unable to locate the field you selected.";
inline constexpr std::string_view kRecordProcessing = "Record processing: ";

// An entry of the catalogue of fields a global change may set.
struct GlobalField {
  int no = 0;
  std::string heading;
  // The ASSET field.
  std::string field;
  // How the value is read: "A" text, "N" an amount, "D" a date YYYY-MM-DD.
  std::string type;
  // The table its values are picked from: "code", "glcode", "grpcode", or empty when
  // the value is typed.
  std::string codeTable;
  // The code list of CODE its values come from ("GL" for the GL accounts), empty when
  // it has none.
  std::string codeList;
};

// The catalogue by number.
std::vector<GlobalField> globalFields(db::Store& store);
std::optional<GlobalField> globalField(db::Store& store, int no);
// The entry of an ASSET field (case ignored).
std::optional<GlobalField> globalFieldOf(db::Store& store, std::string_view field);

// A cell of the field picker (GHEADER): a catalogue number and its description; number 0
// for an empty cell.
struct PickerCell {
  int no = 0;
  std::string description;
};
std::vector<std::array<PickerCell, 3>> globalFieldPicker(db::Store& store);

// The saved query a change is limited to, its condition built by the query generator
// (clause followed by its marker).
struct QueryLimit {
  std::string code;
  std::string name;
  std::string clause;
};

struct BulkValue {
  int fieldNo = 0;
  std::string text;
};

struct BulkRequest {
  std::vector<BulkValue> values;
  // Without a query every asset of the selection is changed.
  std::optional<QueryLimit> query;
  // "Recalculate Accm.Depr ?": each asset rebuilt from its start year (never an asset on
  // SLN, never a disposed record).
  bool recalculate = false;
};

// A value read and checked, ready to be keyed into each asset.
struct PlannedValue {
  GlobalField field;
  std::string text;
  db::Value value;
};

struct BulkPlan {
  std::vector<PlannedValue> values;
  std::optional<QueryLimit> query;
  bool recalculate = false;
  // The assets to change, in the order of the register's pick list.
  std::vector<AssetKey> assets;

  // What the change will do, in a few lines: how many assets, of which query, which
  // fields and values.
  std::string preview() const;
};

struct BulkNote {
  AssetKey key;
  std::string text;
};

struct BulkResult {
  std::int64_t total = 0;
  std::int64_t changed = 0;
  // The assets the register refused, with its reason; nothing of them was written.
  std::vector<BulkNote> refused;
  // What the register told along the way about assets it did change.
  std::vector<BulkNote> warnings;
  // The user stopped the run: the assets after the last one done were left alone.
  bool cancelled = false;
  // The store failed and the run ended there; the assets before it keep their change.
  std::optional<std::string> failure;

  bool complete() const { return refused.empty() && !cancelled && !failure; }
  // The closing report: the count done and each asset not done with its reason.
  std::string report() const;
};

class GlobalChange {
 public:
  GlobalChange(app::Session& session, Prompter& prompter);

  // Reads and checks every value and finds the assets, writing nothing. Refuses (a
  // BusinessError, or a UsageError for a value not of its type) with the reason.
  BulkPlan plan(const BulkRequest& request) const;
  // Asks "Have you backup your database ?" and "Are you sure ?"; nullopt when either is
  // answered No. Otherwise changes the planned assets one by one, showing "Record
  // processing: n of m" after each and stopping when the progress is cancelled.
  std::optional<BulkResult> run(const BulkPlan& plan, Progress& progress);

 private:
  PlannedValue planValue(const BulkValue& given) const;
  std::vector<AssetKey> assetsOf(const std::optional<QueryLimit>& query) const;
  void changeOne(const BulkPlan& plan, const AssetKey& key, BulkResult& result);

  app::Session& session_;
  Prompter& prompter_;
};

}  // namespace asset8::reg
