#include "runs/import.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/csv.h"
#include "core/error.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/table_source.h"
#include "register/asset_register.h"
#include "runs/batches.h"
#include "runs/texts.h"
#include "setup/common.h"

namespace asset8::runs {

namespace {

class LoadedSource final : public ImportSource {
 public:
  LoadedSource(std::string name, std::vector<std::string> fields,
               std::vector<std::vector<db::Value>> rows)
      : name_(std::move(name)), fields_(std::move(fields)), rows_(std::move(rows)) {}

  const std::vector<std::string>& fields() const override { return fields_; }
  std::int64_t rowCount() const override { return static_cast<std::int64_t>(rows_.size()); }
  const std::vector<db::Value>& row(std::int64_t r) const override {
    return rows_.at(static_cast<size_t>(r - 1));
  }
  std::string name() const override { return name_; }

 private:
  std::string name_;
  std::vector<std::string> fields_;
  std::vector<std::vector<db::Value>> rows_;
};

// A table of a database file, the name checked against the tables it holds.
std::unique_ptr<ImportSource> tableOf(db::TableSource& database, const std::filesystem::path& file,
                                      const std::vector<std::string>& tables,
                                      const std::string& table) {
  bool known = false;
  for (const auto& t : tables) known = known || text::iequals(t, table);
  if (!known) throw BusinessError(file.string() + " has no table " + table);
  db::TableSource::Rows read = database.read(table);
  return std::make_unique<LoadedSource>(file.filename().string() + ":" + table,
                                        std::move(read.fields), std::move(read.rows));
}

// Where each source column goes: the ASSET field of the same name, or nowhere for the
// row number the company assigns itself.
std::vector<const db::FieldDef*> targetsOf(const ImportSource& source) {
  const db::TableDef& asset = *db::companySchema().find("ASSET");
  std::vector<const db::FieldDef*> out;
  for (const std::string& name : source.fields()) {
    const db::FieldDef* f = asset.field(text::trim(name));
    if (!f)
      throw BusinessError("Field " + name + " of " + source.name() + " is not a field of ASSET");
    out.push_back(f->type == db::FieldType::AutoInc ? nullptr : f);
  }
  return out;
}

std::string rowText(std::int64_t r) {
  return "Row " + std::to_string(r) + " of the source";
}

// The fields of a disposal, which only the disposal writes.
bool disposalField(std::string_view field) {
  return field == "DISPOSE_DATE" || field == "DISPOSE_PERIOD" || field == "DISPOSE_TYPE" ||
         field == "DISP_DATE" || field == "DISP_NBV";
}

// Whether an imported value says the asset is disposed: a disposal field that is filled
// (the zero date and a zero amount are empty), or the disposed flag.
bool disposes(std::string_view field, const db::Value& v) {
  if (v.isNull()) return false;
  if (field == "ASSET_FLAG") return text::trim(v.toString()) == "D";
  if (!disposalField(field)) return false;
  if (v.is<Date>()) return !(v.toDate() == Date::zero());
  if (v.is<Money>()) return !v.toMoney().isZero();
  return !text::trim(v.toString()).empty();
}

// The saves' reads of the next rows, made together ahead of them inside the batch that
// saves them (on a server one round trip for a stretch of assets instead of one each):
// good only until that batch ends. A number that comes again within a stretch is read by
// its own save, which then sees the asset saved before it; a save whose reads differ from
// those read ahead (a row refused on the way, a key the save changes) reads its own.
class SaveReadsAhead {
 public:
  static constexpr std::int64_t kStretch = 32;

  SaveReadsAhead(const reg::AssetRegister& assets, const ImportSource& source,
                 const std::vector<const db::FieldDef*>& targets, bool recalculate)
      : assets_(assets), source_(source), recalculate_(recalculate) {
    // What a save's reads depend on: the number and the category.
    for (size_t i = 0; i < targets.size(); ++i)
      if (targets[i] && (targets[i]->name == "ASSET_NO" || targets[i]->name == "CATEGORY"))
        fields_.push_back({i, targets[i]});
  }

