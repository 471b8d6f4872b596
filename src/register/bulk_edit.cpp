#include "register/bulk_edit.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/error.h"
#include "core/text.h"
#include "db/schema.h"
#include "register/texts.h"
#include "setup/common.h"

namespace asset8::reg {

namespace {

GlobalField globalFieldOfRow(const db::Record& r) {
  GlobalField f;
  f.no = static_cast<int>(r.integer("NO"));
  f.heading = text::trim(r.str("HEADING"));
  f.field = text::upper(text::trim(r.str("FIELD")));
  f.type = text::upper(text::trim(r.str("TYPE1")));
  // Older catalogues name the tables with their file extension.
  std::string table = text::trim(r.str("CODE"));
  if (const auto dot = table.find(".db"); dot != std::string::npos) table.erase(dot, 3);
  f.codeTable = text::trim(table);
  // The list a coded field's values come from is the one the register checks it against.
  f.codeList = AssetRegister::codeListOf(f.field).value_or("");
  return f;
}

// A field that only the register's own commands change: the number (rename), and where a
// stored asset is (a movement).
bool keptOutOfBulk(std::string_view field) {
  return field == "ASSET_NO" || field == "LOCATION" || field == "DEPT" || field == "COUNTRY";
}

using KeyText = std::tuple<std::string, std::string, std::string>;

KeyText keyText(const AssetKey& key) {
  return {text::trim(key.assetNo), key.disposeDate.toIso(), text::trim(key.disposePeriod)};
}

std::string keyLabel(const AssetKey& key) {
  std::string label = text::trim(key.assetNo);
  if (!text::trim(key.disposePeriod).empty())
    label += " (disposed " + text::trim(key.disposePeriod) + ")";
  return label;
}

// What the register asks and tells while one asset is changed. The questions of its field
// rules (take the category's or the group's defaults?) are answered No, so that a global
// change sets the fields it shows and nothing besides; what it tells is kept against the
// asset instead of stopping the run with a dialog for each asset.
class BulkPrompter final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return false; }
  void message(std::string_view text, MessageKind) override { told.emplace_back(text); }
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
  std::vector<std::string> told;
};

}  // namespace

// ---- The catalogue -------------------------------------------------------------------

std::vector<GlobalField> globalFields(db::Store& store) {
  std::vector<GlobalField> out;
  store.each(db::Read{"GRTABLE", {}, {"NO"}}, [&](const db::Record& r) {
    out.push_back(globalFieldOfRow(r));
    return true;
  });
  return out;
}

std::optional<GlobalField> globalField(db::Store& store, int no) {
  auto r = store.first(db::Read{"GRTABLE", {db::eq("NO", db::Value(std::int64_t{no}))}, {"NO"}});
  if (!r) return std::nullopt;
  return globalFieldOfRow(*r);
}

std::optional<GlobalField> globalFieldOf(db::Store& store, std::string_view field) {
  const std::string wanted = text::upper(text::trim(field));
  for (GlobalField& f : globalFields(store))
    if (f.field == wanted) return std::move(f);
  return std::nullopt;
}

std::vector<std::array<PickerCell, 3>> globalFieldPicker(db::Store& store) {
  std::vector<std::array<PickerCell, 3>> out;
  const db::FieldName nos[] = {"No1", "No2", "No3"};
  const db::FieldName descriptions[] = {"Description1", "Description2", "Description3"};
  store.each(db::Read{"GHEADER"}, [&](const db::Record& r) {
    std::array<PickerCell, 3> row;
    for (size_t i = 0; i < row.size(); ++i) {
      row[i].no = r.isNull(nos[i]) ? 0 : static_cast<int>(r.integer(nos[i]));
      row[i].description = text::trim(r.str(descriptions[i]));
    }
    out.push_back(std::move(row));
    return true;
  });
  return out;
}

// ---- Plan ----------------------------------------------------------------------------

