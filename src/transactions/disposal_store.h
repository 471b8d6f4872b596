#pragma once

// The child rows of an asset record as a disposal moves, copies, splits and merges them:
// reads in key order and writes that update the row of a key or insert it. Shared by the
// disposal and the undisposal.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "db/store.h"
#include "engine/rows.h"
#include "register/rows.h"

namespace asset8::transactions::detail {

// The record's DEPR rows of every year, in YEAR;PERIOD order.
std::vector<engine::DeprRow> deprRows(db::Store& store, const reg::AssetKey& key);

// Finds the row of a key by the table's unique tag and lets `fill` set it, then updates
// it; without one, `fill` sets a new row, which is inserted.
void put(db::Store& store, std::string_view table, std::string_view tag,
         const std::vector<db::Value>& keyValues, const std::function<void(db::Record&)>& fill);

// A DEPR row written under its key.
void putDepr(db::Store& store, const engine::DeprRow& row);

// Whether the company keeps revaluation transactions.
bool hasRevTrans(db::Store& store);

// Whether FAACCDEP has the ACC_ADJ_DEP column.
bool hasAccAdjDep(db::Store& store);

}  // namespace asset8::transactions::detail