  // The reads of the save of `row`, from source row `r`, when they were read ahead.
  // `last`: the last row the import reaches; `room`: the assets the batch still takes.
  std::optional<reg::ReadsAhead> take(std::int64_t r, const db::Record& row, std::int64_t last,
                                      std::uint64_t batch, size_t room) {
    if (batch != batch_ || r < from_ || r > to_) readFrom(r, row, last, batch, room);
    auto it = byNumber_.find(folded(row.str("ASSET_NO")));
    if (it == byNumber_.end()) return std::nullopt;
    reg::ReadsAhead out = std::move(it->second);
    byNumber_.erase(it);
    return out;
  }

 private:
  static std::string folded(std::string_view number) { return text::upper(text::trim(number)); }

  void readFrom(std::int64_t r, const db::Record& row, std::int64_t last, std::uint64_t batch,
                size_t room) {
    from_ = r;
    to_ = std::min(last,
                   r + std::clamp<std::int64_t>(static_cast<std::int64_t>(room), 1, kStretch) - 1);
    batch_ = batch;
    byNumber_.clear();
    std::vector<reg::ReadsAhead*> order;
    std::vector<db::Read> reads;
    db::Record probe = row;
    for (std::int64_t j = from_; j <= to_; ++j) {
      try {
        for (const auto& [i, field] : fields_)
          probe.set(db::FieldName::runtime(field->name),
                    setup::fieldValue(*field, source_.row(j)[i]));
      } catch (const std::exception&) {
        continue;  // refused when its row is reached
      }
      // A number seen before in the stretch is read by its own save.
      auto [it, fresh] = byNumber_.try_emplace(folded(probe.str("ASSET_NO")));
      if (!fresh) continue;
      it->second.reads = assets_.newAssetReads(probe, recalculate_);
      reads.insert(reads.end(), it->second.reads.begin(), it->second.reads.end());
      order.push_back(&it->second);
    }
    std::vector<std::vector<db::Record>> answers = assets_.store().readAll(reads);
    auto next = answers.begin();
    for (reg::ReadsAhead* ahead : order) {
      const auto end = next + static_cast<std::ptrdiff_t>(ahead->reads.size());
      ahead->answers.assign(std::make_move_iterator(next), std::make_move_iterator(end));
      next = end;
    }
  }

  const reg::AssetRegister& assets_;
  const ImportSource& source_;
  const bool recalculate_;
  std::vector<std::pair<size_t, const db::FieldDef*>> fields_;
  std::unordered_map<std::string, reg::ReadsAhead> byNumber_;
  std::int64_t from_ = 0, to_ = -1;
  std::uint64_t batch_ = 0;
};

}  // namespace

std::unique_ptr<ImportSource> openCsvSource(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BusinessError("Cannot open " + file.string());
  auto header = csv::readRecord(in);
  if (!header) throw BusinessError(file.string() + " is empty");
  if (!header->empty() && header->front().rfind("\xEF\xBB\xBF", 0) == 0)
    header->front().erase(0, 3);
  std::vector<std::vector<db::Value>> rows;
  std::int64_t line = 1;
  while (auto record = csv::readRecord(in)) {
    ++line;
    if (record->size() == 1 && record->front().empty()) continue;
    if (record->size() != header->size())
      throw BusinessError("Line " + std::to_string(line) + " of " + file.string() + " has " +
                          std::to_string(record->size()) + " fields, the header " +
                          std::to_string(header->size()));
    std::vector<db::Value> values;
    values.reserve(record->size());
    for (std::string& v : *record) values.emplace_back(std::move(v));
    rows.push_back(std::move(values));
  }
  return std::make_unique<LoadedSource>(file.filename().string(), std::move(*header),
                                        std::move(rows));
}

std::unique_ptr<ImportSource> openSqliteSource(const std::filesystem::path& file,
                                               const std::string& table) {
  const auto database = db::openTableSource(file);
  return tableOf(*database, file, database->tables(), table);
}

std::vector<std::string> importTables(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file) || !db::isDatabaseFile(file)) return {};
  return db::openTableSource(file)->tables();
}

