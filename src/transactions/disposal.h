#pragma once

// Disposal and undisposal of assets ("Dispose Assets", TFmDisposeAssets): an asset, or
// some of its units, leaves the business on a date and in a period of the working year,
// for an amount, to a purchaser, with a treatment of the disposal year's depreciation.
//
// The service follows the screen: New, then (for some of the units) the number of units,
// the date, the period, the treatment, the amounts, the purchaser and the remarks, then
// Save or Cancel; Edit of a stored disposal; F12; Undisposed; Close.
//
// What is keyed during an entry is kept here, not in the company's tables: the disposed
// part's charges, the shares and the work copy of the asset are worked out from the rows
// read when the entry began, and the grids show them from here. Save writes the whole
// disposal in one transaction: the apportioned asset row under the disposal key, the
// remaining live row, DEPR, DISPOSAL, CAP_ALLW, FAACCDEP, COSTCTR, REVTRANS, TRANSFER
// and the register recompute of the live row. A refusal or failure anywhere leaves every
// table as it was, so Cancel has nothing to undo and two users entering disposals never
// see each other's work rows. Undisposed is one transaction too.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/date.h"
#include "core/money.h"
#include "core/prompter.h"
#include "db/record.h"
#include "engine/rows.h"
#include "register/asset_register.h"
#include "register/rows.h"
#include "transactions/disposal_rules.h"

namespace asset8::transactions {

// The screen's texts.
inline constexpr std::string_view kDisposeCaption = "Dispose Assets";
inline constexpr std::string_view kDisposeNewHint = "Dispose Asset";
inline constexpr std::string_view kPartialQuestion = "Dispose Asset PARTIALLY?";
inline constexpr std::string_view kInvalidUnit = "Invalid Unit Value";
inline constexpr std::string_view kPeriodNotInYear =
    "Period not in the same financial period with login period !";
inline constexpr std::string_view kPeriodFirst = "Must enter Period dispose first!";
inline constexpr std::string_view kBeforeStart = "Dispose Period can not less than Start Period.";
inline constexpr std::string_view kInvalidDateOrPeriod = "Invalid Dispose Date or Dispose Period";
inline constexpr std::string_view kDisposedBefore =
    "Can not dispose the asset on the date you disposed it before.";
inline constexpr std::string_view kUndisposePeriod =
    "Must in the same period with the dispose period in order to undispose it!";
inline constexpr std::string_view kUndisposeQuestion = "Are you sure to undisposed ?";
inline constexpr std::string_view kIncomplete = "Incomplete Process.";
// Esc during an entry or edit: what was keyed is dropped only after this question.
inline constexpr std::string_view kCancelQuestion = "Cancel this disposal ?";
inline constexpr std::string_view kF12Hint = "<Press F12 to recalculate>";
inline constexpr std::string_view kDisposalNote =
    "Note : Use [Enter] or [Tab] \n           to move cursor after \n           Select  -\n"
    "           < Period Disposed >";
// The rights: the screen's button and the captions of its refusals.
inline constexpr std::string_view kDisposalRightMenu = "TTDisposeAssets";
inline constexpr std::string_view kDisposalWriteCaption = "DISPOSAL";
inline constexpr std::string_view kUndisposeCaption = "Asset Undispose";
// The code list of purchasers.
inline constexpr std::string_view kPurchaserCategory = "SUP";

class Disposal {
 public:
  enum class State { Browsing, Entering, Editing };
  // All units ("F") or some ("P").
  enum class Mode { Full, Partial };

  // What the screen enables.
  struct Controls {
    bool New = false;
    bool Edit = false;
    bool Undisposed = false;
    bool Save = false;
    bool Cancel = false;
    bool units = false;
    bool date = false;
    bool period = false;
    bool type = false;
    bool amount = false;  // "Disposed Amount", "Sales Proceed (Tax Adj)", "Remarks", "Purchaser"
    bool altAmount = false;
  };

  // Showing the screen: the audit entry "Dispose Asset Log In", and the write right on
  // the screen's button, without which the disposal panel is read-only.
  Disposal(app::Session& session, Prompter& prompter);
  // Closing drops an entry that was not saved (nothing of it is stored).
  ~Disposal();
  Disposal(const Disposal&) = delete;
  Disposal& operator=(const Disposal&) = delete;

  app::Session& session() const { return session_; }
  // "Dispose Assets : " + the working period.
  std::string caption() const;
  // View-only users and users without the write right may only look.
  bool readOnly() const;

