#include "register/asset_register.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "engine/calculators.h"
#include "engine/cascade.h"
#include "engine/period_math.h"
#include "engine/records.h"
#include "engine/revtrans.h"
#include "engine/rounding.h"
#include "engine/schedule.h"
#include "register/cost_centres.h"
#include "register/edit_lock.h"
#include "register/texts.h"
#include "security/audit.h"
#include "security/rights.h"
#include "setup/common.h"

namespace asset8::reg {

namespace {

constexpr std::string_view kAssetOrder =
    " ORDER by ASSET.ASSET_NO,ASSET.DISPOSE_DATE,ASSET.DISPOSE_PERIOD";

std::string trimmedField(const db::Record& r, db::FieldName field) {
  return text::trim(r.str(field));
}

// Shows a stage of the save on the progress window when there is one.
class Stage {
 public:
  explicit Stage(Progress* progress) : progress_(progress) {}
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage() {
    if (progress_ && started_) progress_->finish();
  }
  void start(long total, std::string_view text) {
    if (!progress_) return;
    progress_->start(total, text);
    started_ = true;
  }
  void step() {
    if (progress_) progress_->step();
  }

 private:
  Progress* progress_;
  bool started_ = false;
};

// The last period of depreciation and the total cost, which every post sets first.
void retireAndTotal(db::Record& a) {
  a.set("RETIRE_DATE",
        engine::endPeriodOf(a.str("START_DEPR"), trimmedField(a, "STD_ISPRORATE_FULL") == "P",
                            a.dbl("DEP_FACTOR"), trimmedField(a, "STD_METHOD")));
  a.set("TOTAL_COST", a.money("PURCHASE_COST") + a.money("INSTALL_COST"));
}

AssetKey keyOfRow(const db::ResultSet& rs, size_t i) {
  return {rs.at(i, "ASSET_NO").toString(), rs.at(i, "DISPOSE_DATE").toDate(),
          rs.at(i, "DISPOSE_PERIOD").toString()};
}

}  // namespace

// ---- Tabs and rights -----------------------------------------------------------------

std::string_view tabCaption(Tab tab) {
  switch (tab) {
    case Tab::QuickEntry:
      return "Quick Entry";
    case Tab::AssetDetails:
      return "Asset Details";
    case Tab::CurrencyConvert:
      return "Currency Convert";
    case Tab::AssetRevaluation:
      return "Asset Revaluation";
    case Tab::CapitalAllowance:
      return "Capital Allowance";
    case Tab::AssetMovement:
      return "Asset Movement";
    case Tab::AssetMaintain:
      return "Asset Maintain";
    case Tab::None:
      break;
  }
  return {};
}

std::string_view tabRightKey(Tab tab) {
  switch (tab) {
    case Tab::QuickEntry:
      return "QuickEntry1";
    case Tab::AssetDetails:
      return "AssetDetails1";
    case Tab::CurrencyConvert:
      return "CurrencyConvert1";
    case Tab::AssetRevaluation:
      return "AssetRevaluation1";
    case Tab::CapitalAllowance:
      return "CapitalAllowance1";
    case Tab::AssetMovement:
      return "AssetMoement1";
    case Tab::AssetMaintain:
      return "AssetMaintain1";
    case Tab::None:
      break;
  }
  return {};
}

std::vector<Tab> tabsOf(std::string_view field) {
  static const std::map<std::string, std::vector<Tab>, std::less<>> tabs = [] {
    std::map<std::string, std::vector<Tab>, std::less<>> m;
    for (const char* f :
         {"GROUP_CODE", "ASSET_NO", "ASSET_NAME", "CATEGORY", "DEPT", "LOCATION", "COST_CTR",
          "SUB_GROUP", "GL_ACCT", "PURCHASE_COST", "INSTALL_COST", "SLN_RESIDUAL", "PURCHASE_DATE",
          "QUANTITY", "PAY_VOUCHER", "STD_METHOD", "DEP_FACTOR", "STD_ISPRORATE_FULL"})
      m[f].push_back(Tab::QuickEntry);
    for (const char* f : {"START_DEPR", "RESIDUAL", "FIRST_PERIOD_DEP_AMT"}) {
      m[f].push_back(Tab::QuickEntry);
      m[f].push_back(Tab::AssetRevaluation);
    }
    for (const char* f :
         {"COUNTRY", "SUPPLIER", "SUPP_COUNTRY", "PO_NO", "PO_DATE", "INVOICE_NO", "INVOICE_DATE",
          "SERIAL_NO", "REFERENCE", "DESC1", "DESC2", "DESC3", "DESC4", "DESC5", "DESC6", "DESC7"})
      m[f].push_back(Tab::AssetDetails);
    for (const char* f : {"EXCHANGE_RATE", "STD_CURR", "STD_SUM_INSURED", "ALT_CURR"})
      m[f].push_back(Tab::CurrencyConvert);
    for (const char* f : {"STD_REVALUE_DATE", "START_REV_DEP", "STD_REVALUE"})
      m[f].push_back(Tab::AssetRevaluation);
    for (const char* f : {"CA_LIFERATE", "CA_METHOD", "CA_INITIAL_PERCENT", "CA_MAX_AMT",
                          "CA_FACTOR", "CA_STARTALLW"})
      m[f].push_back(Tab::CapitalAllowance);
    return m;
  }();
  auto it = tabs.find(text::upper(field));
  return it == tabs.end() ? std::vector<Tab>{} : it->second;
}

bool isDisposalFigure(std::string_view field) {
  static constexpr std::array<std::string_view, 22> kFigures{
      "QUANTITY",           "PURCHASE_COST",        "INSTALL_COST", "TOTAL_COST",
      "RESIDUAL",           "STD_METHOD",           "DEP_FACTOR",   "STD_ISPRORATE_FULL",
      "START_DEPR",         "FIRST_PERIOD_DEP_AMT", "STD_REVALUE",  "STD_REVALUE_DATE",
      "START_REV_DEP",      "EXCHANGE_RATE",        "CA_LIFERATE",  "CA_METHOD",
      "CA_INITIAL_PERCENT", "CA_MAX_AMT",           "CA_FACTOR",    "CA_STARTALLW",
      "ASSET_FLAG",         "DISPOSE_TYPE"};
  return std::any_of(kFigures.begin(), kFigures.end(),
                     [&](std::string_view f) { return text::iequals(f, field); });
}

bool AssetRegister::tabWritable(Tab tab) const {
  if (session_.viewOnly() || tab == Tab::None) return false;
  return security::checkRight(session_, tabRightKey(tab), security::kWrite);
}

void AssetRegister::requireAssetWritable() const {
  const std::string& flag = session_.user().viewData;
  if (flag == "T" || flag.empty()) throw BusinessError(std::string(app::kViewDataOnly));
}

void AssetRegister::requireRowWritable() const {
  session_.requireWritable();
}

// ---- Reading ---------------------------------------------------------------------------

AssetRegister::AssetRegister(app::Session& session, Prompter& prompter, Progress* progress)
    : session_(session), prompter_(prompter), progress_(progress) {}

std::optional<db::Record> AssetRegister::find(const AssetKey& key) const {
  return store().seek(
      "ASSET", "PRIMARY",
      {db::Value(key.assetNo), db::Value(key.disposeDate), db::Value(key.disposePeriod)});
}

void AssetRegister::holdStored(const AssetKey& key) const {
  store().lockRows(db::Read{"ASSET", keyOf(key, "ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD")});
}

void AssetRegister::holdNumbers(const std::string& first, const std::string& last) const {
  store().lockRows(db::Read{
      "ASSET",
      {{"ASSET_NO", db::Condition::Op::Ge, first}, {"ASSET_NO", db::Condition::Op::Le, last}},
      {"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD"}});
}

std::optional<db::Record> AssetRegister::findByNumber(std::string_view assetNo) const {
  if (auto live = find(AssetKey::live(std::string(assetNo)))) return live;
  return store().first(db::Read{"ASSET",
                                {db::eq("ASSET_NO", std::string(assetNo))},
                                {"DISPOSE_DATE DESC", "DISPOSE_PERIOD DESC"}});
}

db::Record AssetRegister::getByNumber(std::string_view assetNo) const {
  auto a = findByNumber(assetNo);
  if (!a) throw BusinessError("Asset " + std::string(assetNo) + " not found");
  return *a;
}

std::vector<ListedAsset> AssetRegister::list() const {
  const std::string sql = session_.selectionSql(kAssetOrder);
  std::vector<ListedAsset> out;
  db::ResultSet rs;
  try {
    rs = store().query(sql);
  } catch (const StoreError& e) {
    // The error text followed by the query text; a list that could not be read is never
    // shown as an empty register.
    throw StoreError(std::string(e.what()) + "\n" + sql);
  }
  for (size_t i = 0; i < rs.size(); ++i) {
    ListedAsset a;
    a.key = keyOfRow(rs, i);
    a.name = rs.at(i, "ASSET_NAME").toString();
    a.status = statusOf(rs.at(i, "ASSET_FLAG").toString(), rs.at(i, "RETIRE_DATE").toString(),
                        session_.period());
    a.quantity = rs.at(i, "QUANTITY").toDouble();
    out.push_back(std::move(a));
  }
  return out;
}

Valuation AssetRegister::valuation(const db::Record& asset) const {
  return valuationOf(store(), asset, session_.period());
}

std::vector<engine::DeprRow> AssetRegister::depreciation(const AssetKey& key,
                                                         std::string_view year) const {
  std::vector<engine::DeprRow> out;
  auto where = keyOf(key, "ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD");
  where.push_back(db::eq("YEAR", std::string(year)));
  store().each(db::Read{"DEPR", where, {"PERIOD"}}, [&](const db::Record& r) {
    out.push_back(engine::deprRowOf(r));
    return true;
  });
  return out;
}

bool AssetRegister::accAdjDepColumn() const {
  if (!accAdjDepColumn_) {
    const auto cols = store().columns("FAACCDEP");
    accAdjDepColumn_ = std::any_of(cols.begin(), cols.end(), [](const std::string& c) {
      return text::iequals(c, "ACC_ADJ_DEP");
    });
  }
  return *accAdjDepColumn_;
}

// ---- Posting ---------------------------------------------------------------------------

struct AssetRegister::PostState {
  bool inserting = false;
  // The stored row before this post (the audit's before-image, the old RETIRE_DATE).
  std::optional<db::Record> before;
  // The post belongs to a save with "Recalculate Accm.Depr ?" ticked.
  bool recalculated = false;
  // A non-capitalised asset keeps no split.
  bool nonCapitalised = false;
  // The years a new asset's split is seeded for.
  int seedFirstYear = 0;
  int seedLastYear = 0;
  // "Cost Centre" was changed on a stored asset.
  bool costCentreChanged = false;
  // SaveOptions::spreadSplit.
  bool spreadSplit = false;
  // The rows read ahead for the save (AssetEdit::ahead).
  AheadRows* ahead = nullptr;
  // Read by the save together with the asset's rows (else read by the post itself):
  // whether a new asset's movements hold a row already, and the category's allowance
  // defaults for a rebuild.
  std::optional<bool> movementStored;
  bool capdefRead = false;
  std::optional<db::Record> capdef;
  // The asset's schedule as it stands (read when not given).
  const ScheduleRows* schedule = nullptr;
  Valuation valuation;
  // The post wrote the asset row or its split.
  bool written = false;
};

void AssetRegister::postRow(db::Record& a, PostState& st) {
  retireAndTotal(a);
  auditPost(a, st);
  if (updateSplit(a, st)) st.written = true;
  storeValuation(a, st);
  if (st.recalculated) applyRebuildRules(a, st);

  if (st.inserting) {
    store().insert(a);
    st.written = true;
  } else if (!st.before || a.values() != st.before->values()) {
    store().update(a);
    st.written = true;
  }

  if (st.inserting) recordFirstMovement(a, st);
}

void AssetRegister::auditPost(const db::Record& a, const PostState& st) {
  const std::string assetNo = a.str("ASSET_NO");
  if (st.inserting) {
    security::logOperation(session_, security::op::kInsertAsset, assetNo);
  } else if (st.before && session_.audited()) {
    security::logUpdate(session_, security::op::kUpdateAsset, assetNo, a,
                        security::takeSnapshot(*st.before));
  }
}

// The cost-centre split: seeded for a new asset, following a changed cost centre and the
// retirement period of a stored one.
bool AssetRegister::updateSplit(const db::Record& a, const PostState& st) {
  if (st.nonCapitalised) return false;
  const std::string& workingPeriod = session_.period();
  const std::string workingYear = workingPeriod.substr(0, 4);
  CostCentreRows split(store(), AssetKey::of(a), st.ahead);
  if (st.inserting) {
    const int y = period::yearOf(workingYear);
    seedSplit(split, a.str("COST_CTR"), st.seedFirstYear ? st.seedFirstYear : y,
              st.seedLastYear ? st.seedLastYear : y);
  } else {
    const std::string oldRetire =
        st.before ? text::trim(st.before->str("RETIRE_DATE")) : std::string();
    if (st.spreadSplit) spreadFirstSplit(split, workingYear, oldRetire);
    if (st.costCentreChanged) costCentreChanged(split, workingPeriod, a.str("COST_CTR"));
    followRetirement(split, oldRetire, text::trim(a.str("RETIRE_DATE")), workingYear,
                     a.str("COST_CTR"));
  }
  return split.written();
}

// The valuation snapshot kept on the row and the alternate-currency amounts.
void AssetRegister::storeValuation(db::Record& a, PostState& st) {
  std::optional<ScheduleRows> read;
  if (!st.schedule) read.emplace(store(), AssetKey::of(a));
  const ScheduleRows& rows = st.schedule ? *st.schedule : *read;
  st.valuation = valuationOf(a, rows.depr(), rows.accDep(), session_.period());
  storeSnapshot(a, st.valuation, st.recalculated);
  convertCurrency(a, st.valuation);
}

// A save that rebuilt every year claims the capital allowance afresh from the start year,
// up to the category's maximum; a fully depreciated asset has its retirement and total
// cost set again.
void AssetRegister::applyRebuildRules(db::Record& a, const PostState& st) {
  a.set("CA_STARTALLW", a.str("START_DEPR").substr(0, 4) + "01");
  const Money cost = a.money("PURCHASE_COST");
  const std::optional<db::Record> capdef =
      st.capdefRead ? st.capdef : store().first(categoryDefaults(a));
  if (capdef) {
    const Money maximum = capdef->money("DEF_MAX_AMT");
    a.set("CA_MAX_AMT", !maximum.isZero() && maximum < cost ? maximum : cost);
  } else if (a.money("CA_MAX_AMT").isZero()) {
    a.set("CA_MAX_AMT", cost);
  }
  if (trimmedField(a, "ASSET_FLAG") == "F") retireAndTotal(a);
}

// After the post: a new asset's first movement row records where it starts.
void AssetRegister::recordFirstMovement(const db::Record& a, const PostState& st) {
  const AssetKey key = AssetKey::of(a);
  const bool stored = st.movementStored ? *st.movementStored
                                        : store().count("TRANSFER", keyOf(key, "ASSETS_CODE")) > 0;
  if (!stored) {
    db::Record t = store().newRecord("TRANSFER");
    t.set("ASSETS_CODE", key.assetNo);
    t.set("DISPOSE_DATE", key.disposeDate);
    t.set("DATE_TRANSFER", a.get("PURCHASE_DATE"));
    t.set("REMARK1", std::string(texts::kOriginalLocation));
    t.set("CURR_LOC_CODE", a.str("LOCATION"));
    t.set("LOC_CODE", a.str("LOCATION"));
    t.set("CURR_COUNTRY_CODE", a.str("COUNTRY"));
    t.set("COUNTRY_CODE", a.str("COUNTRY"));
    t.set("CURR_DEPT_CODE", a.str("DEPT"));
    t.set("DEPT_CODE", a.str("DEPT"));
    t.set("CURR_COST_CENTRE", a.str("COST_CTR"));
    t.set("COST_CENTRE_CODE", a.str("COST_CTR"));
    store().insert(t);
    security::logOperation(session_, security::op::kInsertMovement, key.assetNo);
  }
}

void AssetRegister::post(db::Record& asset) {
  requireAssetWritable();
  if (!asset.stored()) throw StoreError("Record of ASSET not stored");
  db::Transaction tx(store());
  holdStored(AssetKey::of(asset));
  PostState st;
  st.before = find(AssetKey::of(asset));
  postRow(asset, st);
  tx.commit();
}

// ---- Save ------------------------------------------------------------------------------

// What the steps of a save share: the edit, the figures it is checked and scheduled by,
// the state of its post and the result so far.
struct AssetRegister::SaveState {
  SaveState(AssetEdit& e, const SaveOptions& options, const app::Session& session)
      : edit(e),
        a(e.row),
        caller(options.caller),
        spreadSplit(options.spreadSplit),
        freshYear(options.freshYear),
        workingPeriod(session.period()),
        workingYear(session.year()),
        disposedRecord(!e.inserting && trimmedField(a, "ASSET_FLAG") == "D"),
        method(trimmedField(a, "STD_METHOD")),
        convention(trimmedField(a, "STD_ISPRORATE_FULL")),
        start(a.str("START_DEPR")),
        startYear(start.substr(0, std::min<size_t>(4, start.size()))),
        startYearNo(engine::yearKey(startYear)),
        workingYearNo(engine::yearKey(workingYear)) {}