std::unique_ptr<ImportSource> openImportSource(const std::filesystem::path& file,
                                               const std::string& table) {
  if (!std::filesystem::exists(file)) throw BusinessError(file.string() + " does not exist");
  if (!db::isDatabaseFile(file)) {
    if (!table.empty())
      throw BusinessError(file.string() + " is not a database: it has no table " + table);
    return openCsvSource(file);
  }
  const auto database = db::openTableSource(file);
  const auto tables = database->tables();
  if (!table.empty()) return tableOf(*database, file, tables, table);
  if (tables.size() != 1)
    throw BusinessError(file.string() + " holds " + std::to_string(tables.size()) +
                        " tables: name the one to import");
  return tableOf(*database, file, tables, tables.front());
}

ImportResult runImport(app::Session& session, Prompter& prompter, Progress& progress,
                       const ImportSource& source, const ImportOptions& options) {
  reg::AssetRegister assets(session, prompter, nullptr);
  assets.requireAssetWritable();
  const std::vector<const db::FieldDef*> targets = targetsOf(source);
  if (options.limit < 0) throw BusinessError("The number of records cannot be negative.");

  // The import goes on after as many source rows as the register holds, so that a run
  // that stopped can be started again on the same source.
  ImportResult result;
  const std::int64_t held =
      session.store().count("ASSET", {{"ASSET_NO", db::Condition::Op::Ne, db::Value("")}});
  result.firstRow = held + 1;
  result.skipped = std::min(held, source.rowCount());
  if (result.skipped > 0)
    prompter.message("The first " + std::to_string(result.skipped) + " rows of " + source.name() +
                         " are skipped: the register already holds " + std::to_string(held) +
                         " assets, and an import goes on after as many rows as the register "
                         "holds.",
                     MessageKind::Information);
  // A limit beyond the source is the whole source; it must not be added to the first
  // row, where a count too large to add would end the run before it began.
  const std::int64_t limit =
      options.limit == 0 ? source.rowCount() : std::min(options.limit, source.rowCount());
  const std::int64_t end = std::min(result.firstRow + limit - 1, source.rowCount());
  bool startGiven = false;
  for (const db::FieldDef* f : targets) startGiven = startGiven || (f && f->name == "START_DEPR");

  progress.start(static_cast<long>(std::max<std::int64_t>(0, end - result.firstRow + 1)), {});
  struct Finish {
    Progress& p;
    ~Finish() { p.finish(); }
  } finish{progress};

  // Whole assets committed in batches; what a failure or a stop leaves is the assets before
  // it, and a run started again goes on after them. A batch the server refused late is
  // done again from its first row.
  Batches batches(session.store());
  bool again = false;
  struct Mark {
    std::int64_t row = 0, imported = 0;
  } mark;
  auto keep = [&](const std::optional<LostBatch>& lost) {
    if (!lost) return true;
    if (lost->again) {
      again = true;
      return false;
    }
    result.imported -= static_cast<std::int64_t>(lost->assets.size());
    result.error = "The last " + std::to_string(lost->assets.size()) +
                   " assets imported could not be kept: " + lost->error;
    return false;
  };
  // The new asset every row starts from, with the company's defaults: read once a batch
  // rather than once a row (on the server a round trip each).
  struct Blank {
    reg::AssetRegister& assets;
    const Batches& batches;
    std::optional<reg::AssetEdit> edit;
    std::uint64_t batch = 0;
    reg::AssetEdit next() {
      if (!edit || batch != batches.ended()) {
        edit.emplace(assets.startNew());
        batch = batches.ended();
      }
      // A new asset holds no lock, nothing stored and nothing read ahead.
      reg::AssetEdit out(edit->row);
      out.inserting = edit->inserting;
      out.recalculate = edit->recalculate;
      out.recalculateLocked = edit->recalculateLocked;
      return out;
    }
  } blank{assets, batches, {}, 0};
  SaveReadsAhead ahead(assets, source, targets, options.history);
  // The values of coded fields checked in the batch (and added to their lists if they
  // were missing): checked once a batch rather than once a row, on the server a round
  // trip each. A lost batch takes the codes it added with it, so each batch checks afresh.
  struct {
    std::set<std::pair<std::string, std::string>> checked;
    std::uint64_t batch = 0;
  } codes;
  std::vector<size_t> coded;
  for (size_t i = 0; i < targets.size(); ++i)
    if (targets[i] && reg::AssetRegister::codeListOf(targets[i]->name)) coded.push_back(i);
  // Source row r into the register; false when the import ends there.
  auto importRow = [&](std::int64_t r) {
    const std::vector<db::Value>& values = source.row(r);
    reg::AssetEdit edit = blank.next();
    auto refuse = [&](size_t i, const std::string& why) {
      if (keep(batches.commit())) {
        result.error = rowText(r) + ", field " + source.fields()[i] + ": " + why;
        result.refused =
            ImportRefusal{r, text::trim(edit.row.str("ASSET_NO")), source.fields()[i], why};
      }
      return false;
    };
    for (size_t i = 0; i < targets.size(); ++i) {
      if (!targets[i]) continue;
      try {
        const db::Value v = setup::fieldValue(*targets[i], values[i]);
        if (disposes(targets[i]->name, v)) return refuse(i, std::string(texts::kImportDisposal));
        edit.row.set(db::FieldName::runtime(targets[i]->name), v);
      } catch (const std::exception& e) {
        return refuse(i, e.what());
      }
    }
    // Without a start period of its own the asset starts where one keyed in with that
    // purchase date starts (a purchase date the register refuses is told by the save).
    if ((!startGiven || text::trim(edit.row.str("START_DEPR")).empty()) &&
        !reg::AssetRegister::limitRefusal(edit.row, "PURCHASE_DATE", false))
      assets.startFromPurchaseDate(edit);
    edit.recalculate = options.history;
    progress.step(edit.row.str("ASSET_NO"));
    if (batches.open()) mark = {r, result.imported};
    if (codes.batch != batches.ended()) {
      codes.checked.clear();
      codes.batch = batches.ended();
    }
    for (const size_t i : coded) {
      std::string code = text::trim(edit.row.str(db::FieldName::runtime(targets[i]->name)));
      std::pair<std::string, std::string> checked{targets[i]->name, std::move(code)};
      if (codes.checked.count(checked)) continue;
      try {
        assets.checkCodedField(checked.first, checked.second);
      } catch (const std::exception& e) {
        return refuse(i, e.what());
      }
      codes.checked.insert(std::move(checked));
    }
    edit.readsAhead = ahead.take(r, edit.row, end, batches.ended(), batches.room());
    reg::SaveResult saved;
    try {
      saved = assets.save(edit, {reg::SaveCaller::Import});
    } catch (const std::exception& e) {
      if (keep(batches.commit())) {
        result.error = rowText(r) + " (asset " + edit.row.str("ASSET_NO") + "): " + e.what();
        result.refused = ImportRefusal{r, text::trim(edit.row.str("ASSET_NO")), {}, e.what()};
      }
      return false;
    }
    ++result.imported;
    return keep(batches.done(saved.key));
  };
  for (std::int64_t r = result.firstRow;;) {
    const bool past = r > end;
    bool goOn = false;
    try {
      goOn = past ? keep(batches.commit()) : importRow(r);
    } catch (const LateWriteFailure&) {
      // Told by a read of the next row's save: the batch goes again.
      goOn = keep(batches.commit());
    }
    if (again) {
      again = false;
      r = mark.row;
      result.imported = mark.imported;
      continue;
    }
    if (past || !goOn) break;
    ++r;
  }
  return result;
}

std::optional<ImportResult> importData(app::Session& session, Prompter& prompter,
                                       Progress& progress, const ImportSource& source) {
  const std::optional<std::string> typed =
      prompter.ask(texts::kNumberOfRecordsCaption, texts::kNumberOfRecordsPrompt);
  std::int64_t limit = 0;
  const std::string t = text::trim(typed.value_or(std::string()));
  if (!t.empty()) {
    errno = 0;
    char* stop = nullptr;
    const long long v = std::strtoll(t.c_str(), &stop, 10);
    if (errno != 0 || stop != t.c_str() + t.size() || v < 0)
      throw BusinessError("'" + t + "' is not a valid number of records");
    limit = v;
  }
  if (!prompter.confirm(texts::kImportQuestion, MessageKind::Confirmation)) return std::nullopt;
  const bool history = prompter.confirm(texts::kImportHistoryQuestion, MessageKind::Confirmation);
  return runImport(session, prompter, progress, source, {limit, history});
}

}  // namespace asset8::runs
