#pragma once

#include <string_view>

#include "app/session.h"
#include "db/store.h"

// The right check that screens make before they let a user write or delete.
namespace asset8::security {

inline constexpr std::string_view kWriteAccessDenied = " Write Access Denied!";
inline constexpr std::string_view kAccessDenied = " Access Denied!";

// Modes of the check.
inline constexpr char kWrite = 'W';
inline constexpr char kDelete = 'D';

// Whether `userId` may write ('W') or delete ('D') in the function kept under the MENU
// key. "MASTER" and users without a PASSTBL row for the key are allowed; an empty mode
// or "Y" allows, anything else ("N", "B") refuses. Any other mode is allowed. With
// `raise`, a refusal throws caption + " Write Access Denied!" (write) or caption +
// " Access Denied!" (delete) instead of returning false.
bool checkRight(db::Store& store, std::string_view userId, std::string_view menu, char mode,
                bool raise = false, std::string_view caption = {});

// The same for the session's user.
bool checkRight(const app::Session& session, std::string_view menu, char mode, bool raise = false,
                std::string_view caption = {});

// Whether the session's user reaches the control centre's item (a button or menu item
// by component name): the item and every button and sub-menu item above it must be
// offered to the user by the rights. Every face of the system asks this one check
// before it opens an item's work. An unknown name is reachable.
bool itemReachable(const app::Session& session, std::string_view item);
// The same, refusing with the caption of the first control refused, from the button
// down, + " Access Denied!".
void requireItem(const app::Session& session, std::string_view item);

}  // namespace asset8::security
