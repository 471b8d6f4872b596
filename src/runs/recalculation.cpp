#include "runs/recalculation.h"

#include <algorithm>
#include <unordered_set>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "register/asset_register.h"
#include "runs/batches.h"
#include "runs/revaluation.h"
#include "runs/texts.h"
#include "security/audit.h"

namespace asset8::runs {

namespace {

// The working period of the session for the length of the run, given back however the
// run ends.
class PeriodScope {
 public:
  explicit PeriodScope(app::Session& session) : session_(session), saved_(session.period()) {}
  PeriodScope(const PeriodScope&) = delete;
  PeriodScope& operator=(const PeriodScope&) = delete;
  ~PeriodScope() {
    if (session_.period() == saved_ || saved_.empty()) return;
    try {
      session_.setPeriod(saved_);
    } catch (...) {
      // The period was valid when the run began; a failed read of FASYS leaves the session
      // on the row it had.
    }
  }

 private:
  app::Session& session_;
  std::string saved_;
};

// The progress window closes however the run ends.
class ProgressScope {
 public:
  ProgressScope(Progress& progress, long total, std::string_view text) : progress_(progress) {
    progress_.start(total, text);
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ~ProgressScope() { progress_.finish(); }

 private:
  Progress& progress_;
};

struct Listed {
  reg::AssetKey key;
  std::string method;
};

// The run's list: every asset row with a number, in key order.
std::vector<Listed> assetList(db::Store& store) {
  const std::string sql =
      "SELECT ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD, ASSET.STD_METHOD FROM "
      "\"ASSET.ADT\" ASSET WHERE (ASSET.ASSET_NO <> '') AND (NOT(ASSET.ASSET_NO IS NULL)) "
      "ORDER BY ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD";
  db::ResultSet rs;
  try {
    rs = store.query(sql);
  } catch (const StoreError& e) {
    throw StoreError(std::string(e.what()) + "\n" + sql);
  }
  std::vector<Listed> out;
  out.reserve(rs.size());
  for (size_t i = 0; i < rs.size(); ++i)
    out.push_back({{rs.at(i, "ASSET_NO").toString(), rs.at(i, "DISPOSE_DATE").toDate(),
                    rs.at(i, "DISPOSE_PERIOD").toString()},
                   text::trim(rs.at(i, "STD_METHOD").toString())});
  return out;
}

// A new year starts its accumulated rows from nothing. The assets the run recomputes work
// theirs out afresh in their own transaction (an asset the run does not reach keeps its
// row, one that comes out the same is not written again); the others (non-capitalised
// assets, rows of no asset) go now.
void purgeUnlisted(db::Store& store, const std::string& year, const std::vector<Listed>& list) {
  std::unordered_set<std::string> recomputed;
  for (const Listed& a : list)
    if (a.method != "NC") recomputed.insert(reg::codeAndDate(a.key.assetNo, a.key.disposeDate));
  std::vector<db::Record> stale;
  store.each(db::Read{"FAACCDEP", {db::eq("YEAR", year)}}, [&](const db::Record& r) {
    if (!recomputed.count(reg::codeAndDate(r.str("ASSET_CODE"), r.date("DISPOSE_DATE"))))
      stale.push_back(r);
    return true;
  });
  if (stale.empty()) return;
  db::Transaction tx(store);
  for (const db::Record& r : stale) store.remove(r);
  tx.commit();
}

// A method other than the net-book one keeps no trace of a switch to it.
void clearNetBook(db::Record& asset) {
  for (const db::FieldName f : db::FieldNames{"SLN_METHOD", "SLN_PERIOD", "SLN_BY"})
    asset.set(f, std::string());
  for (const db::FieldName f : db::FieldNames{"SLN_PURCHASE", "SLN_INSTALL", "SLN_RESIDUAL",
                                              "SLN_DEPFACTOR", "SLN_NETBOOK"})
    asset.set(f, Money());
}

// The listed assets read ahead a stretch at a time, each stretch's asset rows held first
// (in key order, as every writer takes them) and their edit locks tried, inside the batch
// that saves them: what was read is good only until that batch ends. A stretch costs one statement
// a table instead of several an asset, which on the server are as many round trips.
class ReadAhead {
 public:
  static constexpr size_t kStretch = 100;

