/*
 * Implements the engine-independent parts of Store on top of its pure virtual primitives. read,
 * readAll and first gather rows through each(). seek turns a tag's leading segments into a one-row
 * Read. lockRow and tryLockRows are built on tryLockRow, and rebuildTags adds the schema's tags
 * that tags() does not report, through createTag(). Transaction calls begin() on construction and
 * rollback() from its destructor unless commit() returned first.
 */
#include "db/store.h"

#include <algorithm>

#include "core/error.h"

namespace asset8::db {

std::shared_ptr<const TableDef> Store::table(std::string_view name) const {
  auto t = schema().share(name);
  // share() gives null for an unknown name, so callers of table() never receive a null definition.
  if (!t) throw StoreError("Table " + std::string(name) + " does not exist");
  return t;
}

std::vector<Record> Store::read(const Read& r) {
  std::vector<Record> out;
  each(r, [&](const Record& rec) {
    out.push_back(rec);
    // Returning true asks each() to go on, so every matching row is copied into the list.
    return true;
  });
  return out;
}

std::vector<std::vector<Record>> Store::readAll(const std::vector<Read>& reads) {
  std::vector<std::vector<Record>> out;
  out.reserve(reads.size());
  for (const Read& r : reads) out.push_back(read(r));
  return out;
}

std::optional<Record> Store::first(const Read& r) {
  Read one = r;
  // The limit lets the engine fetch a single row, and the visitor's false return also stops after
  // the first row it sees.
  one.limit = 1;
  std::optional<Record> out;
  each(one, [&](const Record& rec) {
    out = rec;
    return false;
  });
  return out;
}

std::optional<Record> Store::seek(std::string_view tableName, std::string_view tagName,
                                  const std::vector<Value>& values) {
  return first(seekRead(tableName, tagName, values));
}

Read Store::seekRead(std::string_view tableName, std::string_view tagName,
                     const std::vector<Value>& values) const {
  auto def = table(tableName);
  const TagDef* tag = def->tag(tagName);
  if (!tag) throw StoreError("Index tag " + std::string(tagName) + " not found in " + def->name);
  // A tag of two segments takes zero, one or two values, and three throw. With no values the where
  // list stays empty, so seek gives the first row of the table in tag order.
  if (values.size() > tag->segments.size())
    throw StoreError("Too many key values for tag " + tag->name);
  Read r;
  r.table = def->name;
  for (size_t i = 0; i < values.size(); ++i) {
    const auto& seg = tag->segments[i];
    // Only the leading segments that have a value get a condition. An UPPER segment compares
    // without regard to case.
    r.where.push_back(
        {seg.field, seg.upper ? Condition::Op::EqNoCase : Condition::Op::Eq, values[i]});
  }
  // Every segment is ordered on, not just the matched ones, so the first row is the first in full
  // tag order.
  for (const auto& seg : tag->segments)
    r.orderBy.push_back(seg.upper ? "UPPER(" + seg.field + ")" : seg.field);
  r.limit = 1;
  return r;
}

std::unique_ptr<TableLock> Store::lockRow(std::string_view tableName, std::int64_t rowId) {
  auto lock = tryLockRow(tableName, rowId);
  if (!lock)
    throw StoreError("Row " + std::to_string(rowId) + " of " + table(tableName)->name +
                     " is in use by another user");
  return lock;
}

std::vector<std::unique_ptr<TableLock>> Store::tryLockRows(
    std::string_view tableName, const std::vector<std::int64_t>& rowIds) {
  std::vector<std::unique_ptr<TableLock>> out;
  out.reserve(rowIds.size());
  // Entries may be null. A refused row neither stops the later rows nor gives back the locks
  // already taken.
  for (const std::int64_t id : rowIds) out.push_back(tryLockRow(tableName, id));
  return out;
}

Transaction::Transaction(Store& store) : store_(&store) {
  // If begin() throws, the object is never constructed, so the destructor does not roll back.
  store_->begin();
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      store_->rollback();
    } catch (...) {
      // A failed rollback leaves nothing we could do from a destructor; the engine
      // rolls back an unfinished transaction when the connection closes.
    }
  }
}

void Transaction::commit() {
  store_->commit();
  // done_ is set only after commit() returns, so a commit that throws still leads to a rollback
  // attempt in the destructor.
  done_ = true;
}

void Store::rebuildTags(std::string_view name) {
  const auto def = table(name);
  const auto present = tags(name);
  for (const auto& tag : def->tags) {
    // Names are compared without regard to case, so a tag present under another case counts as
    // present and is not created again.
    const bool has = std::any_of(present.begin(), present.end(),
                                 [&](const std::string& t) { return NoCaseEqual{}(t, tag.name); });
    if (!has) createTag(name, tag);
  }
}

}  // namespace asset8::db
