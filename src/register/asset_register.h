#pragma once

// The asset register: the one road by which an asset is created, changed, recomputed and
// removed. The register screen, the command line and every run that recomputes an asset
// (disposal, mass disposal, global change, the adjustment dialogs, the recalculation and
// import runs) call this service; none of them writes an ASSET row or its schedule by
// itself.
//
// A save validates the asset, rebuilds its depreciation schedule for the working year (or
// for every year from its start year), and posts the row with its rules: retirement
// period, total cost, audit trail, cost-centre split, valuation snapshot, alternate
// currency, capital allowance row. One save is one transaction: a failure anywhere leaves
// the asset and all its rows as they were.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/error.h"
#include "core/prompter.h"
#include "db/record.h"
#include "db/store.h"
#include "periods/calendar.h"
#include "register/allowance.h"
#include "register/rows.h"
#include "register/valuation.h"

namespace asset8::reg {

// The tabs of the register, each with the MENU key of its write right.
enum class Tab {
  None,  // computed and key fields: on no tab, never keyed
  QuickEntry,
  AssetDetails,
  CurrencyConvert,
  AssetRevaluation,
  CapitalAllowance,
  AssetMovement,
  AssetMaintain,
};
std::string_view tabCaption(Tab tab);
std::string_view tabRightKey(Tab tab);
// The tabs that show an ASSET field as an input (a field may sit on two).
std::vector<Tab> tabsOf(std::string_view field);
// Whether a disposed record's figures rest on the ASSET field: its schedule, its capital
// allowance and the gain or loss of its disposal. On a disposed record they change only
// through the disposal (undisposed first), never through the register.
bool isDisposalFigure(std::string_view field);

// What an asset can hold. A value outside these limits is refused when it is keyed,
// imported or saved; figures already stored are left as they are until they are changed.
namespace limits {
// Dates of an asset (purchase, order, invoice, revaluation) and the years of its periods.
// A date of 1901 may fall in a financial year that began in 1900, and a start period may
// be the one after the purchase date's.
inline constexpr int kFirstDateYear = 1901;
inline constexpr int kLastDateYear = 2099;
inline constexpr int kFirstPeriodYear = 1900;
inline constexpr int kLastPeriodYear = 2100;
// DEP_FACTOR: years of life (SLY, SLN), a yearly percentage (SLP) or months of life
// (SLM, SNM and the rest). 0 is kept: the save warns that the factor is missing.
inline constexpr double kMaxYears = 100;
inline constexpr double kMaxPercent = 100;
inline constexpr double kMaxMonths = 1200;
inline constexpr double kMaxQuantity = 999'999'999;
}  // namespace limits

// A save refused on account of one field: the register's text and the field at fault, so
// that a screen can put the user back on it.
class FieldRefusal : public BusinessError {
 public:
  FieldRefusal(std::string field, const std::string& message)
      : BusinessError(message), field_(std::move(field)) {}
  const std::string& field() const { return field_; }

 private:
  std::string field_;
};

// Who runs a save: the register itself (the user is asked), or a run that drives it.
enum class SaveCaller {
  Register,
  RecalculateAll,  // F8: the first-period amount is reset without asking
  GlobalChange,    // likewise
  Import,          // the import run: nothing is asked
  Disposal,
};

// An asset being entered or changed: the row and the register's state around it.
struct AssetEdit {
  explicit AssetEdit(db::Record r) : row(std::move(r)) {}

