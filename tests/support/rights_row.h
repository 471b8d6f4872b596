#pragma once

// A user's right on one MENU key, stored as the users screen keeps it.

#include <string>

#include "db/store.h"

namespace asset8::testing {

// Adds the PASSTBL row of user `id` for `menu`: whether the item may be opened and its
// write and delete modes ("Y", "N", "B" or empty). CATEGORY and ITEMNO make the row's key,
// so each row of a user needs an item number of its own.
inline void addRightRow(db::Store& store, const std::string& id, const std::string& menu,
                        bool access, const std::string& write, const std::string& del, int item,
                        const std::string& category = "TEST") {
  db::Record r = store.newRecord("PASSTBL");
  r.set("ID", id);
  r.set("CATEGORY", category);
  r.set("ITEMNO", item);
  r.set("MENU", menu);
  r.set("ACCESS", access);
  r.set("WRITE_MODE", write);
  r.set("DELETE_MODE", del);
  store.insert(r);
}

}  // namespace asset8::testing
