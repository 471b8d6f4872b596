#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/schema.h"
#include "db/value.h"

// SELECT statements typed by a user (the sql command) rather than written by the system.
// Such a text may read the company's tables and compute with what it reads, nothing
// more: the stores run it read-only, refuse the password fields and use the checks
// below to keep it away from functions that act outside the query.
namespace asset8::db {

// The fields no typed query may read: the users' and the master password's hashes.
const std::vector<std::pair<std::string, std::string>>& hiddenFields();
bool isHiddenField(std::string_view table, std::string_view field);

// Whether a function may be called from a typed query: aggregates, text, number and
// date functions that only compute with their arguments.
bool isAllowedFunction(std::string_view name);

// Refuses (StoreError, naming what is refused) a text that is not a single SELECT, that
// holds a comment, calls a function outside isAllowedFunction, or names the engine's own
// catalogue (pg_..., information_schema, sqlite_...) or an object type of it.
void checkUserQuery(std::string_view sql);

// For each item of the statement's select list: the money field that an aggregate item
// (SUM, MIN, MAX, AVG or TOTAL over money columns added or subtracted) works on, or
// nullptr. Such a column comes back as a bare count of ten-thousandths.
std::vector<const FieldDef*> moneyAggregateItems(std::string_view sql, const Schema& schema);

// An aggregate's value as money: a count of ten-thousandths in whatever number form the
// engine gave it (an AVG is fractional and rounds to the nearest).
Value aggregateAsMoney(const Value& v);

}  // namespace asset8::db
