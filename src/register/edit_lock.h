#pragma once

#include <memory>

#include "db/record.h"
#include "db/store.h"

namespace asset8::reg {

// The lock of a stored row for as long as it is being edited, so that no two
// workstations (nor two edits on one) change the same record at once. Refused with
// "Record is being edited by another user." while somebody else has it.
std::unique_ptr<db::TableLock> lockForEdit(db::Store& store, const db::Record& row);

}  // namespace asset8::reg
