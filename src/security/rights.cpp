#include "security/rights.h"

#include "core/error.h"
#include "core/text.h"

namespace asset8::security {

bool checkRight(db::Store& store, std::string_view userId, std::string_view menu, char mode,
                bool raise, std::string_view caption) {
  if (userId == app::kMasterUser) return true;
  if (mode != kWrite && mode != kDelete) return true;
  const auto row = store.seek("PASSTBL", "PASSTBL1",
                              {db::Value(std::string(userId)), db::Value(std::string(menu))});
  if (!row) return true;
  const std::string flag = text::trim(row->str(mode == kWrite ? "WRITE_MODE" : "DELETE_MODE"));
  if (flag.empty() || flag == "Y") return true;
  if (raise)
    throw BusinessError(std::string(caption) +
                        std::string(mode == kWrite ? kWriteAccessDenied : kAccessDenied));
  return false;
}

bool checkRight(const app::Session& session, std::string_view menu, char mode, bool raise,
                std::string_view caption) {
  if (session.isMaster()) return true;
  return checkRight(session.store(), session.userId(), menu, mode, raise, caption);
}

}  // namespace asset8::security