std::string BulkPlan::preview() const {
  std::string text = std::string(kGlobalChangeCaption) + ": " + std::to_string(assets.size()) +
                     (assets.size() == 1 ? " asset" : " assets");
  text += query ? " of query " + query->code + (query->name.empty() ? "" : " (" + query->name + ")")
                : " of the current selection";
  for (const PlannedValue& v : values)
    text += "\n" + v.field.heading + " (" + v.field.field +
            ") := " + (v.text.empty() ? "(empty)" : v.text);
  if (recalculate) text += "\nRecalculate Accm.Depr ?: Yes";
  return text;
}

std::string BulkResult::report() const {
  std::string text = std::to_string(changed) + " of " + std::to_string(total) +
                     (total == 1 ? " asset" : " assets") + " changed.";
  if (cancelled) text += "\nStopped by the user.";
  if (failure) text += "\nThe run stopped: " + *failure;
  if (!refused.empty()) {
    text += "\nNot changed:";
    for (const BulkNote& n : refused) text += "\n" + keyLabel(n.key) + ": " + n.text;
  }
  return text;
}

GlobalChange::GlobalChange(app::Session& session, Prompter& prompter)
    : session_(session), prompter_(prompter) {}

PlannedValue GlobalChange::planValue(const BulkValue& given) const {
  db::Store& store = session_.store();
  auto entry = globalField(store, given.fieldNo);
  if (!entry) throw BusinessError(std::string(kFieldNotFound));
  const db::FieldDef* def = db::companySchema().find("ASSET")->field(entry->field);
  if (!def || keptOutOfBulk(entry->field) || tabsOf(entry->field).empty())
    throw BusinessError(entry->heading + " (" + entry->field +
                        ") cannot be changed by a global change.");

  PlannedValue planned{*entry, text::trim(given.text), db::Value()};
  const std::string& t = planned.text;
  // The value is read by the catalogue's type first, strictly: an amount or a date
  // that does not read stops the change before any asset is touched.
  if (entry->type == "N" || entry->type == "D") {
    if (t.empty()) throw BusinessError(entry->heading + " needs a value.");
    db::FieldDef as = *def;
    as.type = entry->type == "N" ? db::FieldType::Money : db::FieldType::Date;
    setup::fieldValue(as, db::Value(t));
  }
  // Then by the field's own type, with what the register refuses of any asset.
  try {
    planned.value = setup::fieldValue(*def, db::Value(t));
  } catch (const BusinessError& e) {
    throw BusinessError(entry->heading + ": " + e.what());
  }
  AssetRegister reg(session_, prompter_);
  if (auto refusal = reg.keyedRefusal(def->name, planned.value))
    throw BusinessError(entry->heading + ": " + *refusal);

  // A code must be in its list: the register would add a missing one to the list, which a
  // change of many assets must never do behind the user's back.
  if (!t.empty()) {
    bool known = true;
    if (entry->field == "GROUP_CODE")
      known = store.seek("GRPCODE", "PRIMARY", {db::Value(t)}).has_value();
    else if (entry->codeList == "GL")
      known = setup::glCodeExists(store, t);
    else if (!entry->codeList.empty())
      known = setup::codeExists(store, entry->codeList, t);
    if (!known) throw BusinessError(entry->heading + ": " + t + " is not in its code list.");
  }
  return planned;
}

