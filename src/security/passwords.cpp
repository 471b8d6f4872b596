/*
 * Checks and changes the users' passwords (PASS.PASSWORD) and the company master password, which
 * is kept in every FASYS row. Each change first verifies the old password against its stored hash
 * (for the master, the service password also passes when enabled), then compares the new password
 * with its confirmation, applies checkNewPassword and hashes it. Only after that does it open a
 * transaction, read the row again and write. changePasswordFromLogin sends the ID "MASTER" to the
 * master path and every other ID to the user path.
 */
#include "security/passwords.h"

#include "core/error.h"
#include "core/text.h"

namespace asset8::security {

namespace {

// The fixed password of the service account.
constexpr std::string_view kServicePassword = "7342wqmz65";

// The ID is trimmed and upper-cased before the primary-key seek, so " bob" and "BOB" find the same
// row; an unknown ID gives an empty optional.
std::optional<db::Record> findUser(db::Store& store, std::string_view userId) {
  return store.seek("PASS", "PRIMARY", {db::Value(text::upper(text::trim(userId)))});
}

}  // namespace

void checkNewPassword(std::string_view password) {
  // An empty password would let anybody who knows the ID in.
  if (password.empty()) throw BusinessError(std::string(kEmptyPassword));
  if (password.size() > kMaxPasswordLength)
    throw BusinessError("A password has at most " + std::to_string(kMaxPasswordLength) +
                        " characters.");
}

bool isServicePassword(std::string_view typed) {
  return passwords::sameText(typed, kServicePassword);
}

bool verifyMasterPassword(db::Store& store, std::string_view typed, bool serviceUserEnabled) {
  // The service password is tested before any row is read, so it passes even when FASYS is empty.
  // Otherwise the first FASYS row in YEAR, CO_REG order decides, and no row at all means false.
  if (serviceUserEnabled && isServicePassword(typed)) return true;
  const auto fasys = store.first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  return fasys && verifyPassword(fasys->str("MASTER"), typed);
}

std::string changeUserPassword(db::Store& store, std::string_view userId,
                               std::string_view oldPassword, std::string_view newPassword,
                               std::string_view confirmation, Date today) {
  auto user = findUser(store, userId);
  // A missing user and a wrong old password give the same text, so the dialog does not reveal
  // which of the two failed.
  if (!user || !verifyPassword(user->str("PASSWORD"), oldPassword))
    throw BusinessError(std::string(kInvalidPassword));
  if (newPassword != confirmation) throw BusinessError(std::string(kPasswordMismatch));
  checkNewPassword(newPassword);
  // The hash is computed before the transaction opens, so the transaction covers only the reread
  // and the write.
  const std::string hash = hashPassword(newPassword);
  db::Transaction tx(store);
  // The row is read again inside the transaction, so the update works on the current row; if it
  // was removed since the first check, the change is refused.
  user = findUser(store, userId);
  if (!user) throw BusinessError(std::string(kInvalidPassword));
  user->set("PASSWORD", hash);
  user->set("EFF_DATE", today);
  // The new expiry counts from today: a RENEW_PERIOD of 3 expires three months after today, and 0
  // expires today.
  user->set("EXPIRED_DATE", today.addMonths(static_cast<int>(user->integer("RENEW_PERIOD"))));
  store.update(*user);
  tx.commit();
  return std::string(kUserPasswordChanged);
}

std::string changeMasterPassword(db::Store& store, std::string_view oldPassword,
                                 std::string_view newPassword, std::string_view confirmation,
                                 std::string_view workingYear, bool serviceUserEnabled,
                                 Prompter& prompter) {
  // The old password is compared with the row of the working year, as the dialog
  // opens on it; every row holds the same value.
  auto row = store.seek("FASYS", "PRIMARY", {db::Value(std::string(workingYear))});
  // When the working year has no row, the first row in YEAR, CO_REG order is used instead.
  if (!row) row = store.first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  const bool oldOk = (serviceUserEnabled && isServicePassword(oldPassword)) ||
                     (row && verifyPassword(row->str("MASTER"), oldPassword));
  if (!oldOk) throw BusinessError(std::string(kInvalidPassword));
  if (newPassword != confirmation) throw BusinessError(std::string(kPasswordMismatch));
  checkNewPassword(newPassword);
  const std::string hash = hashPassword(newPassword);
  {
    db::Transaction tx(store);
    // The same hash goes into every row, which keeps all rows holding one master password.
    for (auto& r : store.read(db::Read{"FASYS"})) {
      r.set("MASTER", hash);
      store.update(r);
    }
    tx.commit();
  }
  // The warning comes after the commit, so the new password stands even when the working year has
  // no row.
  if (!store.seek("FASYS", "PRIMARY", {db::Value(std::string(workingYear))}))
    prompter.message(kDatabaseYearNotFound, MessageKind::Warning);
  return std::string(kMasterPasswordChanged);
}

std::string changePasswordFromLogin(db::Store& store, std::string_view id,
                                    std::string_view oldPassword, std::string_view newPassword,
                                    std::string_view confirmation, std::string_view workingYear,
                                    bool serviceUserEnabled, Prompter& prompter, Date today) {
  const std::string user = text::upper(text::trim(id));
  // The ID is compared after trim and upper-casing, so " master" also takes the master path.
  if (user == "MASTER")
    return changeMasterPassword(store, oldPassword, newPassword, confirmation, workingYear,
                                serviceUserEnabled, prompter);
  // This is checked here so that an unknown ID is told "Please enter correct Userid !" rather than
  // the "Invalid Password !" that changeUserPassword would give.
  if (!findUser(store, user)) throw BusinessError(std::string(kEnterCorrectUserid));
  return changeUserPassword(store, user, oldPassword, newPassword, confirmation, today);
}

bool askMasterPassword(db::Store& store, Prompter& prompter, bool serviceUserEnabled) {
  for (int attempt = 0; attempt < kMasterPasswordAttempts; ++attempt) {
    const auto typed = prompter.ask(kPasswordCaption, kPasswordPrompt, true);
    // Cancelling the question ends at once with false; three wrong answers also end with false,
    // after the third message.
    if (!typed) return false;
    if (verifyMasterPassword(store, *typed, serviceUserEnabled)) return true;
    prompter.message(kInvalidPassword, MessageKind::Error);
  }
  return false;
}

bool resetUserPassword(db::Store& store, std::string_view userId, Prompter& prompter) {
  // A blank ID returns false without asking anything.
  if (text::trim(userId).empty()) return false;
  if (!prompter.confirm("Are you sure want to reset this pass to 9468?", MessageKind::Information))
    return false;
  const std::string hash = hashPassword(kResetPassword);
  db::Transaction tx(store);
  auto user = findUser(store, userId);
  if (!user) throw BusinessError(std::string(kEnterCorrectUserid));
  user->set("PASSWORD", hash);
  store.update(*user);
  tx.commit();
  return true;
}

}  // namespace asset8::security
