#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "db/store.h"
#include "db/value.h"

// The field dictionary: the values a user may pick in a query or a report column, each
// under a fixed number, read from RTABLE (entries) and RTABLETR (how a row of a secondary
// table is found for an asset).
namespace asset8::query {

struct DictionaryEntry {
  int no = 0;
  std::string heading;
  // "ASSET", "CODE", "GLCODE", "CAP_ALLW", "DISPOSAL", "TRANSFER", "MAINTAIN" or "FORMULA".
  std::string database;
  // The column of the source table; for "CODE" entries the code category.
  std::string field;
  // "CODE"/"GLCODE": the ASSET column holding the code; "CAP_ALLW": "~PRD4~PERIOD".
  std::string code;
  int width = 0;
  // "A" text, "N" number, "D" date.
  std::string type;
};

// Every entry, by number.
std::vector<DictionaryEntry> dictionary(db::Store& store);
std::optional<DictionaryEntry> findEntry(db::Store& store, int no);
// By heading, without regard to case or surrounding blanks.
std::optional<DictionaryEntry> findEntryByHeading(db::Store& store, std::string_view heading);

// A column of ASSET that the current-values run fills (its name begins with "_").
bool isRunTimeField(std::string_view field);
// The run-time columns whose stored values are only right after the current-values run.
bool needsCurrentValues(std::string_view field);

// The value of an entry for one asset row at the working period: the asset's column, the
// description of its code, or the column of the secondary table row that the link rules
// find (the numbers of several rows summed, the first row's text or date). A FORMULA
// entry has no value of its own (null); so has a secondary value without a row.
db::Value entryValue(db::Store& store, const DictionaryEntry& entry, const db::Record& asset,
                     std::string_view workingPeriod);

}  // namespace asset8::query
