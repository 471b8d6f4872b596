#include "utilities/mass_disposal.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "core/csv.h"
#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "engine/calculators.h"
#include "engine/cascade.h"
#include "engine/records.h"
#include "engine/revtrans.h"
#include "engine/schedule.h"
#include "periods/calendar.h"
#include "register/allowance.h"
#include "register/asset_register.h"
#include "register/rows.h"
#include "runs/batches.h"
#include "security/audit.h"
#include "transactions/disposal_store.h"
#include "utilities/record_transfer.h"

namespace asset8::utilities {

namespace {

// ---- Files ---------------------------------------------------------------------------------

// The rows of a comma-separated file as maps from column name to value; throws naming
// the file and the missing column.
std::vector<std::map<std::string, std::string>> readTable(
    const std::filesystem::path& file, const std::vector<std::string_view>& columns) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BusinessError("Unable to open file " + file.string());
  const auto header = csv::readRecord(in);
  if (!header) throw BusinessError("The file " + file.string() + " is empty.");
  std::map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < header->size(); ++i) {
    std::string name = text::trim((*header)[i]);
    // A byte-order mark written by spreadsheet programs.
    if (name.starts_with("\xEF\xBB\xBF")) name = name.substr(3);
    at[text::upper(name)] = i;
  }
  for (const auto c : columns)
    if (!at.count(text::upper(c)))
      throw BusinessError("The file " + file.string() + " has no column " + std::string(c) + ".");
  std::vector<std::map<std::string, std::string>> rows;
  while (auto record = csv::readRecord(in)) {
    std::map<std::string, std::string> row;
    for (const auto c : columns) {
      const std::size_t i = at[text::upper(c)];
      row[std::string(c)] = i < record->size() ? (*record)[i] : std::string();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Every value in double quotes, a quote inside doubled.
std::string csvQuoted(std::string_view v) {
  std::string out = "\"";
  for (const char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string valueText(const db::Value& v, const db::FieldDef& f, std::string_view dateFormat) {
  if (v.isNull()) return {};
  switch (f.type) {
    case db::FieldType::Money:
      return v.toMoney().toString(2);
    case db::FieldType::Date:
      return v.toDate().isZero() ? std::string() : v.toDate().toText(dateFormat);
    default:
      return text::trimRight(v.toString());
  }
}

// The export file of one table: the column names, then one line per row.
void writeExport(const std::filesystem::path& file, const std::vector<db::Record>& rows,
                 std::string_view dateFormat) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw StoreError("Unable to create file " + file.string());
  const db::TableDef& def = rows.front().table();
  for (std::size_t i = 0; i < def.fields.size(); ++i) out << (i ? "," : "") << def.fields[i].name;
  out << "\r\n";
  for (const db::Record& r : rows) {
    for (std::size_t i = 0; i < def.fields.size(); ++i)
      out << (i ? "," : "") << csvQuoted(valueText(r[i], def.fields[i], dateFormat));
    out << "\r\n";
  }
  out.flush();
  if (!out) throw StoreError("Unable to write file " + file.string());
}

// ---- Texts of the process log ------------------------------------------------------------

std::string skipText(const std::string& no, std::string_view why) {
  return "Skip Asset No: " + no + ", " + std::string(why);
}
constexpr std::string_view kNotFound = "unable to find asset!";
constexpr std::string_view kAlreadyDisposed = "Asset has been disposed!";
constexpr std::string_view kStartAfter = "start Depr Period greater than dispose period!";

std::string trimmed(const db::Record& r, db::FieldName f) {
  return text::trim(r.str(f));
}

// The first four characters of a period.
std::string yearOf(std::string_view p) {
  return std::string(p.substr(0, std::min<std::size_t>(4, p.size())));
}

// A copy of a child row under the disposal date, as a new row.
db::Record copyUnder(db::Store& store, const db::Record& row, Date date) {
  db::Record copy = store.newRecord(db::TableName::runtime(row.table().name));
  for (std::size_t i = 0; i < row.table().fields.size(); ++i)
    if (row.table().fields[i].type != db::FieldType::AutoInc) copy[i] = row[i];
  copy.set("DISPOSE_DATE", date);
  return copy;
}

// ---- The disposal in the open company -------------------------------------------------------

// The disposal's remarks: destination company, asset, converted cost centre, category and
// purchase date. The leading company and asset also say which destination the disposal
// was made for, should the run be taken up again.
std::string remarksOf(const std::string& company, const db::Record& asset, const CodeConversion& cc,
                      std::string_view dateFormat) {
  const Date bought = asset.date("PURCHASE_DATE");
  return company + "#" + trimmed(asset, "ASSET_NO") + "#" + cc.convert(trimmed(asset, "COST_CTR")) +
         "#" + trimmed(asset, "CATEGORY") + "#" +
         (bought.isZero() ? "" : bought.toText(dateFormat));
}

std::string remarksMark(const std::string& company, const std::string& no) {
  return company + "#" + no + "#";
}

struct SourceWrite {
  app::Session& session;
  db::Store& store;
  std::string no;
  Date date;
  std::string period;
};

// The figures of a disposed asset record from its DEPR, FAACCDEP and REVTRANS rows under
// the disposal key.
MassDisposalFigures figuresOf(const db::Record& disposed, const std::vector<engine::DeprRow>& depr,
                              const std::vector<engine::AccDepRow>& acc,
                              const std::vector<engine::RevTransRow>& rev) {
  const std::string& p = disposed.str("DISPOSE_PERIOD");
  const std::string start = trimmed(disposed, "START_DEPR");
  MassDisposalFigures f;
  f.startYearAdjustment = engine::openingAdjustment(depr, start);
  f.broughtForward =
      engine::accumulatedBroughtForward(depr, acc, yearOf(p), start, false) + f.startYearAdjustment;
  f.yearToDate = engine::yearToDateDepreciation(depr, p);
  f.adjustedTotalCost = disposed.money("TOTAL_COST") + engine::sumTransactions(rev, p);
  f.netBookValue = f.adjustedTotalCost - (f.broughtForward + f.yearToDate);
  const std::string retire = trimmed(disposed, "RETIRE_DATE");
  f.remainingLife = std::max(0, period::monthsAhead(retire, p) + 1);
  return f;
}

// The disposal of the whole asset, prorated, under the disposal key. What it copies and
// moves is read at once; rows an earlier run left under the disposal key are taken away
// first.
MassDisposalFigures disposeInSource(const SourceWrite& w, db::Record asset,
                                    const std::string& remarks) {
  db::Store& store = w.store;
  const std::string& no = w.no;
  const Date zero = Date::zero();
  const Date d = w.date;
  const std::string& p = w.period;
  const bool revTrans = transactions::detail::hasRevTrans(store);
  const auto live = [&](db::TableName table, db::FieldName code,
                        std::vector<std::string> order = {}) {
    return db::Read{table, {db::eq(code, no), db::eq("DISPOSE_DATE", zero)}, std::move(order)};
  };
  // The reads, in the order of their answers in `rows`.
  enum Answer { kDepr, kAllowance, kAccDep, kCostCentres, kTransfers, kDisposal, kRevTrans };
  std::vector<db::Read> reads{
      db::Read{"DEPR",
               {db::eq("ASSET_CODE", no), db::eq("DISPOSE_DATE", zero),
                db::eq("DISPOSE_PERIOD", std::string())},
               {"YEAR", "PERIOD"}},
      // The first allowance row of the asset past those under the disposal date.
      db::Read{"CAP_ALLW",
               {db::eq("ASSET_NO", no), {"DISPOSE_DATE", db::Condition::Op::Ne, db::Value(d)}},
               {"DISPOSE_DATE", "PERIOD"},
               1},
      live("FAACCDEP", "ASSET_CODE", {"YEAR"}), live("COSTCTR", "ASSET_CODE"),
      live("TRANSFER", "ASSETS_CODE"),
      store.seekRead("DISPOSAL", "PRIMARY", {db::Value(no), db::Value(d), db::Value(p)})};
  if (revTrans) reads.push_back(live("REVTRANS", "ASSET_NO", {"ASSET_NO_SUB"}));
  std::vector<std::vector<db::Record>> rows = store.readAll(reads);

  // DEPR: the live rows stay; their copies under the disposal key carry no charge from
  // the disposal period on.
  std::vector<engine::DeprRow> depr;
  store.eraseWhere(
      "DEPR", {db::eq("ASSET_CODE", no), db::eq("DISPOSE_DATE", d), db::eq("DISPOSE_PERIOD", p)});
  for (const db::Record& r : rows[kDepr]) {
    db::Record copy = copyUnder(store, r, d);
    copy.set("DISPOSE_PERIOD", p);
    if (trimmed(r, "PERIOD") >= p) {
      copy.set("AMOUNT", Money());
      copy.set("AMT_CCA", Money());
    }
    store.insert(copy);
    depr.push_back(engine::deprRowOf(copy));
  }

  // CAP_ALLW: the asset's first allowance row, under the disposal date.
  store.eraseWhere("CAP_ALLW", {db::eq("ASSET_NO", no), db::eq("DISPOSE_DATE", d)});
  if (!rows[kAllowance].empty()) {
    const db::Record& first = rows[kAllowance].front();
    const reg::AssetKey dk{no, d, p};
    db::Record row = reg::newAllowanceRow(store, dk, trimmed(first, "PERIOD"));
    row.set("PERIOD", first.get("PERIOD"));
    row.set("CA_TAX_WDV", first.get("CA_TAX_WDV"));
    row.set("CA_TOTAL_CAPALLW", first.get("CA_TOTAL_CAPALLW"));
    store.insert(row);
  }

  // FAACCDEP: the accumulated depreciation of each year goes under the disposal date and
  // the live rows keep nothing.
  std::vector<engine::AccDepRow> acc;
  store.eraseWhere("FAACCDEP", {db::eq("ASSET_CODE", no), db::eq("DISPOSE_DATE", d)});
  const bool adjColumn = transactions::detail::hasAccAdjDep(store);
  for (db::Record& r : rows[kAccDep]) {
    db::Record moved = copyUnder(store, r, d);
    store.insert(moved);
    acc.push_back(engine::accDepRowOf(moved));
    r.set("ACC_DEP", Money());
    if (adjColumn && !r.isNull("ACC_ADJ_DEP")) r.set("ACC_ADJ_DEP", Money());
    store.update(r);
  }

  // COSTCTR and TRANSFER: copies under the disposal date; the live rows stay.
  store.eraseWhere("COSTCTR", {db::eq("ASSET_CODE", no), db::eq("DISPOSE_DATE", d)});
  for (const db::Record& r : rows[kCostCentres]) {
    db::Record copy = copyUnder(store, r, d);
    store.insert(copy);
  }
  store.eraseWhere("TRANSFER", {db::eq("ASSETS_CODE", no), db::eq("DISPOSE_DATE", d)});
  for (const db::Record& r : rows[kTransfers]) {
    db::Record copy = copyUnder(store, r, d);
    store.insert(copy);
  }

  // REVTRANS: the transactions move with the asset. Copies would leave the live rows
  // behind, and an undisposal adds the disposed rows back into the live ones.
  std::vector<engine::RevTransRow> rev;
  if (revTrans) {
    store.eraseWhere("REVTRANS", {db::eq("ASSET_NO", no), db::eq("DISPOSE_DATE", d)});
    for (db::Record& r : rows[kRevTrans]) {
      r.set("DISPOSE_DATE", d);
      store.update(r);
      rev.push_back(engine::revTransRowOf(r));
    }
  }

  // ASSET: the row goes under the disposal key.
  asset.set("DISPOSE_DATE", d);
  asset.set("DISPOSE_PERIOD", p);
  asset.set("DISPOSE_TYPE", "P");
  asset.set("ASSET_FLAG", "D");
  store.update(asset);

  const MassDisposalFigures f = figuresOf(asset, depr, acc, rev);

  // DISPOSAL: no proceeds; the loss is the net book value.
  db::Record disposal =
      rows[kDisposal].empty() ? store.newRecord("DISPOSAL") : std::move(rows[kDisposal].front());
  disposal.set("ASSET_CODE", no);
  disposal.set("DISPOSE_DATE", d);
  disposal.set("DISPOSE_PERIOD", p);
  disposal.set("PROFIT_LOSS", -f.netBookValue);
  disposal.set("REMARKS", remarks);
  if (disposal.stored())
    store.update(disposal);
  else
    store.insert(disposal);
  security::logOperation(w.session, security::op::kDisposeAsset, no);
  return f;
}

// ---- The new asset in the destination ---------------------------------------------------------

std::string twoDecimals(Money m) {
  return m.toString(2);
}

// DESC6 of the new asset: where it came from. Also the mark by which a run taken up again
// knows the destination holds it already.
std::string boughtOverText(const db::Record& disposed, const MassDisposalFigures& f,
                           std::string_view dateFormat) {
  const Date bought = disposed.date("PURCHASE_DATE");
  return "Buy Over: " + (bought.isZero() ? std::string() : bought.toText(dateFormat)) +
         "#Total Cost: " + twoDecimals(f.adjustedTotalCost);
}

struct Destination {
  std::string code;
  bool toDatabase = true;
  app::CompanyConnection connection;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<reg::AssetRegister> assets;
  std::optional<periods::Calendar> calendar;
  std::vector<db::Record> assetItems;
  std::vector<db::Record> expendedItems;
};

// Whether the destination holds the asset made from this disposal already.
bool holdsNewAsset(Destination& dest, const db::Record& disposed, const MassDisposalFigures& f,
                   std::string_view dateFormat) {
  auto row = dest.connection.store->first(
      db::Read{"ASSET", {db::eq("ASSET_NO", trimmed(disposed, "ASSET_NO"))}, {"DISPOSE_DATE"}, 1});
  if (!row) return false;
  // DESC6 keeps as much of the text as its width holds.
  const std::string stored = trimmed(*row, "DESC6");
  return row->date("PURCHASE_DATE") == disposed.date("DISPOSE_DATE") && !stored.empty() &&
         boughtOverText(disposed, f, dateFormat).starts_with(stored) &&
         row->money("PURCHASE_COST") == f.netBookValue;
}

// The disposed asset made again in the destination as a new asset at its net book value,
// depreciated by months over what was left of its life, through the register's save.
void createInDestination(Destination& dest, const db::Record& disposed,
                         const MassDisposalFigures& f, std::string_view dateFormat) {
  db::Store& store = *dest.connection.store;
  const std::string no = trimmed(disposed, "ASSET_NO");
  const Date d = disposed.date("DISPOSE_DATE");
  db::Transaction tx(store);
  // The asset number is the disposed asset's: whatever the destination held under it
  // makes way, with its rows.
  if (auto old = store.first(db::Read{"ASSET", {db::eq("ASSET_NO", no)}, {"DISPOSE_DATE"}, 1})) {
    engine::deleteAssetChildren(store, no, old->date("DISPOSE_DATE"),
                                text::trim(old->str("DISPOSE_PERIOD")), false);
    store.remove(*old);
  }

  reg::AssetEdit e(store.newRecord("ASSET"));
  db::Record& a = e.row;
  copyFieldsByName(disposed, a);
  a.set("DISPOSE_DATE", Date::zero());
  a.set("DISPOSE_PERIOD", std::string());
  a.set("DISPOSE_TYPE", std::string());
  a.set("ASSET_FLAG", "A");
  a.set("PURCHASE_DATE", d);
  a.set("PURCHASE_COST", f.netBookValue);
  // The net book value is the whole cost carried over: installation included.
  a.set("INSTALL_COST", Money());
  a.set("TOTAL_COST", f.netBookValue);
  a.set("START_DEPR", dest.calendar->periodOfDateByRange(d));
  a.set("ALT_PURCHASE_AMT", f.netBookValue);
  a.set("DEP_FACTOR", static_cast<double>(f.remainingLife));
  a.set("DESC6", boughtOverText(disposed, f, dateFormat));
  a.set("DESC7", twoDecimals(f.netBookValue) + "," + twoDecimals(f.broughtForward + f.yearToDate));
  a.set("FIRST_PERIOD_DEP_AMT", Money());
  a.set("CA_MAX_AMT", f.netBookValue);
  a.set("SLN_RESIDUAL", f.netBookValue);
  a.set("SLN_PERIOD", std::string());
  a.set("ADJUSTEDTOTALCOST", Money());
  if (trimmed(disposed, "STD_METHOD") == "NC") {
    a.set("ASSET_FLAG", "N");
  } else {
    a.set("STD_METHOD", "SLM");
    // Depreciation by months is always prorated.
    a.set("STD_ISPRORATE_FULL", "P");
  }
  e.inserting = true;
  e.recalculate = true;
  dest.assets->save(e, {reg::SaveCaller::Import});

  // The first movement row names the asset's nature, category and account as well.
  if (auto t =
          store.first(db::Read{"TRANSFER",
                               {db::eq("ASSETS_CODE", no), db::eq("DISPOSE_DATE", Date::zero()),
                                db::eq("DATE_TRANSFER", d)}})) {
    t->set("NATURE_CODE", a.get("NATURE_CODE"));
    t->set("CATEGORY_CODE", a.get("CATEGORY"));
    t->set("GL_CODE", a.get("GL_ACCT"));
    store.update(*t);
  }
  tx.commit();
}

// The export row of a disposed asset for its destination.
void addExportRow(Destination& dest, db::Store& catalogue, const db::Record& disposed,
                  const MassDisposalFigures& f) {
  const bool expended = trimmed(disposed, "CATEGORY") == "C1000";
  db::Record r = expended ? catalogue.newRecord("EXPENDEDITEM") : catalogue.newRecord("ASSETITEM");
  r.set("Company_Code", dest.code);
  r.set("Business_area", disposed.get("DEPT"));
  r.set("COST_CENTER", disposed.get("COST_CTR"));
  r.set("Asset_Class", disposed.get("CATEGORY"));
  r.set("Asset_Desc_Additional", std::string());
  r.set("Asset_No", disposed.get("ASSET_NO"));
  r.set("Asset_Desc", disposed.get("ASSET_NAME"));
  r.set("purchase_Date", disposed.get("PURCHASE_DATE"));
  r.set("Po_number", disposed.get("PO_NO"));
  r.set("SUPPLIER_name", disposed.get("SUPPLIER"));
  r.set("PLAN_USEFUL_LIFE_YEAR", std::string());
  r.set("Total_Cost", f.adjustedTotalCost);
  if (!expended) {
    r.set("PLAN_USEFUL_LIFE_PERIOD", std::to_string(f.remainingLife));
    r.set("start_depr", disposed.get("START_DEPR"));
    r.set("YTD_DEPR", f.broughtForward + f.yearToDate);
    r.set("yearly_Depr", f.yearToDate);
    r.set("nettbook", f.netBookValue);
  }
  (expended ? dest.expendedItems : dest.assetItems).push_back(std::move(r));
}

// Commits of the open company and of a destination go together, the open company's
// first: a destination never holds an asset whose disposal is not stored.
class PairedBatches {
 public:
  void open(db::Store& source, db::Store* dest) {
    if (!source_) {
      source_ = std::make_unique<db::Transaction>(source);
      started_ = std::chrono::steady_clock::now();
    }
    if (dest && !dest_) dest_ = std::make_unique<db::Transaction>(*dest);
  }
  bool full() const {
    return count_ >= runs::Batches::kMaxAssets ||
           std::chrono::steady_clock::now() - started_ >= runs::Batches::kMaxTime;
  }
  void done(const std::string& no) {
    assets_.push_back(no);
    ++count_;
  }
  // Commits both; returns the failure of either with the assets it concerned.
  std::optional<std::string> commit() {
    std::optional<std::string> failure;
    try {
      if (source_) source_->commit();
    } catch (const std::exception& e) {
      failure = e.what();
      // Nothing of the batch stands in the open company: its new assets go too.
      dest_.reset();
    }
    if (!failure) {
      try {
        if (dest_) dest_->commit();
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    source_.reset();
    dest_.reset();
    count_ = 0;
    lost_ = failure ? assets_ : std::vector<std::string>{};
    assets_.clear();
    return failure;
  }
  const std::vector<std::string>& lost() const { return lost_; }

 private:
  std::unique_ptr<db::Transaction> source_;
  std::unique_ptr<db::Transaction> dest_;
  std::chrono::steady_clock::time_point started_;
  int count_ = 0;
  std::vector<std::string> assets_;
  std::vector<std::string> lost_;
};

// Restores the working period at the end of a run.
class PeriodScope {
 public:
  PeriodScope(app::Session& session, const std::string& period)
      : session_(session), saved_(session.period()) {
    if (saved_ != period) session_.setPeriod(period);
  }
  ~PeriodScope() {
    try {
      if (!saved_.empty() && session_.period() != saved_) session_.setPeriod(saved_);
    } catch (...) {
      // The period was valid when the run began.
    }
  }
  PeriodScope(const PeriodScope&) = delete;
  PeriodScope& operator=(const PeriodScope&) = delete;

 private:
  app::Session& session_;
  std::string saved_;
};

}  // namespace

// ---- Files ---------------------------------------------------------------------------------

CodeConversion CodeConversion::read(const std::filesystem::path& file) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (auto& r : readTable(file, {"OldCode", "NewCode"}))
    rows.emplace_back(text::trim(r["OldCode"]), text::trim(r["NewCode"]));
  return CodeConversion(std::move(rows));
}

std::string CodeConversion::convert(std::string_view value) const {
  std::string v = text::trim(value);
  for (const auto& [from, to] : rows_)
    if (from == v) return to;
  return v;
}

std::vector<AssetLine> readAssetList(const std::filesystem::path& file) {
  std::vector<AssetLine> lines;
  for (auto& r : readTable(file, {"Company_code", "Asset_No"})) {
    std::string company = text::trim(r["Company_code"]);
    if (company.empty()) break;
    lines.push_back({text::upper(company), text::trim(r["Asset_No"])});
  }
  return lines;
}

// ---- Step 1 --------------------------------------------------------------------------------

std::int64_t convertCodes(app::Session& session, const CodeConversion& conversion,
                          ConversionKind kind, const ProcessLog& log) {
  session.requireWritable();
  const bool ba = kind == ConversionKind::BusinessArea;
  db::Store& store = session.store();
  log(ba ? "Process BA Conversion: Starting.." : "Process CC Conversion: Starting..");
  std::int64_t changed = 0;
  db::Transaction tx(store);
  const auto convertTable = [&](std::string_view table, const std::vector<db::FieldName>& fields,
                                std::vector<db::Condition> where = {}) {
    log("Process Conversion for Table " + std::string(table) + ".ADT...");
    for (db::Record& r : store.read(db::Read{db::TableName::runtime(table), std::move(where)})) {
      bool any = false;
      for (const db::FieldName f : fields) {
        const std::string now = trimmed(r, f);
        const std::string to = conversion.convert(now);
        if (to != now) {
          r.set(f, to);
          any = true;
        }
      }
      if (!any) continue;
      ++changed;
      if (table == "CODE") {
        // Two old codes that become one: the code is there already, the old row goes.
        if (store.seek("CODE", "PRIMARY", {r.get("CODE"), r.get("CATEGORY")})) {
          store.remove(r);
          continue;
        }
      }
      store.update(r);
    }
  };
  convertTable("ASSET", {ba ? db::FieldName("DEPT") : db::FieldName("COST_CTR")});
  convertTable("TRANSFER", ba ? std::vector<db::FieldName>{"DEPT_CODE", "CURR_DEPT_CODE"}
                              : std::vector<db::FieldName>{"COST_CENTRE_CODE", "CURR_COST_CENTRE"});
  convertTable("CODE", {"CODE"}, {db::eq("CATEGORY", ba ? "DEP" : "COS")});
  convertTable("PRECOST", {ba ? db::FieldName("DEPT_CODE") : db::FieldName("COST_CTR")});
  tx.commit();
  log("Process Conversion: Ending..");
  return changed;
}

// ---- Step 2 --------------------------------------------------------------------------------

const std::vector<std::string_view>& codeTables() {
  static const std::vector<std::string_view> tables = {
      "CAPDEF", "CATDEF",  "CATTOGS", "CODE",  "GLCODE",  "GL_NATURE", "GRPCODE",
      "PRECAT", "PRECOST", "PASS",    "QUERY", "QUERYHD", "RTPHD",     "RTPDETL"};
  return tables;
}

void copyCodeTables(app::Session& session, app::Catalogue& catalogue,
                    const std::vector<std::string>& companies, const ProcessLog& log) {
  session.requireWritable();
  db::Store& source = session.store();
  std::vector<app::CompanyConnection> targets;
  for (const std::string& typed : companies) {
    const std::string code = text::upper(text::trim(typed));
    if (code.empty()) continue;
    if (text::iequals(code, session.companyCode()))
      throw BusinessError(std::string(kDestinationIsOpenCompany));
    targets.push_back(catalogue.openCompany(code));
  }
  log("Starting Copy table");
  for (app::CompanyConnection& c : targets) {
    db::Store& dest = *c.store;
    log("Starting Copy table for company: " + c.code);
    db::Transaction tx(dest);
    std::vector<std::string_view> tables = codeTables();
    // A user comes with the rights kept for it: without them, anybody copied over could
    // do everything in the destination.
    tables.insert(std::find(tables.begin(), tables.end(), "PASS") + 1, "PASSTBL");
    for (const std::string_view table : tables) {
      if (table != "PASSTBL") log("Perform Copying table: " + std::string(table) + ".ADT");
      const auto name = db::TableName::runtime(table);
      if (!source.tableExists(table) || !dest.tableExists(table)) continue;
      auto lock = dest.lockExclusive(table);
      dest.emptyTable(table);
      source.each(db::Read{name}, [&](const db::Record& r) {
        db::Record row = dest.newRecord(name);
        copyFieldsByName(r, row);
        // Who is logged in to the open company is not logged in to the destination.
        if (table == "PASS") row.set("LOCK", std::string());
        dest.insert(row);
        return true;
      });
    }
    tx.commit();
  }
  log("Ending Copy table");
}

// ---- Step 3 --------------------------------------------------------------------------------

MassDisposalFigures massDisposalFigures(db::Store& store, const db::Record& disposed) {
  const reg::AssetKey dk = reg::AssetKey::of(disposed);
  const std::vector<engine::DeprRow> depr = transactions::detail::deprRows(store, dk);
  std::vector<engine::AccDepRow> acc;
  for (const db::Record& r :
       store.read(db::Read{"FAACCDEP", reg::keyOf(dk, "ASSET_CODE"), {"YEAR"}}))
    acc.push_back(engine::accDepRowOf(r));
  std::vector<engine::RevTransRow> rev;
  if (transactions::detail::hasRevTrans(store))
    for (const db::Record& r :
         store.read(db::Read{"REVTRANS", reg::keyOf(dk, "ASSET_NO"), {"ASSET_NO_SUB"}}))
      rev.push_back(engine::revTransRowOf(r));
  return figuresOf(disposed, depr, acc, rev);
}

MassDisposePlan planMassDispose(app::Session& session, app::Catalogue& catalogue,
                                const MassDisposeRequest& request) {
  if (request.date.isZero() || !period::isWellFormed(request.period) ||
      period::numberOf(request.period) < 1 || period::numberOf(request.period) > 12)
    throw BusinessError("Invalid Dispose Date or Dispose Period");
  if (request.destinations.empty()) throw BusinessError(std::string(kSelectDestination));
  if (static_cast<int>(request.destinations.size()) > kMaxDestinations)
    throw UsageError("At most " + std::to_string(kMaxDestinations) + " destination companies.");
  periods::isPeriodLocked(session.store(), request.period, session.userId(), true);
  MassDisposePlan plan;
  std::set<std::string> seen;
  std::set<std::string> willDispose;
  for (const auto& d : request.destinations) {
    const std::string code = text::upper(text::trim(d.code));
    if (code.empty() || !seen.insert(code).second) continue;
    if (d.toDatabase) {
      if (text::iequals(code, session.companyCode()))
        throw BusinessError(std::string(kDestinationIsOpenCompany));
      if (!catalogue.find(code)) throw BusinessError("Company " + code + " not found.");
    }
    MassDisposePlan::Company c{code, d.toDatabase, 0, 0};
    for (const AssetLine& l : request.lines) {
      if (!text::iequals(text::trim(l.company), code)) continue;
      ++c.assets;
      // What the run will dispose of: a live asset that started before the period, once.
      const std::string no = text::trim(l.assetNo);
      if (!willDispose.insert(no).second) continue;
      auto a = session.store().first(
          db::Read{"ASSET", {db::eq("ASSET_NO", no)}, {"DISPOSE_DATE", "DISPOSE_PERIOD"}, 1});
      if (a && trimmed(*a, "DISPOSE_PERIOD").empty() && trimmed(*a, "START_DEPR") < request.period)
        ++c.toDispose;
    }
    plan.assets += c.assets;
    plan.toDispose += c.toDispose;
    plan.companies.push_back(c);
  }
  plan.question = "Dispose of " + std::to_string(plan.toDispose) + " of the " +
                  std::to_string(plan.assets) + " listed asset(s) on " +
                  request.date.toText(session.dateFormat()) + " in period " + request.period + ":";
  for (const auto& c : plan.companies)
    plan.question += "\n  " + std::to_string(c.toDispose) + " of " + std::to_string(c.assets) +
                     " for company " + c.code +
                     (c.toDatabase ? " (re-created there)" : " (export file only)");
  plan.question += "\nProceed?";
  return plan;
}

MassDisposeResult massDispose(app::Session& session, app::Catalogue& catalogue,
                              const MassDisposeRequest& request, Prompter& prompter,
                              Progress& progress, const ProcessLog& log) {
  session.requireWritable();
  const MassDisposePlan plan = planMassDispose(session, catalogue, request);
  MassDisposeResult result;
  if (!prompter.confirm(plan.question, MessageKind::Confirmation)) {
    result.declined = true;
    return result;
  }
  PeriodScope period(session, request.period);
  db::Store& source = session.store();
  db::Store& exports = catalogue.store();
  const std::string& dateFormat = session.dateFormat();
  const std::filesystem::path outDir =
      request.outDir.empty() ? catalogue.installation().home() : request.outDir;

  progress.start(static_cast<long>(plan.assets), std::string(kMassDisposeCaption));
  log("Start Mass Dispose...");
  // An asset is done once per run, whichever line or company names it again.
  std::set<std::string> done;
  for (const MassDisposePlan::Company& company : plan.companies) {
    if (result.stopped) break;
    Destination dest;
    dest.code = company.code;
    dest.toDatabase = company.toDatabase;
    log("Mass Dispose for company: " + dest.code);
    if (dest.toDatabase) {
      log("Create DB Connection for company  " + dest.code);
      dest.connection = catalogue.openCompany(dest.code);
      dest.session = std::make_unique<app::Session>(*dest.connection.store, dest.code);
      dest.session->setUser(session.user());
      if (!dest.session->setPeriod(request.period))
        throw BusinessError(std::string(app::kDatabaseYearNotDefined) + " (" + dest.code + ")");
      dest.assets = std::make_unique<reg::AssetRegister>(*dest.session, prompter);
      dest.calendar = periods::Calendar::load(*dest.connection.store);
    }
    db::Store* destStore = dest.toDatabase ? dest.connection.store.get() : nullptr;
    PairedBatches batches;
    const auto commit = [&] {
      if (auto failure = batches.commit())
        for (const std::string& no : batches.lost())
          result.failures.push_back(no + ": " + *failure);
    };

    for (const AssetLine& line : request.lines) {
      if (!text::iequals(text::trim(line.company), dest.code)) continue;
      const std::string no = text::trim(line.assetNo);
      batches.open(source, destStore);
      try {
        auto asset = source.first(
            db::Read{"ASSET", {db::eq("ASSET_NO", no)}, {"DISPOSE_DATE", "DISPOSE_PERIOD"}, 1});
        if (!asset) {
          log(skipText(no, kNotFound));
          ++result.skipped;
        } else if (!trimmed(*asset, "DISPOSE_PERIOD").empty()) {
          log(skipText(no, kAlreadyDisposed));
          ++result.skipped;
          // Disposed by an earlier run of this list for this company: what that run may
          // not have finished is finished now.
          auto disposal =
              source.first(db::Read{"DISPOSAL",
                                    {db::eq("ASSET_CODE", no), db::eq("DISPOSE_DATE", request.date),
                                     db::eq("DISPOSE_PERIOD", request.period)}});
          if (!done.count(no) && disposal && asset->date("DISPOSE_DATE") == request.date &&
              trimmed(*disposal, "REMARKS").starts_with(remarksMark(dest.code, no))) {
            const MassDisposalFigures f = massDisposalFigures(source, *asset);
            if (dest.toDatabase && !holdsNewAsset(dest, *asset, f, dateFormat)) {
              log("Create Asset No : " + no + " in Company: " + dest.code);
              createInDestination(dest, *asset, f, dateFormat);
              ++result.completed;
            }
            addExportRow(dest, exports, *asset, f);
            done.insert(no);
          }
        } else if (trimmed(*asset, "START_DEPR") >= request.period) {
          log(skipText(no, kStartAfter));
          ++result.skipped;
        } else {
          log("Disposing Asset No: " + no);
          const SourceWrite w{session, source, no, request.date, request.period};
          db::Transaction sourceTx(source);
          const MassDisposalFigures f = disposeInSource(
              w, *asset, remarksOf(dest.code, *asset, request.ccConversion, dateFormat));
          const db::Record disposed =
              *source.first(db::Read{"ASSET",
                                     {db::eq("ASSET_NO", no), db::eq("DISPOSE_DATE", request.date),
                                      db::eq("DISPOSE_PERIOD", request.period)}});
          if (dest.toDatabase) {
            log("Create Asset No : " + no + " in Company: " + dest.code);
            try {
              createInDestination(dest, disposed, f, dateFormat);
              ++result.created;
            } catch (const std::exception& e) {
              // The disposal stands: a later run of the list makes the new asset.
              result.failures.push_back(no + ": not created in company " + dest.code + ": " +
                                        e.what());
            }
          }
          sourceTx.commit();
          ++result.disposed;
          addExportRow(dest, exports, disposed, f);
          done.insert(no);
        }
      } catch (const std::exception& e) {
        result.failures.push_back(no + ": " + e.what());
      }
      batches.done(no);
      if (batches.full()) commit();
      if (!progress.step(no)) {
        result.stopped = true;
        break;
      }
    }
    commit();

    // The export rows of the company, kept beside the catalogue and written out.
    {
      db::Transaction tx(exports);
      exports.emptyTable("ASSETITEM");
      exports.emptyTable("EXPENDEDITEM");
      for (auto* rows : {&dest.assetItems, &dest.expendedItems})
        for (db::Record& r : *rows) exports.insert(r);
      tx.commit();
    }
    if (!dest.assetItems.empty()) {
      const auto file = outDir / ("ASSETITEM_" + dest.code + ".csv");
      writeExport(file, dest.assetItems, dateFormat);
      result.files.push_back(file);
      log("Create CSV File for AssetItem as the file name:  " + file.string());
    } else {
      log("No CSV File for AssetItem !");
    }
    if (!dest.expendedItems.empty()) {
      const auto file = outDir / ("EXPENDEDITEM_" + dest.code + ".csv");
      writeExport(file, dest.expendedItems, dateFormat);
      result.files.push_back(file);
      log("Create CSV File for ExpendedItem as the file name:  " + file.string());
    } else {
      log("No Excel File for ExpendedItem !");
    }
  }
  log("End Mass Dispose...");
  progress.finish();
  return result;
}

// ---- Utility 1 -----------------------------------------------------------------------------

std::int64_t recalculateLifeSpan(app::Session& session, Progress& progress, const ProcessLog& log) {
  session.requireWritable();
  db::Store& store = session.store();
  log("Starting recalculate process..");
  std::vector<db::Record> assets =
      store.read(db::Read{"ASSET", {}, {"ASSET_NO", "DISPOSE_DATE", "DISPOSE_PERIOD"}});
  progress.start(static_cast<long>(assets.size()), "Starting recalculate process..");
  std::int64_t changed = 0;
  runs::Batches batches(store);
  for (db::Record& a : assets) {
    const std::string no = trimmed(a, "ASSET_NO");
    // A disposed record keeps the figures its disposal was worked out from.
    if (trimmed(a, "ASSET_FLAG") != "D") {
      std::string retire;
      if (trimmed(a, "STD_METHOD") != "NC") {
        retire = engine::endPeriodOf(trimmed(a, "START_DEPR"), true, a.dbl("DEP_FACTOR"),
                                     trimmed(a, "STD_METHOD"));
      } else if (!a.date("PURCHASE_DATE").isZero()) {
        const Date end = a.date("PURCHASE_DATE").addMonths(static_cast<int>(a.dbl("DEP_FACTOR")));
        retire = period::make(end.year(), end.month());
      }
      if (retire != trimmed(a, "RETIRE_DATE")) {
        batches.open();
        a.set("RETIRE_DATE", retire);
        store.update(a);
        ++changed;
        if (auto lost = batches.done(reg::AssetKey::of(a))) throw StoreError(lost->error);
      }
      log(no + " = " + retire);
    }
    if (!progress.step(no)) break;
  }
  if (auto lost = batches.commit()) throw StoreError(lost->error);
  progress.finish();
  log("End recalculate process..");
  return changed;
}

}  // namespace asset8::utilities