  ReadAhead(reg::AssetRegister& assets, const std::vector<Listed>& list, std::string year)
      : assets_(assets), list_(list), year_(std::move(year)) {}

  // The asset at `index` of the list with its rows, nullopt when it is no longer there.
  // `room`: the assets the batch still takes; a stretch reads no more than that, so that
  // little of it is read again by the next batch.
  std::optional<reg::AheadAsset> take(size_t index, std::uint64_t batch, size_t room) {
    if (batch != batch_ || index < from_ || index >= to_) {
      from_ = index;
      to_ = std::min(list_.size(), index + std::clamp<size_t>(room, 1, kStretch));
      batch_ = batch;
      const std::string& first = list_[from_].key.assetNo;
      const std::string& last = list_[to_ - 1].key.assetNo;
      assets_.holdNumbers(first, last);
      read_ = reg::readAhead(assets_.store(), first, last, year_);
      next_ = 0;
      // Their edit locks at once too (a record refused here is tried again when reached).
      std::vector<std::int64_t> ids;
      for (const reg::AheadAsset& a : read_) ids.push_back(a.asset.rowId());
      auto locks = assets_.store().tryLockRows("ASSET", ids);
      for (size_t i = 0; i < read_.size(); ++i) read_[i].editLock = std::move(locks[i]);
    }
    const reg::AssetKey& key = list_[index].key;
    for (size_t i = next_; i < read_.size(); ++i) {
      if (reg::AssetKey::of(read_[i].asset) != key) continue;
      next_ = i + 1;
      return std::move(read_[i]);
    }
    return std::nullopt;
  }

