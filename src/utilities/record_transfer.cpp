/*
 * Copies assets of the open company, with the rows of their dependent tables, into a destination
 * company, multiplying amounts by the exchange rate of the chosen currency for the open period.
 * transferRecords picks the assets: all of them, those that start depreciating in the period, or
 * those disposed in it. For each asset it writes the ASSET row and the rows of every table in
 * dependents() inside one destination transaction, so an asset that fails is listed and the others
 * go on. put finds the destination row by the table's key and fills it through copyFields, which
 * decides for each field whether to convert, copy or skip it.
 */
#include "utilities/record_transfer.h"

#include <algorithm>
#include <array>
#include <functional>

#include "core/error.h"
#include "core/money.h"
#include "core/text.h"

namespace asset8::utilities {

namespace {

// Fields of ASSET that the details-only transfer leaves out.
constexpr std::array<std::string_view, 23> kMethodFields = {
    "DISPOSE_DATE",  "DISPOSE_PERIOD", "RETIRE_DATE",        "DISPOSE_TYPE",
    "STD_METHOD",    "DEP_FACTOR",     "STD_ISPRORATE_FULL", "TOTAL_DEPR",
    "ACC_DEPR",      "_CURRDEP",       "_ACCYTDDEP",         "_NETTBV",
    "_YTDDEP",       "_YEARLYDEP",     "_NBVDISP",           "SLN_METHOD",
    "SLN_PERIOD",    "SLN_PURCHASE",   "SLN_INSTALL",        "SLN_RESIDUAL",
    "SLN_DEPFACTOR", "SLN_BY",         "SLN_NETBOOK"};

// Numbers that are not amounts and keep their value whatever the rate.
bool neverConverted(std::string_view table, std::string_view field) {
  // The rate scales money only, so factors, quantities, percentages and downtime keep their value:
  // at a rate of 4.0 a DEP_FACTOR of 10 stays 10, while an amount of 100.00 becomes 400.00.
  if (table == "ASSET")
    return field == "DEP_FACTOR" || field == "QUANTITY" || field == "CA_FACTOR" ||
           field == "CA_INITIAL_PERCENT";
  if (table == "MAINTAIN") return field == "DOWNTIME";
  if (table == "COSTCTR") return field == "PERCENT";
  return false;
}

// A table that holds rows of an asset. tie names its asset-number and disposal-date fields, which
// select the rows of one version of the asset. key names the fields that identify a row, and is
// used to find the matching destination row.
struct Dependent {
  std::string_view table;
  std::array<std::string_view, 2> tie;
  std::vector<std::string_view> key;
  bool schedule;  // left out by the details-only transfer
};

const std::vector<Dependent>& dependents() {
  static const std::vector<Dependent> d = {
      {"TRANSFER",
       {"ASSETS_CODE", "DISPOSE_DATE"},
       {"ASSETS_CODE", "DISPOSE_DATE", "LOCATION_COUNT"},
       false},
      {"MAINTAIN",
       {"ASSET_CODE", "DISPOSE_DATE"},
       {"ASSET_CODE", "DISPOSE_DATE", "DATE_MAINTAIN"},
       false},
      {"COSTCTR",
       {"ASSET_CODE", "DISPOSE_DATE"},
       {"ASSET_CODE", "DISPOSE_DATE", "PERIOD", "COST_CENTER"},
       false},
      {"CAP_ALLW", {"ASSET_NO", "DISPOSE_DATE"}, {"ASSET_NO", "DISPOSE_DATE", "PERIOD"}, false},
      {"FAACCDEP", {"ASSET_CODE", "DISPOSE_DATE"}, {"ASSET_CODE", "DISPOSE_DATE", "YEAR"}, true},
      {"DISPWORK", {"ASSET_NO", "DISPOSE_DATE"}, {"ASSET_NO", "DISPOSE_DATE"}, true},
      {"DISPOSAL", {"ASSET_CODE", "DISPOSE_DATE"}, {"ASSET_CODE", "DISPOSE_DATE"}, true},
      {"DISPDEPR",
       {"ASSET_CODE", "DISP_DATE"},
       {"ASSET_CODE", "DISP_DATE", "DISP_PERIOD", "YEAR", "PERIOD"},
       true},
      {"DEPR",
       {"ASSET_CODE", "DISPOSE_DATE"},
       {"ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD", "YEAR", "PERIOD"},
       true},
  };
  return d;
}

// Copies the fields of `from` into `to` by name: AutoInc fields are the destination's
// own, amounts are converted at the rate and rounded to cents, the rest is copied as it is.
void copyFields(const db::Record& from, db::Record& to, double rate,
                const std::function<bool(std::string_view)>& skip) {
  // Fields are walked in the destination's definition. A field only the source has is dropped, and
  // a field only the destination has keeps the value the found row or newRecord gave it.
  const db::TableDef& def = to.table();
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const db::FieldDef& f = def.fields[i];
    if (f.type == db::FieldType::AutoInc || (skip && skip(f.name))) continue;
    const int at = from.table().fieldIndex(f.name);
    if (at < 0) continue;
    const db::Value& v = from[static_cast<std::size_t>(at)];
    const bool amount = f.type == db::FieldType::Money || f.type == db::FieldType::Double;
    // A null amount stays null instead of being converted. Otherwise, for example, 10.01 at a rate
    // of 1.25 gives 12.5125, which is stored as 12.51.
    if (!amount || v.isNull() || neverConverted(def.name, f.name)) {
      to[i] = v;
    } else if (f.type == db::FieldType::Money) {
      to[i] = Money::fromDouble(roundTo(v.toDouble() * rate, 2));
    } else {
      to[i] = roundTo(v.toDouble() * rate, 2);
    }
  }
}

// Builds the match for the destination row from the source row's key values. A null key value is
// matched with IsNull, not with equality.
std::vector<db::Condition> keyOf(const db::Record& row, const std::vector<std::string_view>& key) {
  std::vector<db::Condition> where;
  for (const auto field : key) {
    const db::Value& v = row.get(db::FieldName::runtime(field));
    where.push_back(v.isNull() ? db::Condition{std::string(field), db::Condition::Op::IsNull, {}}
                               : db::eq(db::FieldName::runtime(field), v));
  }
  return where;
}

// Finds the destination row by the key, edits it or appends one.
void put(db::Store& dest, std::string_view table, const db::Record& source,
         const std::vector<std::string_view>& key, double rate,
         const std::function<bool(std::string_view)>& skip = {},
         const std::function<void(db::Record&)>& finish = {}) {
  auto found = dest.first(db::Read{db::TableName::runtime(table), keyOf(source, key)});
  db::Record row = found ? *found : dest.newRecord(db::TableName::runtime(table));
  copyFields(source, row, rate, skip);
  // finish runs after the copy, so what it sets overrides the copied values.
  if (finish) finish(row);
  if (found)
    dest.update(row);
  else
    dest.insert(row);
}

}  // namespace

