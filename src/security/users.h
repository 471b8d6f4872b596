#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "core/date.h"
#include "core/prompter.h"
#include "db/record.h"
#include "security/login.h"

// User maintenance ("Password Setup"): the users of a company (PASS), their rights on
// the functions of PASSDEF (PASSTBL), edited through a work copy in PASSWORK.
namespace asset8::security {

inline constexpr std::string_view kMasterIdDenied = "Master ID denied !";
inline constexpr std::string_view kResetQuestion = "Are you sure want to reset this pass to 9468?";
// The PASSDEF category that is never offered, and the time-clock rows offered only with
// a time clock (which this system does not have).
inline constexpr std::string_view kHiddenCategory = "999";
inline constexpr std::string_view kTimeClockCategory = "0063";

// One right of the user being edited (a PASSWORK row).
struct RightRow {
  std::string category;
  std::int64_t itemNo = 0;
  std::string description;
  std::string menu;
  bool access = false;    // "Read": may open
  std::string writeMode;  // "Y", "N", "B" (not applicable) or empty (allowed)
  std::string deleteMode;
};

// The fields of a user the screen edits.
struct UserFields {
  std::string id;
  std::string name;
  std::string query = "N";
  std::string viewData = "N";
  std::string hideWage = "N";
  std::string audit = "T";
  std::string printer;
  std::int64_t renewPeriod = 3;
  Date effDate;
  Date expiredDate;
};

class UserMaintenance {
 public:
  // "On show": takes a free work key ("USER" + n) and fills PASSWORK from PASSDEF.
  explicit UserMaintenance(app::Session& session, PresetBuilder presetBuilder = {});
  // Closes when close() was not called; errors are not raised from here.
  ~UserMaintenance();
  UserMaintenance(const UserMaintenance&) = delete;
  UserMaintenance& operator=(const UserMaintenance&) = delete;

  const std::string& workKey() const { return workKey_; }
  // The IDs of PASS in ID order (the lookup).
  std::vector<std::string> userIds() const;

  // Choosing a user: its row is edited and its rights loaded into the work rows.
  // Throws "Unauthorized user" when the ID has no row.
  const UserFields& edit(std::string_view id);
  // "&New": a new user with the defaults and every right selected.
  const UserFields& create(Date today = Date::today());
  bool editing() const { return user_.has_value(); }
  const UserFields& user() const;
  UserFields& fields();

  // The work rows in CATEGORY;ITEMNO order.
  std::vector<RightRow> rights() const;
  // Sets one right by MENU key; a "B" mode cannot be changed. Throws when the key is
  // not one of the offered functions.
  void setRight(std::string_view menu, bool access, std::optional<std::string> writeMode = {},
                std::optional<std::string> deleteMode = {});
  // "Select All" (true) / "UnSelect All" (false).
  void selectAll(bool on);

  // RENEW_PERIOD changed: EXPIRED_DATE := EFF_DATE + months.
  void setRenewPeriod(std::int64_t months);
  // A new password for the user being edited, stored as its hash on save.
  void setPassword(std::string_view password);

  // "&Save": posts the user under fields().id (refused with "Master ID denied !" for
  // the built-in IDs) and its rights, in one transaction; editing ends.
  void save();
  // "&Delete": the user's rights, preset query and row, in one transaction.
  void remove();
  // "&Cancel".
  void cancel();
  // "<- Reset" for the user shown.
  bool reset(Prompter& prompter);

  // Closing: the work rows are deleted and the logged-in user's flags, preset condition
  // and printer are read again into the session.
  void close();

 private:
  void loadRights(const std::string& id);
  void resetWorkRows();

  app::Session& session_;
  PresetBuilder presetBuilder_;
  std::string workKey_;
  bool closed_ = false;

  std::optional<UserFields> user_;
  bool inserting_ = false;
  // The ID the user was looked up under (empty for a new user).
  std::string lookupId_;
  std::optional<std::string> newPassword_;
};

}  // namespace asset8::security