  db::Record row;
  // Edit mode "ADD": a new row, not stored yet.
  bool inserting = false;
  // "Recalculate Accm.Depr ?": rebuild every year from the start year instead of the
  // working year only. New ticks it for good; a change of START_DEPR, PURCHASE_COST or
  // INSTALL_COST ticks it unless the method is SLN.
  bool recalculate = false;
  bool recalculateLocked = false;
  // The key of the stored row when the edit began.
  AssetKey original;
  // The stored row when the edit began.
  std::optional<db::Record> stored;
  // The lock of the stored row, held until the edit goes away (none for a new row).
  std::unique_ptr<db::TableLock> lock;
  // `stored` was read under holdStored in the transaction the save runs in, so the save
  // takes it as it stands instead of holding and reading the row again.
  bool held = false;
  // The stored rows the save would read, read ahead with `stored` by a run; taken by the
  // next save.
  std::optional<AheadRows> ahead;
  // For a new row: the save's reads as a run read them ahead (AssetRegister::newAssetReads),
  // taken by the next save, which reads nothing when its own reads are the same.
  std::optional<ReadsAhead> readsAhead;
};

struct SaveOptions {
  SaveCaller caller = SaveCaller::Register;
  // The run over the register: the cost-centre split of the asset's first period on file
  // is copied into every period of the working year up to its retirement.
  bool spreadSplit = false;
  // A new year: the working year's accumulated row is worked out afresh from the year
  // before, as if there were none (a row found as it comes out is left as it is).
  bool freshYear = false;
};

struct SaveResult {
  AssetKey key;
  bool inserted = false;
  // The completeness check passed and the schedule was rebuilt (a new asset that fails
  // it is stored all the same).
  bool scheduled = false;
  // The years whose schedule was posted, in the order posted.
  std::vector<std::string> years;
  // The warnings shown on the way.
  std::vector<std::string> warnings;
  Valuation valuation;
  AllowanceFigures allowance;
  // Whether the save wrote anything: a stored asset whose rows all stand as the save
  // would write them is left exactly as it was.
  bool written = false;
};

// One entry of the pick list: the session's selection with its status.
struct ListedAsset {
  AssetKey key;
  std::string name;
  std::string status;
  double quantity = 0;
};

class AssetRegister {
 public:
  AssetRegister(app::Session& session, Prompter& prompter, Progress* progress = nullptr);

  app::Session& session() const { return session_; }
  db::Store& store() const { return session_.store(); }
  Prompter& prompter() const { return prompter_; }
  void setProgress(Progress* progress) { progress_ = progress; }

  // ---- Reading ---------------------------------------------------------------------
  std::optional<db::Record> find(const AssetKey& key) const;
  // Inside a transaction: the stored asset row kept from every other workstation's writes
  // until the transaction ends (waiting while one is writing it). Whatever writes an asset
  // and its rows takes this first, so that no two writers wait for each other, and so
  // that a reader under it sees the asset and its rows as one state.
  void holdStored(const AssetKey& key) const;
  // The same for every asset record numbered from `first` to `last`, in key order.
  void holdNumbers(const std::string& first, const std::string& last) const;
  // The asset by number: the live row, else the most recent disposed one.
  std::optional<db::Record> findByNumber(std::string_view assetNo) const;
  // The same, refusing with "Asset " + number + " not found" when there is none.
  db::Record getByNumber(std::string_view assetNo) const;
  // The pick list: the session's asset selection ordered by asset number with the
  // status of each entry. A query that fails throws a StoreError whose text is the
  // store's message followed by the query.
  std::vector<ListedAsset> list() const;
  // The valuation of a stored asset as at the working period.
  Valuation valuation(const db::Record& asset) const;
  // The working year's DEPR rows of an asset, or those of another year.
  std::vector<engine::DeprRow> depreciation(const AssetKey& key, std::string_view year) const;