// Matches fields by name like copyFields, but with no rate, rounding, exemptions or skip list.
// AutoInc fields keep the destination's own values.
void copyFieldsByName(const db::Record& from, db::Record& to) {
  const db::TableDef& def = to.table();
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    if (def.fields[i].type == db::FieldType::AutoInc) continue;
    const int at = from.table().fieldIndex(def.fields[i].name);
    if (at >= 0) to[i] = from[static_cast<std::size_t>(at)];
  }
}

Money transferRate(app::Session& session, std::string_view currency) {
  // A blank currency means no conversion: a rate of one, held as kScale units.
  if (text::trim(currency).empty()) return Money::fromUnits(Money::kScale);
  const std::string& period = session.period();
  // The year is taken as the first four characters of the open period. If there is no rate row,
  // the whole transfer stops before the destination is opened.
  auto rate = session.store().first(
      db::Read{"EX_RATE",
               {db::eq("CURRENCY_CODE", std::string(text::trim(currency))),
                db::eq("YEAR", period.substr(0, 4)), db::eq("PERIOD", period)}});
  if (!rate) throw BusinessError(std::string(kNoTransferRate));
  return rate->money("AMOUNT");
}

TransferResult transferRecords(app::Session& session, app::Catalogue& catalogue,
                               const TransferRequest& request, Progress& progress) {
  const std::string destination = text::upper(text::trim(request.destination));
  if (destination.empty()) throw BusinessError(std::string(kSelectDestination));
  // Copying a company into itself would rewrite every row with itself, converted.
  if (text::iequals(destination, session.companyCode()))
    throw BusinessError(std::string(kDestinationIsOpenCompany));
  TransferResult result;
  result.rate = transferRate(session, request.currency);
  const double rate = result.rate.toDouble();

  auto connection = catalogue.openCompany(destination);
  db::Store& dest = *connection.store;
  db::Store& source = session.store();
  const std::string& period = session.period();
  // Details-only takes effect only with the new-in-period option; with the other options the flag
  // is ignored.
  const bool detailsOnly = request.option == TransferOption::NewInPeriod && request.detailsOnly;

  std::vector<db::Condition> where;
  if (request.option == TransferOption::NewInPeriod) where.push_back(db::eq("START_DEPR", period));
  std::vector<db::Record> assets =
      source.read(db::Read{"ASSET", where, {"ASSET_NO", "DISPOSE_DATE"}});
  std::set<std::string> disposed;
  // The asset numbers come from rows whose DISPOSE_PERIOD is the period. Because the main read has
  // no condition for this option, every row carrying those numbers is then copied.
  if (request.option == TransferOption::DisposedInPeriod) {
    for (const auto& a : source.read(db::Read{"ASSET", {db::eq("DISPOSE_PERIOD", period)}}))
      disposed.insert(a.str("ASSET_NO"));
    if (request.onlyAssets)
      std::erase_if(disposed, [&](const std::string& n) { return !request.onlyAssets->count(n); });
    // Every version of a disposed asset goes, to come back as the open company has it.
    db::Transaction tx(dest);
    for (const auto& no : disposed) dest.removeWhere("ASSET", {db::eq("ASSET_NO", no)});
    tx.commit();
  }

  progress.start(static_cast<long>(assets.size()), std::string(kTransferCaption));
  for (const auto& asset : assets) {
    // The progress steps for every row read, including rows skipped below, so it reaches the count
    // given to start.
    progress.step(asset.str("ASSET_NO"));
    const std::string no = asset.str("ASSET_NO");
    if (request.option == TransferOption::DisposedInPeriod && !disposed.count(no)) continue;
    if (request.onlyAssets && !request.onlyAssets->count(no)) continue;
    try {
      db::Transaction tx(dest);
      const auto skipMethod = [&](std::string_view field) {
        return detailsOnly &&
               std::find(kMethodFields.begin(), kMethodFields.end(), field) != kMethodFields.end();
      };
      // The ASSET row is keyed by number and disposal date, so each disposed version of an asset
      // and its live row are kept as separate destination rows.
      put(dest, "ASSET", asset, {"ASSET_NO", "DISPOSE_DATE"}, rate, skipMethod,
          [&](db::Record& row) {
            if (!detailsOnly) return;
            // A live asset carries the zero date and no disposal period.
            row.set("DISPOSE_DATE", Date::zero());
            row.set("DISPOSE_PERIOD", "");
            row.set("ASSET_FLAG", "A");
          });
      for (const auto& d : dependents()) {
        // Details-only leaves out the depreciation and disposal tables marked as schedule.
        if (detailsOnly && d.schedule) continue;
        const auto rows = source.read(
            db::Read{db::TableName::runtime(d.table),
                     {db::eq(db::FieldName::runtime(d.tie[0]), no),
                      db::eq(db::FieldName::runtime(d.tie[1]), asset.get("DISPOSE_DATE"))}});
        // Dependent rows are selected by the source row's disposal date, so each version of an
        // asset brings only its own rows.
        for (const auto& r : rows) put(dest, d.table, r, d.key, rate);
      }
      tx.commit();
      ++result.transferred;
    } catch (const std::exception& e) {
      result.failures.push_back(no + ": " + e.what());
    }
  }
  progress.finish();
  return result;
}

}  // namespace asset8::utilities
