#include "transactions/disposal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "engine/records.h"
#include "periods/calendar.h"
#include "register/edit_lock.h"
#include "security/audit.h"
#include "security/rights.h"
#include "setup/codes.h"
#include "setup/common.h"
#include "transactions/disposal_store.h"

namespace asset8::transactions {

using detail::put;

// An entry (New) or an edit (Edit, F12) in progress.
struct Disposal::Entry {
  // The asset row as stored when the entry began: the work copy the disposal is built
  // from, and what the screen shows again when the entry is dropped.
  db::Record original;
  // The asset row is locked for the length of the entry, as the register locks a row
  // it edits.
  std::unique_ptr<db::TableLock> lock;
  // Its DEPR rows of every year and its figures, as they were then.
  std::vector<engine::DeprRow> depr;
  DisposalFigures figures;
  // Units keyed in (partial disposal).
  std::optional<double> units;
  bool periodAccepted = false;
  // The gain or loss has been worked out: later changes work it out again.
  bool computed = false;
  // The sales proceed was keyed in (or, for a stored disposal, differs from what its
  // amount gives): it stands until it is keyed again.
  bool salesProceedKeyed = false;

  // The DISPOSAL row being entered or edited, and (edit) its values when the edit began.
  db::Record disposal;
  security::Snapshot snapshot;
  // Edit: the disposed record's own charges and its share of the tax written-down value.
  std::vector<engine::DeprRow> disposedRows;
  Money taxWdvShare;

