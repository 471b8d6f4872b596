/*
 * Locks a row by its table name and row id; a refused lock becomes a business error.
 */
#include "register/edit_lock.h"

#include <string>

#include "core/error.h"
#include "register/texts.h"

namespace asset8::reg {

std::unique_ptr<db::TableLock> lockForEdit(db::Store& store, const db::Record& row) {
  auto lock = store.tryLockRow(row.table().name, row.rowId());
  if (!lock) throw BusinessError(std::string(texts::kRecordInUse));
  return lock;
}

}  // namespace asset8::reg