std::vector<AssetKey> GlobalChange::assetsOf(const std::optional<QueryLimit>& query) const {
  AssetRegister reg(session_, prompter_);
  const std::vector<ListedAsset> listed = reg.list();
  std::vector<AssetKey> out;
  out.reserve(listed.size());
  if (!query) {
    for (const ListedAsset& a : listed) out.push_back(a.key);
    return out;
  }
  // The query's assets that are in the selection: the others are passed over.
  if (query->clause.size() <= 1)
    throw BusinessError("Query " + query->code + " has no conditions.");
  const std::string condition = app::withoutMarker(query->clause);
  const std::string sql =
      app::needsMaintain(query->clause)
          ? "SELECT DISTINCT ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD FROM "
            "\"ASSET.ADT\" ASSET, \"MAINTAIN.ADT\" MAINTAIN WHERE (ASSET.ASSET_NO = "
            "MAINTAIN.ASSET_CODE) AND (" +
                condition + ")"
          : "SELECT DISTINCT ASSET.ASSET_NO, ASSET.DISPOSE_DATE, ASSET.DISPOSE_PERIOD FROM "
            "\"ASSET.ADT\" ASSET WHERE (" +
                condition + ")";
  db::ResultSet rs;
  try {
    rs = session_.store().query(sql);
  } catch (const StoreError& e) {
    throw StoreError(std::string(e.what()) + "\n" + sql);
  }
  std::set<KeyText> picked;
  for (size_t i = 0; i < rs.size(); ++i)
    picked.insert(keyText({rs.at(i, "ASSET_NO").toString(), rs.at(i, "DISPOSE_DATE").toDate(),
                           rs.at(i, "DISPOSE_PERIOD").toString()}));
  for (const ListedAsset& a : listed)
    if (picked.count(keyText(a.key))) out.push_back(a.key);
  return out;
}

BulkPlan GlobalChange::plan(const BulkRequest& request) const {
  AssetRegister(session_, prompter_).requireAssetWritable();
  if (request.values.empty()) throw BusinessError(std::string(kSelectField));
  BulkPlan plan;
  for (const BulkValue& v : request.values) {
    if (v.fieldNo == 0) throw BusinessError(std::string(kSelectField));
    PlannedValue planned = planValue(v);
    for (const PlannedValue& earlier : plan.values)
      if (earlier.field.field == planned.field.field)
        throw UsageError(planned.field.field + " is given twice.");
    plan.values.push_back(std::move(planned));
  }
  plan.query = request.query;
  plan.recalculate = request.recalculate;
  plan.assets = assetsOf(request.query);
  return plan;
}

// ---- Run -----------------------------------------------------------------------------

std::optional<BulkResult> GlobalChange::run(const BulkPlan& plan, Progress& progress) {
  if (!prompter_.confirm(kBackupQuestion, MessageKind::Confirmation)) return std::nullopt;
  if (!prompter_.confirm(kSureQuestion, MessageKind::Confirmation)) return std::nullopt;
  BulkResult result;
  result.total = static_cast<std::int64_t>(plan.assets.size());
  progress.start(static_cast<long>(result.total), std::string(kRecordProcessing) + "0");
  std::int64_t n = 0;
  for (const AssetKey& key : plan.assets) {
    changeOne(plan, key, result);
    if (result.failure) break;
    ++n;
    if (!progress.step(std::string(kRecordProcessing) + std::to_string(n) + " of " +
                       std::to_string(result.total))) {
      result.cancelled = n < result.total;
      break;
    }
  }
  progress.finish();
  return result;
}

void GlobalChange::changeOne(const BulkPlan& plan, const AssetKey& key, BulkResult& result) {
  BulkPrompter told;
  AssetRegister reg(session_, told);
  try {
    AssetEdit edit = reg.startEdit(key);
    for (const PlannedValue& v : plan.values) reg.set(edit, v.field.field, v.value);
    // A disposed record keeps the schedule of its disposal, and an asset on the net book
    // is never rebuilt from its start year.
    const bool disposed = text::trim(edit.row.str("ASSET_FLAG")) == "D";
    if (text::trim(edit.row.str("STD_METHOD")) == "SLN")
      edit.recalculate = false;
    else if (plan.recalculate && !disposed)
      edit.recalculate = true;
    reg.save(edit, {SaveCaller::GlobalChange});
    ++result.changed;
    for (const std::string& t : told.told) result.warnings.push_back({key, t});
  } catch (const BusinessError& e) {
    // Locked by another user, a disposed record's figure, a value this asset cannot take:
    // the register's refusal, and nothing of the asset was written.
    result.refused.push_back({key, e.what()});
  } catch (const UsageError& e) {
    result.refused.push_back({key, e.what()});
  } catch (const StoreError& e) {
    result.refused.push_back({key, e.what()});
    result.failure = e.what();
  }
}

}  // namespace asset8::reg
