#pragma once

// A company with rows in every table, and its content as comparable text, for the backup
// and restore tests.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "db/store.h"

namespace asset8::utilities::testing {

// A value of the field's type, different for each n.
inline db::Value sampleValue(const db::FieldDef& f, int n) {
  switch (f.type) {
    case db::FieldType::Char: {
      std::string s = "V" + std::to_string(n) + f.name;
      s.resize(std::min<size_t>(s.size(), static_cast<size_t>(f.width)));
      return db::Value(s);
    }
    case db::FieldType::Memo:
      return db::Value("memo " + std::to_string(n) + "\nline two");
    case db::FieldType::Date:
      return db::Value(Date::fromSerial(Date::fromYmd(2010, 1, 1).serial() + n));
    case db::FieldType::DateTime:
      return db::Value("2010-01-0" + std::to_string(1 + n % 9) + " 10:11:12");
    case db::FieldType::Money:
      return db::Value(Money::fromUnits(1234567 + n));
    case db::FieldType::Double:
      return db::Value(1.25 + n);
    case db::FieldType::Integer:
    case db::FieldType::Short:
      return db::Value(7 + n);
    case db::FieldType::Logical:
      return db::Value(n % 2 == 0);
    case db::FieldType::Blob:
      return db::Value(db::Blob{0, 1, 2, static_cast<unsigned char>(n), 255});
    case db::FieldType::AutoInc:
      break;
  }
  return {};
}

// Two rows more in every table of the store, every field but AutoInc filled.
inline void fillEveryTable(db::Store& store, int first = 1) {
  db::Transaction tx(store);
  for (const auto& t : store.schema().tables()) {
    if (!store.tableExists(t->name)) continue;
    for (int n = first; n < first + 2; ++n) {
      db::Record r = store.newRecord(db::TableName::runtime(t->name));
      for (size_t i = 0; i < t->fields.size(); ++i) r[i] = sampleValue(t->fields[i], n);
      store.insert(r);
    }
  }
  tx.commit();
}

// Every row of every table as text, rows sorted, so that two stores compare equal when
// they hold the same rows.
inline std::map<std::string, std::vector<std::string>> contents(db::Store& store) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& t : store.schema().tables()) {
    if (!store.tableExists(t->name)) continue;
    auto& rows = out[t->name];
    store.each(db::Read{db::TableName::runtime(t->name)}, [&](const db::Record& r) {
      std::string line;
      for (const auto& v : r.values()) line += v.display() + "|";
      rows.push_back(line);
      return true;
    });
    std::sort(rows.begin(), rows.end());
  }
  return out;
}

}  // namespace asset8::utilities::testing