  // ---- Browsing ----------------------------------------------------------------------
  // The session's asset selection, by number ("Asset No") or by name ("Description").
  std::vector<reg::ListedAsset> list(bool byName = false) const;
  // Positions the screen on an asset record. Refused while an entry is open.
  void select(const reg::AssetKey& key);
  // The listed asset (during an entry, the row as being edited).
  const std::optional<db::Record>& asset() const { return asset_; }
  // The information figures of the listed asset (during an entry, of the asset as it
  // was when New was pressed).
  DisposalFigures figures() const;
  // The DISPOSAL row: the one being entered or edited, else the listed asset's (if any).
  std::optional<db::Record> disposal() const;
  // The charges grid: the listed record's rows of the working year while browsing; all
  // years during an entry (the disposed part's rows once the period is accepted) or an
  // edit.
  std::vector<engine::DeprRow> charges() const;

  State state() const { return state_; }
  Controls controls() const;

  // ---- New ---------------------------------------------------------------------------
  // Starts a disposal of the listed asset; false when it is disposed already. For more
  // than one unit, asks "Dispose Asset PARTIALLY?".
  bool startNew();
  Mode mode() const { return mode_; }
  // Q: the units of the asset when New was pressed.
  double fullQuantity() const { return fullQuantity_; }
  // q: the units disposed of (Q in a full disposal).
  double units() const;
  // "Number of Unit(s)" (partial disposal): whole units from 1 to Q, else
  // "Invalid Unit Value". All Q units make a full disposal.
  void setUnits(double q);
  // "Date Disposed": returns the period of the date, which "Period Disposed" takes.
  std::string setDate(Date date);
  // "Period Disposed": a period of the working year ("Period not in the same financial
  // period with login period !"); the disposed part's charges are worked out.
  void setPeriod(std::string_view period);
  // "Depreciation for year of disposal"; a new disposal starts with "Prorate".
  void setTreatment(Treatment treatment);
  Treatment treatment() const { return treatment_; }

  // The amounts: "Must enter Period dispose first!" before the period. The disposed
  // amount runs the gain-or-loss computation and gives the alternative amount; the
  // alternative amount gives the disposed amount; a sales proceed keyed in is kept until
  // it is keyed again.
  void setAmount(Money amount);
  void setAltAmount(Money amount);
  void setSalesProceed(Money amount);
  void setRemarks(std::string_view remarks);
  // A code of the purchaser list; a code not in it is added to it, for users who may
  // write codes ("Code Write Access Denied!" for the others).
  void setPurchaser(std::string_view code);

  // ---- Save, Cancel, Edit, F12 ---------------------------------------------------------
  // Stores the disposal being entered (the whole disposal, in one transaction) or the
  // DISPOSAL row being edited.
  void save();
  // Drops the entry or the edit.
  void cancel();
  // "&Edit" on a disposed asset: its amounts, purchaser and remarks.
  void edit();
  // F12 on a disposed asset: the gain or loss worked out again and stored, as at the
  // disposal; a sales proceed keyed in stays.
  void recalculate();

  // ---- Undisposed --------------------------------------------------------------------
  // Undoes the listed disposal after the delete right, the period rule, the question and
  // the period lock. Returns false when the answer was No or the asset is not disposed.
  bool undispose();

  // "Close": "Incomplete Process." while an entry or edit is open.
  void close();

 private:
  struct Entry;

  void requireBrowsing() const;
  void requireEntry() const;
  void requireWritable() const;
  void requirePeriod() const;
  void reload();
  db::Record blankDisposal(const reg::AssetKey& key) const;
  reg::AssetKey disposalKey() const;
  std::vector<ChargeShare> shares() const;
  std::vector<engine::DeprRow> disposedRows() const;
  GainLossInputs gainLossInputs() const;
  void compute();
  Money taxWdvShareOf(const db::Record& disposed) const;
  void checkNotDisposedOn(Date date);
  void writeDisposal();
  void writeEdit();
  void dropEntry();

  app::Session& session_;
  Prompter& prompter_;
  reg::AssetRegister register_;
  bool writeRight_ = true;

  State state_ = State::Browsing;
  std::optional<db::Record> asset_;
  Mode mode_ = Mode::Full;
  double fullQuantity_ = 0;
  Treatment treatment_ = Treatment::Prorate;

  // The entry or edit in progress.
  std::unique_ptr<Entry> entry_;
};

}  // namespace asset8::transactions
