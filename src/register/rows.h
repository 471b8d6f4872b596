#pragma once

// The rows of one asset record as the register works on them: the key that ties them to
// the asset, the conversions between stored records and the engine's plain rows, and a
// single read of each child table.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "db/record.h"
#include "db/store.h"
#include "engine/rows.h"
#include "engine/schedule.h"

namespace asset8::reg {

// ASSET_NO, DISPOSE_DATE and DISPOSE_PERIOD: a live asset carries the zero date and an
// empty disposal period.
struct AssetKey {
  std::string assetNo;
  Date disposeDate;
  std::string disposePeriod;

  static AssetKey live(std::string assetNo) { return {std::move(assetNo), Date::zero(), {}}; }
  static AssetKey of(const db::Record& asset);
  friend bool operator==(const AssetKey&, const AssetKey&) = default;
};

// A text key of an asset code and a disposal date, for looking rows up by the two.
std::string codeAndDate(std::string_view code, Date date);

// Conditions that pick one asset record's rows of a child table: its code field (ASSET_CODE,
// ASSET_NO or ASSETS_CODE), the disposal date and, where the table keeps it, the disposal
// period.
std::vector<db::Condition> keyOf(const AssetKey& key, db::FieldName codeField,
                                 db::FieldName dateField = "DISPOSE_DATE");
std::vector<db::Condition> keyOf(const AssetKey& key, db::FieldName codeField,
                                 db::FieldName dateField, db::FieldName periodField);

// The rows of one asset record that its save reads, read ahead for a range of assets by a
// run (readAhead) and handed to the save inside the edit, so that the save reads none of
// them again. Each list is in the order the save's own read gives.
struct AheadRows {
  std::vector<db::Record> depr, accDep, revTrans, costCentres;
  // CAP_ALLW of the working year and the year before.
  std::vector<db::Record> allowance;
};
struct AheadAsset {
  db::Record asset;
  AheadRows rows;
  // The record's edit lock when the run took it with the others (nullptr: not taken).
  std::unique_ptr<db::TableLock> editLock;
};

// Reads made ahead of the save that makes them, with their answers: a run of new assets
// reads those of several saves at once and hands each save its own
// (AssetEdit::readsAhead).
struct ReadsAhead {
  std::vector<db::Read> reads;
  std::vector<std::vector<db::Record>> answers;
};

// The asset records numbered from `first` to `last`, in key order, each with the rows its
// save reads for `workingYear`, with one statement a table rather than several an asset.
// Read under the hold of those asset rows, inside the transaction of the saves that take
// them: another workstation cannot change them meanwhile.
std::vector<AheadAsset> readAhead(db::Store& store, const std::string& first,
                                  const std::string& last, std::string_view workingYear);

// The reads of the same rows of one asset record, followed by the caller's own `more`:
// read together, in one round trip on a server. rowsOf splits their answers into the
// rows and, in `moreRows`, the answers of `more` in their order.
std::vector<db::Read> rowReads(const AssetKey& key, std::string_view workingYear,
                               const std::vector<db::Read>& more = {});
AheadRows rowsOf(std::vector<std::vector<db::Record>> answers,
                 std::vector<std::vector<db::Record>>* moreRows = nullptr);

// The COSTCTR rows of one asset record, and its CAP_ALLW rows of the working year and the
// year before, in the order of their key: as read ahead when `ahead` is given (and then
// taken from it), else read now.
std::vector<db::Record> readCostCentreRows(db::Store& store, const AssetKey& key,
                                           AheadRows* ahead = nullptr);
std::vector<db::Record> readAllowanceYears(db::Store& store, const AssetKey& key,
                                           std::string_view workingYear,
                                           AheadRows* ahead = nullptr);

// The DEPR, FAACCDEP and REVTRANS rows of one asset record, read once each and kept in
// step with what is written, so that a rebuild of several years and the valuation after
// it never read the tables again.
class ScheduleRows {
 public:
  // `ahead`: the rows as read ahead, taken instead of reading them.
  ScheduleRows(db::Store& store, const AssetKey& key, AheadRows* ahead = nullptr);

  const std::vector<engine::DeprRow>& depr() const { return depr_; }
  const std::vector<engine::AccDepRow>& accDep() const { return accDep_; }
  const std::vector<engine::RevTransRow>& revTrans() const { return revTrans_; }

  // Writes one year's posting: the twelve DEPR rows (only those that changed), the
  // FAACCDEP row of the year, the stale row of the next year, the REVTRANS spreading. A
  // year after a disposed record's disposal year loses its rows instead.
  void write(const engine::YearPosting& posting);
  // Removes every DEPR and FAACCDEP row of the asset code and disposal date.
  void removeAll();
  // Keeps the FAACCDEP row of `year` out of accDep(), so that the posting of that year
  // works it out afresh; the posting's row is then written over the stored one only
  // where it differs.
  void setAsideAccDep(std::string_view year);
  // Removes the row set aside when no posting wrote its year again.
  void dropSetAside();
  // Whether anything was written: rows found as the posting computes them are left alone.
  bool written() const { return written_; }

 private:
  db::Store& store_;
  AssetKey key_;
  std::vector<engine::DeprRow> depr_;
  std::vector<db::Record> deprRecords_;  // parallel to depr_
  std::vector<engine::AccDepRow> accDep_;
  std::vector<db::Record> accDepRecords_;
  std::vector<engine::RevTransRow> revTrans_;
  std::vector<db::Record> revTransRecords_;
  std::vector<db::Record> asideAccDep_;
  bool written_ = false;

  // Removes the DEPR and FAACCDEP rows of one year.
  void removeYear(const std::string& year);
};

}  // namespace asset8::reg