  AssetEdit& edit;
  db::Record& a;
  SaveCaller caller;
  const bool spreadSplit;
  const bool freshYear;
  const std::string workingPeriod;
  const std::string workingYear;
  // A disposed record is saved for its other fields and its snapshot; its figures, its
  // schedule and its allowance row are the disposal's.
  const bool disposedRecord;
  const std::string method;
  const std::string convention;
  const std::string start;
  const std::string startYear;
  const int startYearNo;
  const int workingYearNo;
  PostState st;
  SaveResult result;
  // The asset's figures as the schedule was posted, and the adjustment transactions of
  // each year posted, by year.
  engine::AssetFigures figures;
  std::map<std::string, std::array<Money, 12>> adjustments;
};

SaveResult AssetRegister::save(AssetEdit& edit, const SaveOptions& options) {
  requireAssetWritable();
  SaveState s(edit, options, session_);
  db::Record& a = edit.row;
  // Values no asset can have are refused before anything is asked.
  checkLimits(edit);
  resetFirstPeriodAmount(s);
  checkSaveRules(s);

  db::Transaction tx(store());
  checkAgainstStored(s);
  if (a.isNull("DISPOSE_DATE")) a.set("DISPOSE_DATE", Date::zero());

  // The claim of the capital allowance runs from the start year.
  a.set("CA_STARTALLW", s.startYear + "01");

  // Only a disposed asset keeps a disposal period.
  if (trimmedField(a, "ASSET_FLAG") != "D" && !trimmedField(a, "DISPOSE_PERIOD").empty())
    a.set("DISPOSE_PERIOD", std::string());
  const AssetKey key = AssetKey::of(a);
  s.result.key = key;
  s.result.inserted = edit.inserting;
  // The rows the save reads: as read ahead with the stored record (taken once), else
  // all of them now, together.
  std::optional<AheadRows> ahead = std::exchange(edit.ahead, std::nullopt);
  if (ahead && (edit.inserting || key != edit.original)) ahead.reset();
  AheadRows rowsRead =
      readForSave(s, std::move(ahead), std::exchange(edit.readsAhead, std::nullopt));
  s.st.ahead = &rowsRead;

  if (s.method == "NC") return saveNonCapitalised(s, tx);

  // An asset without a flag is active.
  if (trimmedField(a, "ASSET_FLAG").empty()) a.set("ASSET_FLAG", "A");
  Stage stage(progress_);
  stage.start(1, texts::kProcessSave);

  const std::optional<std::string> failure = checkCompleteness(s);

  retireAndTotal(a);
  ScheduleRows rows(store(), key, s.st.ahead);
  if (s.freshYear) rows.setAsideAccDep(s.workingYear);
  s.st.schedule = &rows;
  if (!failure) {
    recordNetBookSwitch(s, rows);
    postSchedule(s, rows);
    fixFirstPeriodAmount(s, rows);
    s.result.scheduled = true;
  }
  rows.dropSetAside();

  // The post with its rules, and the year's capital allowance (a disposed record's
  // claim ended with the disposal, whose allowance row holds the tax written-down value
  // of its balancing charge).
  postRow(a, s.st);
  s.result.valuation = s.st.valuation;
  bool allowanceWritten = false;
  if (!s.disposedRecord)
    s.result.allowance =
        updateAllowance(store(), a, s.workingPeriod, &allowanceWritten, s.st.ahead);
  s.result.written = s.st.written || rows.written() || allowanceWritten;
  tx.commit();

  edit.inserting = false;
  edit.recalculate = false;
  edit.recalculateLocked = false;
  edit.original = key;
  edit.stored = a;
  edit.held = false;
  return std::move(s.result);
}

// A rebuild from the start year works out the first-period amount afresh: the runs reset
// it, the register asks first. An import keeps what it brought.
void AssetRegister::resetFirstPeriodAmount(SaveState& s) {
  const AssetEdit& edit = s.edit;
  db::Record& a = s.a;
  if (edit.recalculate && s.caller != SaveCaller::Import && !edit.inserting && !s.disposedRecord) {
    if (s.caller == SaveCaller::RecalculateAll || s.caller == SaveCaller::GlobalChange)
      a.set("FIRST_PERIOD_DEP_AMT", Money());
    else if (prompter_.confirm(texts::kUpdateFirstPeriod, MessageKind::Warning))
      a.set("FIRST_PERIOD_DEP_AMT", Money());
  }
}

// The asset number, and the method, convention and start period that go together.
void AssetRegister::checkSaveRules(const SaveState& s) {
  if (trimmedField(s.a, "ASSET_NO").empty())
    throw FieldRefusal("ASSET_NO", std::string(texts::kAssetNoBlank));
  if (s.method == "SLM" && s.convention == "F")
    throw FieldRefusal("STD_ISPRORATE_FULL", std::string(texts::kSlmProrateOnly));
  if ((s.start.size() > 4 ? s.start.substr(4, 2) : std::string()) > "12")
    throw FieldRefusal("START_DEPR", std::string(texts::kInvalidStartPeriod));
  if (s.start > s.workingPeriod && s.method == "SLN")
    throw FieldRefusal("START_DEPR", std::string(texts::kSlnAfterWorkingPeriod));
}

// A new asset's number must be free. A stored asset is read as it stands: a disposed one
// keeps the figures its disposal rests on.
void AssetRegister::checkAgainstStored(SaveState& s) {
  const AssetEdit& edit = s.edit;
  const db::Record& a = s.a;
  PostState& st = s.st;
  st.inserting = edit.inserting;
  st.recalculated = edit.recalculate;
  st.spreadSplit = s.spreadSplit;
  if (!edit.inserting) {
    // The row is held before anything of the asset is written, and read again under the
    // hold: the run over the register may have stored its figures since the edit began.
    if (edit.held) {
      st.before = edit.stored;
    } else {
      holdStored(edit.original);
      st.before = find(edit.original);
    }
    if (!st.before) throw BusinessError("Asset " + edit.original.assetNo + " not found");
    if (trimmedField(*st.before, "ASSET_FLAG") == "D") {
      const auto& fields = a.table().fields;
      for (size_t i = 0; i < fields.size(); ++i)
        if (isDisposalFigure(fields[i].name) && a[i] != (*st.before)[i])
          throw BusinessError(std::string(texts::kDisposedRemove));
    }
    st.costCentreChanged = st.before->str("COST_CTR") != a.str("COST_CTR");
  }
}

namespace {

// What a save reads besides the asset's rows: whether a new asset's number is taken and
// its movements hold a row, and the category's allowance defaults for a rebuild.
std::vector<db::Read> checkReads(const AssetKey& key, const db::Record& a, bool inserting,
                                 bool recalculate) {
  std::vector<db::Read> reads;
  if (inserting) {
    reads.push_back(db::Read{"ASSET", {db::eq("ASSET_NO", key.assetNo)}, {}, 1});
    reads.push_back(db::Read{"TRANSFER", keyOf(key, "ASSETS_CODE"), {}, 1});
  }
  if (recalculate) reads.push_back(categoryDefaults(a));
  return reads;
}

}  // namespace

std::vector<db::Read> AssetRegister::newAssetReads(const db::Record& row, bool recalculate) const {
  const AssetKey key{row.str("ASSET_NO"), Date::zero(), std::string()};
  return rowReads(key, session_.year(), checkReads(key, row, true, recalculate));
}

// What the save checks against and posts from, read together (in one round trip on a
// server): whether a new asset's number is taken and its movements hold a row, the
// category's allowance defaults for a rebuild, and the asset's rows unless they were
// read ahead. A taken number is refused before anything is written.
AheadRows AssetRegister::readForSave(SaveState& s, std::optional<AheadRows> ahead,
                                     std::optional<ReadsAhead> readsAhead) {
  PostState& st = s.st;
  const AssetKey& key = s.result.key;
  const std::vector<db::Read> reads = checkReads(key, s.a, st.inserting, st.recalculated);
  std::vector<std::vector<db::Record>> answers;
  if (!ahead) {
    std::vector<db::Read> all = rowReads(key, s.workingYear, reads);
    ahead = rowsOf(readsAhead && readsAhead->reads == all ? std::move(readsAhead->answers)
                                                          : store().readAll(all),
                   &answers);
  } else if (!reads.empty()) {
    answers = store().readAll(reads);
  }
  size_t next = 0;
  if (st.inserting) {
    if (!answers[next++].empty())
      throw FieldRefusal("ASSET_NO", std::string(texts::kDuplicatedAssetCode));
    st.movementStored = !answers[next++].empty();
  }
  if (st.recalculated) {
    st.capdefRead = true;
    st.capdef = db::firstOf(std::move(answers[next]));
  }
  return std::move(*ahead);
}

// A non-capitalised asset keeps no schedule and no split: it is posted with its rows
// removed, and the save ends there.
SaveResult AssetRegister::saveNonCapitalised(SaveState& s, db::Transaction& tx) {
  AssetEdit& edit = s.edit;
  db::Record& a = s.a;
  PostState& st = s.st;
  SaveResult& result = s.result;
  const AssetKey key = result.key;
  a.set("ASSET_FLAG", "N");
  a.set("DEP_FACTOR", 0.0);
  ScheduleRows rows(store(), key, st.ahead);
  rows.removeAll();
  CostCentreRows split(store(), key, st.ahead);
  split.removeAll();
  st.nonCapitalised = true;
  st.schedule = &rows;
  postRow(a, st);
  result.valuation = st.valuation;
  bool allowanceWritten = false;
  result.allowance = updateAllowance(store(), a, s.workingPeriod, &allowanceWritten, st.ahead);
  result.written = st.written || rows.written() || split.written() || allowanceWritten;
  tx.commit();
  edit.inserting = false;
  edit.original = key;
  edit.stored = a;
  edit.held = false;
  return std::move(result);
}

// The completeness check: the method, factor and convention the schedule needs. A failed
// check skips the schedule; the failure is returned. A new asset whose start year the
// working year cannot post from is not checked.
std::optional<std::string> AssetRegister::checkCompleteness(SaveState& s) {
  const AssetEdit& edit = s.edit;
  std::optional<std::string> failure;
  bool checked = true;
  if (edit.inserting) {
    const std::string startUse = text::trim(session_.fasys().str("START_USE"));
    if (s.startYearNo > s.workingYearNo ||
        (s.startYearNo < s.workingYearNo && s.workingYear != startUse))
      checked = false;
  }
  if (checked) {
    if (s.method.empty()) {
      failure = texts::kMethodNotEntered;
    } else if (s.a.dbl("DEP_FACTOR") == 0) {
      prompter_.message(texts::kFactorNotEntered, MessageKind::Warning);
      s.result.warnings.emplace_back(texts::kFactorNotEntered);
    } else if (s.convention.empty()) {
      failure = texts::kProrateNotEntered;
    }
  }
  if (failure) {
    // A stored asset stays in edit; a new one is stored without a schedule.
    if (!edit.inserting)
      throw FieldRefusal(*failure == texts::kMethodNotEntered ? "STD_METHOD" : "STD_ISPRORATE_FULL",
                         *failure);
    prompter_.message(*failure, MessageKind::Warning);
    s.result.warnings.push_back(*failure);
  }
  return failure;
}

// The switch to the net-book method is recorded from the row as stored before it; an
// asset on another method keeps no record of one.
void AssetRegister::recordNetBookSwitch(SaveState& s, const ScheduleRows& rows) {
  db::Record& a = s.a;
  const PostState& st = s.st;
  if (s.method != "SLN") {
    for (const db::FieldName f : db::FieldNames{"SLN_BY", "SLN_PERIOD", "SLN_METHOD"})
      a.set(f, std::string());
    for (const db::FieldName f :
         db::FieldNames{"SLN_PURCHASE", "SLN_INSTALL", "SLN_DEPFACTOR", "SLN_NETBOOK"})
      a.set(f, Money());
  } else if (st.before && trimmedField(*st.before, "STD_METHOD") != "SLN") {
    // The switch is recorded when it happens. An asset already on the net book keeps the
    // record: taken again from its own stored row it would name SLN as the method it
    // came from and move the switch to the working year.
    const db::Record& b = *st.before;
    a.set("SLN_PURCHASE", b.money("PURCHASE_COST"));
    a.set("SLN_INSTALL", b.money("INSTALL_COST"));
    a.set("SLN_DEPFACTOR", Money::fromDouble(b.dbl("DEP_FACTOR")));
    a.set("SLN_METHOD", b.str("STD_METHOD"));
    a.set("SLN_BY", b.str("STD_ISPRORATE_FULL"));
    // "Acc Depr" is shown after the start year of an asset that depreciates.
    const bool accDeprShown = s.workingYear > s.startYear && trimmedField(a, "ASSET_FLAG") != "N";
    a.set("SLN_PERIOD",
          accDeprShown ? period::make(s.workingYearNo - 1, 12) : period::previous(s.start));
    a.set("SLN_NETBOOK", valuationOf(a, rows.depr(), rows.accDep(), s.workingPeriod).acc_dep);
  }
}

// The schedule: the working year, or every year from the start year.
void AssetRegister::postSchedule(SaveState& s, ScheduleRows& rows) {
  const AssetEdit& edit = s.edit;
  db::Record& a = s.a;
  const engine::CompanyParams company = engine::companyParamsOf(session_.fasys());
  s.figures = engine::assetFiguresOf(a);
  auto postOne = [&](const std::string& p) {
    const engine::YearPosting posting =
        engine::postYear(s.figures, {rows.depr(), rows.accDep(), rows.revTrans()}, company, p,
                         {edit.recalculate, accAdjDepColumn()});
    rows.write(posting);
    if (posting.firstPeriodDepAmt) {
      a.set("FIRST_PERIOD_DEP_AMT", *posting.firstPeriodDepAmt);
      s.figures.FIRST_PERIOD_DEP_AMT = *posting.firstPeriodDepAmt;
    }
    s.adjustments[p.substr(0, 4)] = posting.adjustments;
    s.result.years.push_back(p.substr(0, 4));
  };
  if (edit.recalculate) {
    if (s.startYearNo >= 0 && s.startYearNo <= s.workingYearNo) {
      // Every year of the rebuild is posted with the working year's company parameters.
      Stage years(progress_);
      years.start(s.workingYearNo - s.startYearNo + 1, texts::kProcessingDepreciation);
      const std::string month = s.workingPeriod.substr(4, 2);
      for (int y = s.startYearNo; y <= s.workingYearNo; ++y) {
        postOne(engine::yearText(y) + month);
        years.step();
      }
      s.st.seedFirstYear = s.startYearNo;
      s.st.seedLastYear = s.workingYearNo;
    }
  } else {
    postOne(s.workingPeriod);
  }
}

// The first-period amount follows the charge posted for the start period. The
// revaluation and adjustment transactions of that period are added to its AMOUNT at
// every posting, so they are left out of the amount kept.
void AssetRegister::fixFirstPeriodAmount(SaveState& s, const ScheduleRows& rows) {
  db::Record& a = s.a;
  Stage firstPeriod(progress_);
  firstPeriod.start(1, texts::kProcessingFirstPeriod);
  for (const engine::DeprRow& r : rows.depr()) {
    // A disposed record keeps the first-period amount the disposal gave it.
    if (s.disposedRecord) break;
    if (r.YEAR != s.startYear || r.PERIOD != s.start) continue;
    const int k = period::numberOf(s.start);
    Money adjustment;
    if (k >= 1 && k <= 12) {
      if (auto it = s.adjustments.find(s.startYear); it != s.adjustments.end())
        adjustment = it->second[static_cast<size_t>(k - 1)];
      else if (!rows.revTrans().empty())
        adjustment = engine::spreadTransactions(rows.revTrans(), s.figures, s.startYear)
                         .monthly[static_cast<size_t>(k - 1)];
    }
    const Money charge = r.AMOUNT - adjustment;
    if (charge != a.money("FIRST_PERIOD_DEP_AMT"))
      a.set("FIRST_PERIOD_DEP_AMT", engine::truncCents(charge));
    break;
  }
}

// ---- Recompute, F12, F8 ----------------------------------------------------------------

SaveResult AssetRegister::recompute(const AssetKey& key, bool recalculate, SaveCaller caller) {
  AssetEdit edit = startEdit(key);
  edit.recalculate = recalculate;
  return save(edit, {caller});
}

std::optional<SaveResult> AssetRegister::recalculate(const AssetKey& key) {
  requireAssetWritable();
  auto asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  if (!prompter_.confirm(texts::kRecalculateQuestion, MessageKind::Warning)) return std::nullopt;
  if (trimmedField(*asset, "ASSET_FLAG") == "D") return std::nullopt;
  return recompute(key, true, SaveCaller::Register);
}

std::int64_t AssetRegister::recalculateAll(Progress& progress) {
  if (!session_.isServiceUser())
    throw BusinessError("F8 recalculates every listed asset for the service user only.");
  const std::vector<ListedAsset> assets = list();
  std::int64_t done = 0;
  progress.start(static_cast<long>(assets.size()), texts::kProcessingDepreciation);
  for (const ListedAsset& entry : assets) {
    if (!progress.step(entry.key.assetNo)) break;
    auto asset = find(entry.key);
    if (!asset || trimmedField(*asset, "ASSET_FLAG") == "D") continue;
    recompute(entry.key, true, SaveCaller::RecalculateAll);
    ++done;
  }
  progress.finish();
  prompter_.message(texts::kDone, MessageKind::Information);
  return done;
}

// ---- Remove ----------------------------------------------------------------------------

bool AssetRegister::remove(const AssetKey& key) {
  requireAssetWritable();
  auto asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  if (trimmedField(*asset, "ASSET_FLAG") == "D")
    throw BusinessError(std::string(texts::kDisposedRemove));
  if (!prompter_.confirm(texts::kDeleteQuestion, MessageKind::Confirmation)) return false;
  // Not while anyone edits the record: their save would bring back a row without its
  // schedule, or their dialogs would write rows for an asset that is gone.
  const auto lock = lockForEdit(store(), *asset);
  db::Transaction tx(store());
  holdStored(key);
  asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  // The record's rows, picked by its number and disposal date; the revaluation and
  // adjustment transactions stay.
  for (const engine::ChildTable* child : engine::kAssetChildTables)
    if (child != &engine::kRevTrans)
      store().removeWhere(child->table, keyOf(key, child->code, child->date));
  store().remove(*asset);
  tx.commit();
  return true;
}

void AssetRegister::requireRenamable(const AssetKey& key) const {
  requireAssetWritable();
  bool writable = false;
  for (Tab t : tabsOf("ASSET_NO")) writable = writable || tabWritable(t);
  if (!writable)
    throw BusinessError(std::string(texts::kRightTitle) +
                        std::string(security::kWriteAccessDenied));
  auto asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  // A disposed record's number ties it to the live asset it came from.
  if (trimmedField(*asset, "ASSET_FLAG") == "D")
    throw BusinessError(std::string(texts::kDisposedRename));
}

std::optional<AssetKey> AssetRegister::rename(const AssetKey& key, std::string_view newAssetNo) {
  requireRenamable(key);
  auto asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");

  const std::string newNo = text::trim(newAssetNo);
  if (newNo == trimmedField(*asset, "ASSET_NO")) return std::nullopt;
  if (newNo.empty()) throw FieldRefusal("ASSET_NO", std::string(texts::kAssetNoBlank));
  // Too long a number would be cut by the store and could meet another one.
  setup::fieldValue(*asset->table().field("ASSET_NO"), db::Value(newNo));
  // Any record of the number, a disposed one included: their child rows would be mixed.
  auto numberUsed = [&] { return store().count("ASSET", {db::eq("ASSET_NO", newNo)}) > 0; };
  if (numberUsed()) throw FieldRefusal("ASSET_NO", std::string(texts::kDuplicatedAssetCode));
  if (!prompter_.confirm(texts::kRenameQuestion, MessageKind::Confirmation)) return std::nullopt;

  const auto lock = lockForEdit(store(), *asset);
  db::Transaction tx(store());
  // Read again under the lock: another workstation may have changed the row meanwhile.
  asset = find(key);
  if (!asset) throw BusinessError("Asset " + key.assetNo + " not found");
  if (numberUsed()) throw FieldRefusal("ASSET_NO", std::string(texts::kDuplicatedAssetCode));
  engine::renumberAssetChildren(store(), asset->str("ASSET_NO"), key.disposeDate, newNo);
  PostState st;
  st.before = *asset;
  asset->set("ASSET_NO", newNo);
  postRow(*asset, st);
  tx.commit();
  return AssetKey::of(*asset);
}

}  // namespace asset8::reg