  explicit Entry(db::Record asset, db::Record disposalRow)
      : original(std::move(asset)), disposal(std::move(disposalRow)) {}
};

namespace {

std::string flagOf(const db::Record& asset) {
  return text::trim(asset.str("ASSET_FLAG"));
}

bool disposed(const db::Record& asset) {
  return flagOf(asset) == "D";
}

std::string yearOf(std::string_view period) {
  return std::string(period.substr(0, std::min<size_t>(4, period.size())));
}

// The period whose lock guards a disposal: its own, or the first of its year when the
// disposed part keeps the whole year's depreciation.
std::string lockPeriodOf(std::string_view period, Treatment treatment) {
  return treatment == Treatment::Full ? yearOf(period) + "01" : std::string(period);
}

}  // namespace

Disposal::Disposal(app::Session& session, Prompter& prompter)
    : session_(session), prompter_(prompter), register_(session, prompter) {
  security::logOperation(session_, security::op::kDisposeAssetLogIn);
  writeRight_ = security::checkRight(session_, kDisposalRightMenu, security::kWrite);
}

Disposal::~Disposal() = default;

std::string Disposal::caption() const {
  return std::string(kDisposeCaption) + " : " + session_.period();
}

bool Disposal::readOnly() const {
  return session_.viewOnly() || !writeRight_;
}

void Disposal::requireBrowsing() const {
  if (state_ != State::Browsing) throw BusinessError(std::string(kIncomplete));
}

void Disposal::requireEntry() const {
  if (state_ == State::Browsing || !entry_)
    throw UsageError("No disposal is being entered or edited.");
}

void Disposal::requireWritable() const {
  session_.requireWritable();
  if (!writeRight_)
    throw BusinessError(std::string(kDisposalWriteCaption) +
                        std::string(security::kWriteAccessDenied));
}

// ---- Browsing ------------------------------------------------------------------------------

std::vector<reg::ListedAsset> Disposal::list(bool byName) const {
  std::vector<reg::ListedAsset> assets = register_.list();
  if (byName)
    std::stable_sort(
        assets.begin(), assets.end(),
        [](const reg::ListedAsset& a, const reg::ListedAsset& b) { return a.name < b.name; });
  return assets;
}

void Disposal::select(const reg::AssetKey& key) {
  requireBrowsing();
  auto row = register_.find(key);
  if (!row) throw BusinessError("Asset " + key.assetNo + " not found");
  asset_ = std::move(row);
}

void Disposal::reload() {
  if (!asset_) return;
  asset_ = register_.find(reg::AssetKey::of(*asset_));
}

DisposalFigures Disposal::figures() const {
  if (entry_) return entry_->figures;
  if (!asset_) return {};
  return disposalFigures(session_.store(), *asset_, session_.period());
}

std::optional<db::Record> Disposal::disposal() const {
  if (entry_) return entry_->disposal;
  if (!asset_) return std::nullopt;
  const reg::AssetKey key = reg::AssetKey::of(*asset_);
  return session_.store().seek(
      "DISPOSAL", "PRIMARY",
      {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
}

std::vector<engine::DeprRow> Disposal::charges() const {
  if (state_ == State::Editing) return entry_->disposedRows;
  if (state_ == State::Entering) return entry_->periodAccepted ? disposedRows() : entry_->depr;
  if (!asset_) return {};
  return register_.depreciation(reg::AssetKey::of(*asset_), session_.year());
}

Disposal::Controls Disposal::controls() const {
  Controls c;
  if (session_.viewOnly()) return c;
  switch (state_) {
    case State::Browsing: {
      if (!asset_) return c;
      const bool isDisposed = disposed(*asset_);
      c.New = !isDisposed && writeRight_;
      c.Edit = (isDisposed || disposal().has_value()) && writeRight_;
      c.Undisposed = isDisposed;
      return c;
    }
    case State::Entering: {
      const Entry& e = *entry_;
      c.Save = c.Cancel = true;
      c.units = mode_ == Mode::Partial && !e.periodAccepted;
      c.date = c.period = c.type = true;
      c.amount = c.altAmount = e.periodAccepted;
      return c;
    }
    case State::Editing:
      c.Save = c.Cancel = c.amount = true;
      return c;
  }
  return c;
}

db::Record Disposal::blankDisposal(const reg::AssetKey& key) const {
  db::Record d = session_.store().newRecord("DISPOSAL");
  d.set("ASSET_CODE", key.assetNo);
  d.set("DISPOSE_DATE", key.disposeDate);
  d.set("DISPOSE_PERIOD", key.disposePeriod);
  for (const db::FieldName f : db::FieldNames{"STD_DISPOSAL_AMT", "ALT_DISPOSAL_AMT", "PROFIT_LOSS",
                                              "BAL_CHARGE_ALLOW", "SALES_PROCEED"})
    d.set(f, Money());
  d.set("PURCHASER", std::string());
  d.set("REMARKS", std::string());
  return d;
}

// ---- New -------------------------------------------------------------------------------------

bool Disposal::startNew() {
  requireBrowsing();
  requireWritable();
  if (!asset_) throw BusinessError("No asset is listed.");
  // The entry starts from the asset as it is stored now, read again once it is locked.
  reload();
  if (!asset_ || disposed(*asset_)) return false;
  auto lock = reg::lockForEdit(session_.store(), *asset_);
  reload();
  if (!asset_ || disposed(*asset_)) return false;
  const reg::AssetKey key = reg::AssetKey::of(*asset_);
  auto e = std::make_unique<Entry>(*asset_, blankDisposal(key));
  e->lock = std::move(lock);
  e->depr = detail::deprRows(session_.store(), key);
  e->figures = disposalFigures(session_.store(), *asset_, session_.period());
  fullQuantity_ = asset_->dbl("QUANTITY");
  mode_ = Mode::Full;
  if (fullQuantity_ > 1 && prompter_.confirm(kPartialQuestion, MessageKind::Information))
    mode_ = Mode::Partial;
  treatment_ = Treatment::Prorate;
  asset_->set("DISPOSE_TYPE", std::string(codeOf(treatment_)));
  entry_ = std::move(e);
  state_ = State::Entering;
  return true;
}

double Disposal::units() const {
  if (mode_ == Mode::Partial && entry_ && entry_->units) return *entry_->units;
  return fullQuantity_;
}

void Disposal::setUnits(double q) {
  requireEntry();
  if (state_ != State::Entering || mode_ != Mode::Partial)
    throw UsageError("The number of units is keyed in a partial disposal only.");
  // Whole units are compared; none or fewer is no disposal at all.
  if (!(q > 0) || std::trunc(q) > std::trunc(fullQuantity_))
    throw BusinessError(std::string(kInvalidUnit));
  if (q >= fullQuantity_) {
    // Every unit goes: the asset is disposed of whole, and its rows move with it rather
    // than leaving zeroed rows behind for an undisposal to take as the asset's own.
    mode_ = Mode::Full;
    entry_->units.reset();
  } else {
    entry_->units = q;
  }
  asset_->set("QUANTITY", units());
  if (entry_->computed) compute();
}

std::string Disposal::setDate(Date date) {
  requireEntry();
  if (state_ != State::Entering) throw UsageError("The date of a stored disposal is kept.");
  if (mode_ == Mode::Partial && !entry_->units) throw BusinessError(std::string(kInvalidUnit));
  asset_->set("DISPOSE_DATE", date);
  std::string p = date.isZero() ? std::string() : periods::periodOfDate(session_.store(), date);
  asset_->set("DISPOSE_PERIOD", p);
  entry_->periodAccepted = false;
  return p;
}

void Disposal::setPeriod(std::string_view periodText) {
  requireEntry();
  if (state_ != State::Entering) throw UsageError("The period of a stored disposal is kept.");
  if (mode_ == Mode::Partial && !entry_->units) throw BusinessError(std::string(kInvalidUnit));
  const std::string p = text::trim(periodText);
  bool inYear = !p.empty() && yearOf(p) == session_.year();
  if (inYear) {
    const auto periods =
        periods::FinancialPeriodSetup(session_.store()).periods(period::yearOf(session_.year()));
    inYear = std::any_of(periods.begin(), periods.end(),
                         [&](const periods::PeriodRow& r) { return r.period == p; });
  }
  if (!inYear) throw BusinessError(std::string(kPeriodNotInYear));
  asset_->set("DISPOSE_PERIOD", p);
  // The disposal key must not belong to an earlier disposal: its rows are never
  // overwritten.
  const Date date = asset_->date("DISPOSE_DATE");
  if (!date.isZero()) checkNotDisposedOn(date);
  entry_->periodAccepted = true;
  entry_->disposal.set("DISPOSE_DATE", date);
  entry_->disposal.set("DISPOSE_PERIOD", p);
  if (entry_->computed) compute();
}

void Disposal::setTreatment(Treatment t) {
  requireEntry();
  if (state_ != State::Entering) throw UsageError("The treatment of a stored disposal is kept.");
  treatment_ = t;
  asset_->set("DISPOSE_TYPE", std::string(codeOf(t)));
  if (entry_->computed) compute();
}

void Disposal::checkNotDisposedOn(Date date) {
  const std::string no = asset_->str("ASSET_NO");
  if (session_.store().count("ASSET", {db::eq("ASSET_NO", no), db::eq("DISPOSE_DATE", date)}) == 0)
    return;
  dropEntry();
  throw BusinessError(std::string(kDisposedBefore));
}

void Disposal::requirePeriod() const {
  requireEntry();
  if (state_ == State::Entering && !entry_->periodAccepted)
    throw BusinessError(std::string(kPeriodFirst));
}

reg::AssetKey Disposal::disposalKey() const {
  return reg::AssetKey::of(*asset_);
}

std::vector<ChargeShare> Disposal::shares() const {
  return splitCharges(entry_->depr, units(), fullQuantity_, mode_ == Mode::Partial);
}

std::vector<engine::DeprRow> Disposal::disposedRows() const {
  const Money adjustmentShare = unitShare(entry_->figures.adj_amt, units(), fullQuantity_);
  return disposedCharges(shares(), disposalKey(), treatment_, asset_->str("START_DEPR"),
                         adjustmentShare);
}

GainLossInputs Disposal::gainLossInputs() const {
  const Entry& e = *entry_;
  GainLossInputs in;
  in.STD_DISPOSAL_AMT = e.disposal.money("STD_DISPOSAL_AMT");
  in.CA_MAX_AMT = e.figures.CA_MAX_AMT;
  in.ADJUSTEDTOTALCOST = e.figures.ADJUSTEDTOTALCOST;
  in.ACC_DEP = e.figures.ACC_DEP;
  in.adj_amt = e.figures.adj_amt;
  in.STD_REVALUE = e.original.money("STD_REVALUE");
  std::vector<engine::DeprRow> rows;
  if (state_ == State::Entering) {
    in.q = units();
    in.Q = fullQuantity_;
    in.taxWdvShare = unitShare(e.figures.WDV, in.q, in.Q);
    rows = disposedRows();
  } else {
    // A stored disposal: the disposed record is its own whole.
    in.taxWdvShare = e.taxWdvShare;
    rows = e.disposedRows;
  }
  const std::string year = yearOf(asset_->str("DISPOSE_PERIOD"));
  for (const engine::DeprRow& r : rows)
    if (r.YEAR == year && r.PERIOD <= year + "12") in.disposalYearCharges += r.AMOUNT;
  return in;
}

// The gain-or-loss computation on the DISPOSAL row; the sales proceed follows the amount
// unless it was keyed in.
void Disposal::compute() {
  Entry& e = *entry_;
  const GainLoss g = gainOrLoss(
      gainLossInputs(),
      e.salesProceedKeyed ? std::optional<Money>(e.disposal.money("SALES_PROCEED")) : std::nullopt);
  e.disposal.set("SALES_PROCEED", g.SALES_PROCEED);
  e.disposal.set("BAL_CHARGE_ALLOW", g.BAL_CHARGE_ALLOW);
  e.disposal.set("PROFIT_LOSS", g.PROFIT_LOSS);
  e.computed = true;
}

void Disposal::setAmount(Money amount) {
  requirePeriod();
  Entry& e = *entry_;
  e.disposal.set("STD_DISPOSAL_AMT", amount);
  compute();
  e.disposal.set("ALT_DISPOSAL_AMT", amount * asset_->money("EXCHANGE_RATE").toDouble());
}

void Disposal::setAltAmount(Money amount) {
  requirePeriod();
  if (state_ != State::Entering)
    throw UsageError("The alternative amount of a stored disposal follows its amount.");
  Entry& e = *entry_;
  e.disposal.set("ALT_DISPOSAL_AMT", amount);
  // Without a rate there is nothing to convert by: the disposed amount stays.
  const Money rate = asset_->money("EXCHANGE_RATE");
  if (!rate.isZero()) e.disposal.set("STD_DISPOSAL_AMT", amount / rate.toDouble());
  compute();
}

void Disposal::setSalesProceed(Money amount) {
  requirePeriod();
  Entry& e = *entry_;
  // The proceeds counted for tax may differ from the disposed amount: what is keyed in
  // stays, and the balancing charge follows it.
  e.disposal.set("SALES_PROCEED", amount);
  e.salesProceedKeyed = true;
  compute();
  e.disposal.set("ALT_DISPOSAL_AMT",
                 e.disposal.money("STD_DISPOSAL_AMT") * asset_->money("EXCHANGE_RATE").toDouble());
}

void Disposal::setRemarks(std::string_view remarks) {
  requirePeriod();
  Entry& e = *entry_;
  e.disposal.set("REMARKS", std::string(remarks));
  compute();
  e.disposal.set("ALT_DISPOSAL_AMT",
                 e.disposal.money("STD_DISPOSAL_AMT") * asset_->money("EXCHANGE_RATE").toDouble());
}

void Disposal::setPurchaser(std::string_view codeText) {
  requireEntry();
  const std::string code = text::trim(codeText);
  if (!code.empty() && !setup::codeExists(session_.store(), kPurchaserCategory, code)) {
    security::checkRight(session_, setup::kCodeWriteRight.menu, security::kWrite, true,
                         setup::kCodeWriteRight.caption);
    setup::CodeList(session_, kPurchaserCategory).add(code, "");
  }
  entry_->disposal.set("PURCHASER", code);
}

// ---- Save, Cancel, Edit, F12 -----------------------------------------------------------------

void Disposal::save() {
  requireEntry();
  requireWritable();
  if (state_ == State::Entering && !entry_->periodAccepted &&
      !text::trim(asset_->str("DISPOSE_PERIOD")).empty())
    setPeriod(asset_->str("DISPOSE_PERIOD"));

  db::Store& store = session_.store();
  const std::string p = text::trim(asset_->str("DISPOSE_PERIOD"));
  const Date date = asset_->date("DISPOSE_DATE");
  if (p < text::trim(asset_->str("START_DEPR"))) throw BusinessError(std::string(kBeforeStart));
  periods::isPeriodLocked(store, lockPeriodOf(p, treatment_), session_.userId(), true);
  if (date.isZero() || p.size() != 6) throw BusinessError(std::string(kInvalidDateOrPeriod));

  if (state_ == State::Editing) {
    writeEdit();
  } else {
    checkNotDisposedOn(date);
    writeDisposal();
  }
  const reg::AssetKey key = reg::AssetKey::of(*asset_);
  dropEntry();
  asset_ = register_.find(key);
}

void Disposal::cancel() {
  requireEntry();
  dropEntry();
}

void Disposal::dropEntry() {
  if (entry_ && state_ == State::Entering) asset_ = entry_->original;
  entry_.reset();
  state_ = State::Browsing;
  mode_ = Mode::Full;
  treatment_ = Treatment::Prorate;
  reload();
}

void Disposal::edit() {
  requireBrowsing();
  requireWritable();
  if (!asset_) throw BusinessError("No asset is listed.");
  reload();
  if (!asset_) return;
  const reg::AssetKey key = reg::AssetKey::of(*asset_);
  auto stored = session_.store().seek(
      "DISPOSAL", "PRIMARY",
      {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
  if (!disposed(*asset_) && !stored) return;
  auto e = std::make_unique<Entry>(*asset_, stored ? *stored : blankDisposal(key));
  e->snapshot = security::takeSnapshot(e->disposal);
  // A stored disposal is worked out as at its own period, whatever the working year: its
  // accumulated depreciation is the one brought into its disposal year under its key.
  const std::string disposedIn = text::trim(key.disposePeriod);
  e->figures =
      disposalFigures(session_.store(), *asset_,
                      disposed(*asset_) && disposedIn.size() == 6 ? disposedIn : session_.period());
  e->disposedRows = detail::deprRows(session_.store(), key);
  e->taxWdvShare = taxWdvShareOf(*asset_);
  e->periodAccepted = true;
  fullQuantity_ = asset_->dbl("QUANTITY");
  treatment_ = treatmentOf(asset_->str("DISPOSE_TYPE")).value_or(Treatment::Prorate);
  entry_ = std::move(e);
  state_ = State::Editing;
  // A sales proceed other than the one the amount gives was keyed in, and stands.
  if (stored)
    entry_->salesProceedKeyed =
        stored->money("SALES_PROCEED") != gainOrLoss(gainLossInputs()).SALES_PROCEED;
}

Money Disposal::taxWdvShareOf(const db::Record& asset) const {
  // The share of the tax written-down value the disposal stored with its allowance row.
  const reg::AssetKey key = reg::AssetKey::of(asset);
  const std::string year = yearOf(key.disposePeriod);
  std::optional<db::Record> row = session_.store().seek(
      "CAP_ALLW", "PRIMARY", {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(year)});
  if (!row)
    row = session_.store().first(db::Read{"CAP_ALLW", reg::keyOf(key, "ASSET_NO"), {"PERIOD"}});
  return row ? row->money("CA_TAX_WDV") : Money();
}

void Disposal::recalculate() {
  requireBrowsing();
  if (!asset_ || !disposed(*asset_)) return;
  edit();
  if (state_ != State::Editing) return;
  try {
    compute();
    save();
  } catch (...) {
    dropEntry();
    throw;
  }
}

void Disposal::writeEdit() {
  db::Store& store = session_.store();
  Entry& e = *entry_;
  const std::string no = asset_->str("ASSET_NO");
  db::Transaction tx(store);
  auto stored = store.seek("DISPOSAL", "PRIMARY",
                           {e.disposal.get("ASSET_CODE"), e.disposal.get("DISPOSE_DATE"),
                            e.disposal.get("DISPOSE_PERIOD")});
  if (stored) {
    for (const db::FieldName f :
         db::FieldNames{"STD_DISPOSAL_AMT", "ALT_DISPOSAL_AMT", "PROFIT_LOSS", "BAL_CHARGE_ALLOW",
                        "SALES_PROCEED", "PURCHASER", "REMARKS"})
      stored->set(f, e.disposal.get(f));
    store.update(*stored);
    security::logUpdate(session_, security::op::kUpdateDispose, no, *stored, e.snapshot);
  } else {
    store.insert(e.disposal);
    security::logOperation(session_, security::op::kDisposeAsset, no);
  }
  tx.commit();
}

namespace {

// What the steps of writing a disposal share: the asset's live key, the disposal key, and
// the units that go (q) of the asset's whole quantity (Q).
struct DisposalWrite {
  db::Store& store;
  std::string no;
  reg::AssetKey liveKey;
  reg::AssetKey dk;
  bool partial = false;
  double q = 0;
  double Q = 0;
};

// DEPR: the live rows keep the remaining units' share of every charge, and the
// disposed part's rows go under the disposal key with the treatment of the year.
void writeCharges(const DisposalWrite& w, const db::Record& original,
                  const std::vector<ChargeShare>& split, Money adjustmentShare,
                  Treatment treatment) {
  db::Store& store = w.store;
  const reg::AssetKey& liveKey = w.liveKey;
  const std::string startRow = yearOf(original.str("START_DEPR")) + "01";
  if (w.partial) {
    for (db::Record& r : store.read(db::Read{
             "DEPR", reg::keyOf(liveKey, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD")})) {
      const std::string y = r.str("YEAR");
      const std::string p = r.str("PERIOD");
      auto s = std::find_if(split.begin(), split.end(), [&](const ChargeShare& c) {
        return c.before.YEAR == y && c.before.PERIOD == p;
      });
      if (s == split.end()) continue;
      r.set("AMOUNT", s->live.AMOUNT);
      r.set("AMT_CCA", s->live.AMT_CCA);
      if (r.has("ADJUSTED_AMOUNT")) r.set("ADJUSTED_AMOUNT", s->live.ADJUSTED_AMOUNT);
      if (p == startRow) r.set("AMT_ADJUST", r.money("AMT_ADJUST") - adjustmentShare);
      store.update(r);
    }
  }
  for (const engine::DeprRow& d :
       disposedCharges(split, w.dk, treatment, original.str("START_DEPR"), adjustmentShare))
    detail::putDepr(store, d);
}

// ASSET: the stored row goes under the disposal key; for a partial disposal the split
// also gives the remaining units' row, written once the DISPOSAL row is.
AssetSplit disposeAssetRow(const DisposalWrite& w, const db::Record& stored, Treatment treatment) {
  const reg::AssetKey& dk = w.dk;
  AssetSplit rows = w.partial ? splitAsset(stored, w.q, w.Q) : AssetSplit{stored, stored};
  db::Record& gone = rows.disposed;
  gone.set("DISPOSE_DATE", dk.disposeDate);
  gone.set("DISPOSE_PERIOD", dk.disposePeriod);
  gone.set("DISPOSE_TYPE", std::string(codeOf(treatment)));
  gone.set("QUANTITY", w.q);
  gone.set("ASSET_FLAG", "D");
  w.store.update(gone);
  return rows;
}

// DISPOSAL: a row left under the key takes the values keyed in.
void writeDisposalRow(const DisposalWrite& w, db::Record& d) {
  const std::string& no = w.no;
  const reg::AssetKey& dk = w.dk;
  d.set("ASSET_CODE", no);
  d.set("DISPOSE_DATE", dk.disposeDate);
  d.set("DISPOSE_PERIOD", dk.disposePeriod);
  put(w.store, "DISPOSAL", "PRIMARY",
      {db::Value(no), db::Value(dk.disposeDate), db::Value(dk.disposePeriod)}, [&](db::Record& r) {
        for (size_t i = 0; i < r.table().fields.size(); ++i) r[i] = d[i];
      });
}

// The remaining units of a partial disposal get a live row of their own.
void insertRemainingUnits(const DisposalWrite& w, db::Record& live) {
  live.setRowId(0);
  live.set("ID", db::Value());
  live.set("QUANTITY", w.Q - w.q);
  w.store.insert(live);
}

// CAP_ALLW: the disposed part's share of the allowance claimed and of the tax
// written-down value.
void writeAllowanceShare(const DisposalWrite& w, const std::string& year,
                         const DisposalFigures& figures) {
  db::Store& store = w.store;
  const reg::AssetKey& dk = w.dk;
  put(store, "CAP_ALLW", "PRIMARY", {db::Value(w.no), db::Value(dk.disposeDate), db::Value(year)},
      [&](db::Record& r) {
        if (!r.stored()) r = reg::newAllowanceRow(store, dk, year);
        r.set("CA_TOTAL_CAPALLW", unitShare(figures.CAPACC, w.q, w.Q));
        r.set("CA_TAX_WDV", unitShare(figures.WDV, w.q, w.Q));
      });
}

// FAACCDEP: the accumulated depreciation of every year is split in cents, as the
// schedule keeps it; a full disposal takes it all.
void splitAccumulated(const DisposalWrite& w) {
  db::Store& store = w.store;
  const std::string& no = w.no;
  const reg::AssetKey& dk = w.dk;
  const bool partial = w.partial;
  const double q = w.q;
  const double Q = w.Q;
  const bool adjColumn = detail::hasAccAdjDep(store);
  for (db::Record& r : store.read(db::Read{"FAACCDEP", reg::keyOf(w.liveKey, "ASSET_CODE")})) {
    const Money acc = r.money("ACC_DEP");
    const Money accShare = partial ? centShare(acc, q, Q) : acc;
    Money adjShare;
    if (adjColumn && !r.isNull("ACC_ADJ_DEP")) {
      const Money adj = r.money("ACC_ADJ_DEP");
      adjShare = partial ? centShare(adj, q, Q) : adj;
      r.set("ACC_ADJ_DEP", adj - adjShare);
    }
    r.set("ACC_DEP", acc - accShare);
    store.update(r);
    const std::string year = r.str("YEAR");
    put(store, "FAACCDEP", "PRIMARY", {db::Value(no), db::Value(dk.disposeDate), db::Value(year)},
        [&](db::Record& n) {
          n.set("ASSET_CODE", no);
          n.set("DISPOSE_DATE", dk.disposeDate);
          n.set("YEAR", year);
          n.set("ACC_DEP", accShare);
          if (adjColumn) n.set("ACC_ADJ_DEP", adjShare);
        });
  }
}

// COSTCTR: the disposed part keeps the split it had.
void copyCostCentreSplit(const DisposalWrite& w) {
  db::Store& store = w.store;
  const reg::AssetKey& dk = w.dk;
  for (const db::Record& r : store.read(db::Read{"COSTCTR", reg::keyOf(w.liveKey, "ASSET_CODE")})) {
    put(store, "COSTCTR", "PRIMARY",
        {db::Value(w.no), db::Value(dk.disposeDate), r.get("PERIOD"), r.get("COST_CENTER")},
        [&](db::Record& n) {
          for (size_t i = 0; i < n.table().fields.size(); ++i) n[i] = r[i];
          n.set("DISPOSE_DATE", dk.disposeDate);
        });
  }
}

// REVTRANS: whole transactions move with a full disposal; a partial one takes its
// share of each and the live row keeps the rest. Without the table nothing is done.
void splitTransactions(const DisposalWrite& w) {
  db::Store& store = w.store;
  const reg::AssetKey& dk = w.dk;
  if (!detail::hasRevTrans(store)) return;
  for (db::Record& r : store.read(db::Read{"REVTRANS", reg::keyOf(w.liveKey, "ASSET_NO")})) {
    if (!w.partial) {
      r.set("DISPOSE_DATE", dk.disposeDate);
      store.update(r);
      continue;
    }
    db::Record copy = r;
    for (const db::FieldName f : db::FieldNames{"ACC_AMOUNT", "REV_AMOUNT", "MTH_AMOUNT"}) {
      const Money share = unitShare(r.money(f), w.q, w.Q);
      copy.set(f, share);
      r.set(f, r.money(f) - share);
    }
    store.update(r);
    put(store, "REVTRANS", "ASSET_NO",
        {db::Value(w.no), db::Value(dk.disposeDate), r.get("ASSET_NO_SUB")}, [&](db::Record& n) {
          for (size_t i = 0; i < n.table().fields.size(); ++i) n[i] = copy[i];
          n.set("DISPOSE_DATE", dk.disposeDate);
        });
  }
}

// TRANSFER: the movements move with a full disposal and are copied for a partial one.
void moveMovements(const DisposalWrite& w) {
  db::Store& store = w.store;
  const reg::AssetKey& dk = w.dk;
  for (db::Record& r : store.read(db::Read{"TRANSFER", reg::keyOf(w.liveKey, "ASSETS_CODE")})) {
    if (w.partial) {
      db::Record copy = r;
      copy.setRowId(0);
      copy.set("LOCATION_COUNT", db::Value());
      copy.set("DISPOSE_DATE", dk.disposeDate);
      store.insert(copy);
    } else {
      r.set("DISPOSE_DATE", dk.disposeDate);
      store.update(r);
    }
  }
}

}  // namespace

// The whole disposal, in one transaction.
void Disposal::writeDisposal() {
  db::Store& store = session_.store();
  Entry& e = *entry_;
  const db::Record& original = e.original;
  const DisposalWrite w{.store = store,
                        .no = original.str("ASSET_NO"),
                        .liveKey = reg::AssetKey::of(original),
                        .dk = disposalKey(),
                        .partial = mode_ == Mode::Partial,
                        .q = units(),
                        .Q = fullQuantity_};

  db::Transaction tx(store);

  // The entry was worked out from the asset as it stood when New was pressed.
  const auto stored = register_.find(w.liveKey);
  if (!stored || stored->values() != original.values())
    throw BusinessError("Asset " + w.no +
                        " was changed while the disposal was entered; start the disposal again.");

  writeCharges(w, original, shares(), unitShare(e.figures.adj_amt, w.q, w.Q), treatment_);
  AssetSplit rows = disposeAssetRow(w, *stored, treatment_);
  writeDisposalRow(w, e.disposal);
  if (w.partial) insertRemainingUnits(w, rows.live);
  writeAllowanceShare(w, session_.year(), e.figures);
  splitAccumulated(w);
  copyCostCentreSplit(w);
  splitTransactions(w);
  moveMovements(w);

  security::logOperation(session_, security::op::kDisposeAsset, w.no);

  // The remaining units: schedule, valuation, allowance and split through the register.
  if (w.partial) register_.recompute(w.liveKey, false, reg::SaveCaller::Disposal);
  tx.commit();
}

void Disposal::close() {
  if (state_ != State::Browsing) throw BusinessError(std::string(kIncomplete));
}

}  // namespace asset8::transactions