  // ---- The register's commands -----------------------------------------------------
  // "&New": a row with the new-asset defaults; "Recalculate Accm.Depr ?" ticked for good.
  AssetEdit startNew() const;
  // "&Edit": the stored row put in edit. Refused for view-only users.
  AssetEdit startEdit(const AssetKey& key) const;
  // The same inside a transaction that goes on to the save, for the runs: the row is held
  // first (holdStored) and read once under the hold. Holding before the edit lock cannot
  // make two writers wait for each other: the edit lock is only tried, never waited for.
  // `ahead`: the asset and its rows as read ahead under the hold of the run
  // (holdNumbers, readAhead), taken instead of holding and reading them.
  AssetEdit startHeldEdit(const AssetKey& key,
                          std::optional<AheadAsset> ahead = std::nullopt) const;
  // Keys one field of the asset and runs the field's rule. The text of a value is read by
  // the field's type. Refusals throw BusinessError with the register's text.
  void set(AssetEdit& edit, std::string_view field, const db::Value& value);
  // The refusal of a value no asset can have (the limits above), nullopt when the value
  // of `field` in the row is acceptable. `whole`: with the fields it is measured against
  // (the method of a factor, the cost of a residual); otherwise only what the field can
  // hold by itself, as it is keyed.
  static std::optional<std::string> limitRefusal(const db::Record& asset, std::string_view field,
                                                 bool whole);
  // A code keyed or imported into a coded field (category, location, currency, GL
  // account ...): a code not in its list is added when the user may write codes and
  // refused with "Code Write Access Denied!" otherwise. Other fields pass.
  void checkCodedField(std::string_view field, std::string_view code);
  // The code list a coded field is picked from ("GL" for the GL accounts), nullopt for a
  // field whose value is typed.
  static std::optional<std::string> codeListOf(std::string_view field);
  // The refusal of a value as it would be keyed into the field of any asset (its type,
  // its width, its fixed choices, what the field can hold by itself), nullopt when it
  // passes. Nothing is keyed and nothing is written.
  std::optional<std::string> keyedRefusal(std::string_view field, const db::Value& value) const;
  // Everything the save of a new asset with `row`'s number and category reads, in one
  // list: a run of new assets reads the lists of several rows at once, ahead of their
  // saves (AssetEdit::readsAhead).
  std::vector<db::Read> newAssetReads(const db::Record& row, bool recalculate) const;
  // A new asset's start period, and the start of its capital allowance, from its
  // purchase date, as when the purchase date is keyed.
  void startFromPurchaseDate(AssetEdit& edit) const;
  // The copy button: every stored field of another asset, except its key, into the new
  // row.
  void copyFields(AssetEdit& edit, std::string_view fromAssetNo) const;
  // " <- Get Current Exg.Rate": the rate of the alternate currency in the working period.
  // False (with the message told) when the currency has no rate.
  bool fetchExchangeRate(AssetEdit& edit);
  // "&Save".
  SaveResult save(AssetEdit& edit, const SaveOptions& options = {});
  // "&Remove": asks, then deletes the asset with its rows (its REVTRANS rows stay).
  // Returns whether it was deleted.
  bool remove(const AssetKey& key);
  // "Change": gives a live asset a new number, its child rows carried over with it, in one
  // transaction under the record's edit lock. The new number is refused as a new asset's
  // would be (blank, too long, already used by any record). Asks first; returns the new
  // key, or nullopt when nothing was done (the same number, or the question answered No).
  std::optional<AssetKey> rename(const AssetKey& key, std::string_view newAssetNo);
  // What rename refuses before a number is asked for: a user who may not change the
  // number, an asset that is not there, a disposed record ("Can not rename disposed
  // asset.").
  void requireRenamable(const AssetKey& key) const;

  // Register recompute: Edit then Save of a stored asset, as the runs drive it.
  SaveResult recompute(const AssetKey& key, bool recalculate,
                       SaveCaller caller = SaveCaller::Register);
  // F12: asks, then recomputes the asset from its start year (a disposed asset is left
  // alone). nullopt when nothing was done.
  std::optional<SaveResult> recalculate(const AssetKey& key);
  // F8 (the service user only): every listed asset that is not disposed recomputed from
  // its start year, the first-period amount reset; stops when the progress is cancelled.
  // Each asset is committed on its own. Returns the number recomputed.
  std::int64_t recalculateAll(Progress& progress);

  // A post of the row with the posting rules, outside a save (a moved asset, the
  // allowance screen's edit): retirement period, total cost, audit, cost-centre split,
  // valuation snapshot and alternate amounts. The row must be stored.
  void post(db::Record& asset);

  // ---- The monthly charges -----------------------------------------------------------
  // Whether the company keeps the monthly charges of "Quick Entry" from being keyed by
  // hand (IS_MTH_DEP_LOCK "T").
  bool monthlyChargesLocked() const;
  // A monthly charge of a stored asset keyed by hand on "Asset Revaluation": the DEPR row
  // of the period takes the amount and the asset is posted, so that its valuation follows.
  // The next schedule rebuild works the charge out again.
  void setCharge(const AssetKey& key, std::string_view period, Money amount);

