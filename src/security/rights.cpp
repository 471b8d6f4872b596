#include "security/rights.h"

#include <vector>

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
  const std::string flag = text::trim(
      row->str(mode == kWrite ? db::FieldName("WRITE_MODE") : db::FieldName("DELETE_MODE")));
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

namespace {

const app::Control* controlNamed(std::string_view name) {
  for (const auto& c : app::controlCentreControls())
    if (c.name == name) return &c;
  return nullptr;
}

// The first control refused to the user on the way from the item's button down to the
// item, or none.
const app::Control* firstRefused(const app::Session& session, std::string_view item) {
  std::vector<app::Control> chain;
  for (const app::Control* c = controlNamed(item); c; c = controlNamed(c->parent)) {
    chain.insert(chain.begin(), *c);
    if (c->parent.empty()) break;
  }
  const auto states = session.applyRights(chain);
  for (size_t i = 0; i < chain.size(); ++i) {
    const app::Control& c = chain[i];
    // Rights hide buttons and disable menu items; an item hidden by design is still
    // offered here, one offered to the service user alone is not.
    const bool shown = states[i].visible || (!c.visible && !c.serviceUserOnly);
    if (!shown || !states[i].enabled) return controlNamed(c.name);
  }
  return nullptr;
}

}  // namespace

bool itemReachable(const app::Session& session, std::string_view item) {
  return firstRefused(session, item) == nullptr;
}

void requireItem(const app::Session& session, std::string_view item) {
  if (const app::Control* refused = firstRefused(session, item))
    throw BusinessError(refused->caption + std::string(kAccessDenied));
}

}  // namespace asset8::security