 private:
  reg::AssetRegister& assets_;
  const std::vector<Listed>& list_;
  const std::string year_;
  std::vector<reg::AheadAsset> read_;
  size_t from_ = 0, to_ = 0, next_ = 0;
  std::uint64_t batch_ = 0;
};

// One asset, all or nothing: the register's Edit and Save for the working year, with the
// cost centres of the year and, in a new year, its accumulated row worked out afresh. The
// save writes everything of the asset inside its own transaction, a scope nested in the
// batch's (see Batches); nothing is written before it. The asset's row is held before any
// of its rows is read (`ahead`: read ahead under the hold). Returns whether anything was
// written.
bool recomputeOne(reg::AssetRegister& assets, const reg::AssetKey& key, bool newYear,
                  std::optional<reg::AheadAsset> ahead) {
  reg::AssetEdit edit = assets.startHeldEdit(key, std::move(ahead));
  edit.recalculate = false;
  if (text::trim(edit.row.str("STD_METHOD")) != "SLN") clearNetBook(edit.row);
  return assets
      .save(edit,
            {.caller = reg::SaveCaller::RecalculateAll, .spreadSplit = true, .freshYear = newYear})
      .written;
}

// Tries of one asset whose work the server breaks off for a conflict with another
// workstation, before it is listed as failed.
constexpr int kConflictTries = 4;

// A batch whose commit failed: its assets were not saved after all and are reported so.
void countLost(const std::optional<LostBatch>& lost, RecalculationResult& result) {
  if (!lost) return;
  for (const reg::AssetKey& key : lost->assets) result.failed.push_back({key, lost->error});
  result.recalculated -= static_cast<std::int64_t>(lost->assets.size());
}

}  // namespace

std::string RecalculationResult::statusText() const {
  return std::string(texts::kRecPrefix) + std::to_string(assetCount);
}

std::string RecalculationResult::summaryText() const {
  std::string text = "Recalculated " + std::to_string(recalculated) + " of " +
                     std::to_string(listed) + " assets for period " + period + " (" +
                     std::to_string(unchanged) + " unchanged, " + std::to_string(skipped) +
                     " not capitalised";
  if (gone > 0) text += ", " + std::to_string(gone) + " no longer in the register";
  return text + "). " + statusText();
}

std::string recordOfText(std::int64_t n, std::int64_t count) {
  return std::string(texts::kRecPrefix) + std::to_string(n) + std::string(texts::kRecOf) +
         std::to_string(count);
}

AuditPause::AuditPause(app::Session& session)
    : session_(session), saved_(session.setAuditFlag("N")) {}

AuditPause::~AuditPause() {
  session_.setAuditFlag(saved_);
}

RecalculationResult runRecalculation(app::Session& session, Prompter& prompter, Progress& progress,
                                     const RecalculationOptions& options) {
  // The register reports to the run, not to the progress window the run shows.
  reg::AssetRegister assets(session, prompter, nullptr);
  // Every save would refuse a view-only user; refusing once, before a new year's rows are
  // purged, keeps the company as it is.
  assets.requireAssetWritable();
  RecalculationResult result;
  result.period = options.period.empty() ? session.period() : options.period;
  if (!period::isWellFormed(result.period)) throw BusinessError("Invalid Period !");
  const std::string year = result.period.substr(0, 4);
  db::Store& store = session.store();
  {
    PeriodScope scope(session);
    session.setPeriod(result.period);
    const std::vector<Listed> list = assetList(store);
    result.listed = static_cast<std::int64_t>(list.size());
    if (options.newYear) purgeUnlisted(store, year, list);
    ProgressScope shown(progress, static_cast<long>(list.size()), recordOfText(0, result.listed));
    Batches batches(store);
    ReadAhead ahead(assets, list, year);
    std::int64_t n = 0;
    // Where the open batch began, and the counts then: a batch the server refused late is
    // done again from there.
    struct Mark {
      size_t index = 0;
      std::int64_t n = 0, recalculated = 0, unchanged = 0, skipped = 0, gone = 0;
      size_t failed = 0;
    } mark;
    bool again = false;
    auto settle = [&](const std::optional<LostBatch>& lost) {
      if (lost && lost->again)
        again = true;
      else
        countLost(lost, result);
    };
    auto recalculate = [&](size_t index) {
      const Listed& a = list[index];
      progress.step(recordOfText(++n, result.listed));
      if (a.method == "NC") {
        ++result.skipped;
        return;
      }
      for (int attempt = 1;; ++attempt) {
        if (batches.open())
          mark = {index,          n - 1,       result.recalculated, result.unchanged,
                  result.skipped, result.gone, result.failed.size()};
        bool written = false;
        try {
          written = recomputeOne(assets, a.key, options.newYear,
                                 ahead.take(index, batches.ended(), batches.room()));
        } catch (const StoreConflict& e) {
          // The other side may be waiting for what the batch holds: that goes first,
          // then the asset is tried again in a transaction of its own.
          settle(batches.commit());
          if (again) return;
          if (attempt < kConflictTries) continue;
          result.failed.push_back({a.key, e.what()});
          return;
        } catch (const std::exception& e) {
          // What the batch holds is whole; it is not kept waiting behind a failure.
          settle(batches.commit());
          if (again) return;
          if (assets.find(a.key))
            result.failed.push_back({a.key, e.what()});
          else
            ++result.gone;
          return;
        }
        ++result.recalculated;
        if (!written) ++result.unchanged;
        settle(batches.done(a.key, written));
        return;
      }
    };
    auto backToMark = [&] {
      again = false;
      n = mark.n;
      result.recalculated = mark.recalculated;
      result.unchanged = mark.unchanged;
      result.skipped = mark.skipped;
      result.gone = mark.gone;
      result.failed.resize(mark.failed);
      return mark.index;
    };
    try {
      for (size_t index = 0;;) {
        const bool end = index == list.size();
        if (end)
          settle(batches.commit());
        else
          recalculate(index);
        if (again) {
          index = backToMark();
          continue;
        }
        if (end) break;
        ++index;
      }
    } catch (...) {
      // The run stops; the assets recomputed before stay recomputed.
      settle(batches.commit());
      if (again) backToMark();
      throw;
    }
  }
  result.assetCount = store.count("ASSET", {});
  return result;
}

std::optional<RecalculationResult> recalculateCurrentPeriod(app::Session& session,
                                                            Prompter& prompter,
                                                            Progress& progress) {
  reg::AssetRegister(session, prompter, nullptr).requireAssetWritable();
  if (!prompter.confirm(texts::kRecalculateCurrentQuestion, MessageKind::Confirmation))
    return std::nullopt;
  security::logOperation(session, security::op::kRecalculateCurrentPeriod);
  AuditPause pause(session);
  return runRecalculation(session, prompter, progress, {session.period(), false});
}

}  // namespace asset8::runs