  // ---- Movement and maintenance ------------------------------------------------------
  std::vector<db::Record> movements(const AssetKey& key) const;
  // "&New" on "Asset Movement": today's row from where the last movement left the asset.
  db::Record newMovement(const AssetKey& key) const;
  // "&Save" on "Asset Movement": posts the row and moves the asset to the last row's
  // location, country, department and cost centre.
  void saveMovement(db::Record& row);
  // "&Remove" on "Asset Movement": the row goes, the asset stays where it is.
  void removeMovement(const db::Record& row);

  std::vector<db::Record> maintenance(const AssetKey& key) const;
  db::Record newMaintenance(const AssetKey& key) const;
  // "Date of Maintenance" chosen: the next maintenance falls a year later.
  static void setMaintenanceDate(db::Record& row, Date date);
  // `before` is the row as it was read, for the audit of a changed row (looked up by its
  // key when not given).
  void saveMaintenance(db::Record& row, std::optional<db::Record> before = std::nullopt);
  // Asks "Delete Record? "; returns whether the row was deleted.
  bool removeMaintenance(const db::Record& row);

  // ---- Rights ------------------------------------------------------------------------
  // Whether the user may write on a tab (view-only users may write nowhere).
  bool tabWritable(Tab tab) const;
  // "View Data Only !" for a view-only user (for the asset row also when the flag is
  // empty).
  void requireAssetWritable() const;
  void requireRowWritable() const;

 private:
  struct PostState;
  void postRow(db::Record& asset, PostState& state);
  void auditPost(const db::Record& asset, const PostState& state);
  bool updateSplit(const db::Record& asset, const PostState& state);
  void storeValuation(db::Record& asset, PostState& state);
  void applyRebuildRules(db::Record& asset, const PostState& state);
  void recordFirstMovement(const db::Record& asset, const PostState& state);

  // The steps of a save, in the order it takes them.
  struct SaveState;
  void resetFirstPeriodAmount(SaveState& state);
  static void checkSaveRules(const SaveState& state);
  void checkAgainstStored(SaveState& state);
  AheadRows readForSave(SaveState& state, std::optional<AheadRows> ahead,
                        std::optional<ReadsAhead> readsAhead);
  SaveResult saveNonCapitalised(SaveState& state, db::Transaction& tx);
  std::optional<std::string> checkCompleteness(SaveState& state);
  static void recordNetBookSwitch(SaveState& state, const ScheduleRows& rows);
  void postSchedule(SaveState& state, ScheduleRows& rows);
  void fixFirstPeriodAmount(SaveState& state, const ScheduleRows& rows);

  void applyField(AssetEdit& edit, const std::string& field, const db::Value& value);
  void checkCode(std::string_view category, std::string_view code);
  // Every limit of the fields a save changes (all of them for a new asset).
  void checkLimits(const AssetEdit& edit) const;
  void applyGroup(AssetEdit& edit, const std::string& group);
  void applyCategory(AssetEdit& edit);
  void applyAllowanceDefaults(db::Record& row) const;
  // The same from the category's CAPDEF row as read (none: the company's defaults).
  void applyAllowanceDefaults(db::Record& row, const std::optional<db::Record>& capdef) const;
  std::optional<Money> exchangeRate(std::string_view currency) const;
  db::Read exchangeRateRead(std::string_view currency) const;
  // The start period of a date by the company's option (DEF_DEPR_PERIOD_OPT or
  // DEF_REV_PERIOD_OPT), on the calendar as it was when the register first needed it.
  std::string startPeriod(Date date, db::FieldName optionField) const;
  bool accAdjDepColumn() const;

  app::Session& session_;
  Prompter& prompter_;
  Progress* progress_ = nullptr;
  mutable std::optional<bool> accAdjDepColumn_;
  mutable std::optional<periods::Calendar> calendar_;
};

}  // namespace asset8::reg
