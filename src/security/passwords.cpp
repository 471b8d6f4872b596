#include "security/passwords.h"

#include <sodium.h>

#include <atomic>
#include <mutex>

#include "core/error.h"
#include "core/text.h"

namespace asset8::security {

namespace {

constexpr std::string_view kHashPrefix = "$argon2id$";
// The fixed password of the service account.
constexpr std::string_view kServicePassword = "7342wqmz65";

void initSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("The password library cannot start.");
  });
}

std::atomic<unsigned long long> gOps{crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE};
std::atomic<std::size_t> gMem{crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};

// Compares two texts in time that depends on their length only.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<db::Record> findUser(db::Store& store, std::string_view userId) {
  return store.seek("PASS", "PRIMARY", {db::Value(text::upper(text::trim(userId)))});
}

}  // namespace

HashCost interactiveCost() {
  return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

HashCost hashCost() {
  return {gOps.load(), gMem.load()};
}

void setHashCost(HashCost cost) {
  gOps = std::max<unsigned long long>(cost.opsLimit, crypto_pwhash_argon2id_OPSLIMIT_MIN);
  gMem = std::max<std::size_t>(cost.memLimit, crypto_pwhash_argon2id_MEMLIMIT_MIN);
}

std::string hashPassword(std::string_view password) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), gOps.load(), gMem.load(),
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("Not enough memory to protect the password.");
  return std::string(out);
}

bool isPasswordHash(std::string_view stored) {
  return stored.starts_with(kHashPrefix) && stored.size() < crypto_pwhash_STRBYTES;
}

bool verifyPassword(std::string_view stored, std::string_view typed) {
  if (!isPasswordHash(stored)) return sameText(stored, typed);
  initSodium();
  const std::string hash(stored);
  return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
}

bool needsRehash(std::string_view stored) {
  if (!isPasswordHash(stored)) return true;
  initSodium();
  const std::string hash(stored);
  return crypto_pwhash_str_needs_rehash(hash.c_str(), gOps.load(), gMem.load()) != 0;
}

void checkNewPassword(std::string_view password) {
  if (password.size() > kMaxPasswordLength)
    throw BusinessError("A password has at most " + std::to_string(kMaxPasswordLength) +
                        " characters.");
}

bool isServicePassword(std::string_view typed) {
  return sameText(typed, kServicePassword);
}

bool verifyMasterPassword(db::Store& store, std::string_view typed, bool serviceUserEnabled) {
  if (serviceUserEnabled && isServicePassword(typed)) return true;
  const auto fasys = store.first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  return fasys && verifyPassword(fasys->str("MASTER"), typed);
}

std::string changeUserPassword(db::Store& store, std::string_view userId,
                               std::string_view oldPassword, std::string_view newPassword,
                               std::string_view confirmation, Date today) {
  auto user = findUser(store, userId);
  if (!user || !verifyPassword(user->str("PASSWORD"), oldPassword))
    throw BusinessError(std::string(kInvalidPassword));
  if (newPassword != confirmation) throw BusinessError(std::string(kPasswordMismatch));
  checkNewPassword(newPassword);
  const std::string hash = hashPassword(newPassword);
  db::Transaction tx(store);
  user = findUser(store, userId);
  if (!user) throw BusinessError(std::string(kInvalidPassword));
  user->set("PASSWORD", hash);
  user->set("EFF_DATE", today);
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
  if (!row) row = store.first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  const bool oldOk = (serviceUserEnabled && isServicePassword(oldPassword)) ||
                     (row && verifyPassword(row->str("MASTER"), oldPassword));
  if (!oldOk) throw BusinessError(std::string(kInvalidPassword));
  if (newPassword != confirmation) throw BusinessError(std::string(kPasswordMismatch));
  checkNewPassword(newPassword);
  const std::string hash = hashPassword(newPassword);
  {
    db::Transaction tx(store);
    for (auto& r : store.read(db::Read{"FASYS"})) {
      r.set("MASTER", hash);
      store.update(r);
    }
    tx.commit();
  }
  if (!store.seek("FASYS", "PRIMARY", {db::Value(std::string(workingYear))}))
    prompter.message(kDatabaseYearNotFound, MessageKind::Warning);
  return std::string(kMasterPasswordChanged);
}

std::string changePasswordFromLogin(db::Store& store, std::string_view id,
                                    std::string_view oldPassword, std::string_view newPassword,
                                    std::string_view confirmation, std::string_view workingYear,
                                    bool serviceUserEnabled, Prompter& prompter, Date today) {
  const std::string user = text::upper(text::trim(id));
  if (user == "MASTER")
    return changeMasterPassword(store, oldPassword, newPassword, confirmation, workingYear,
                                serviceUserEnabled, prompter);
  if (!findUser(store, user)) throw BusinessError(std::string(kEnterCorrectUserid));
  return changeUserPassword(store, user, oldPassword, newPassword, confirmation, today);
}

bool askMasterPassword(db::Store& store, Prompter& prompter, bool serviceUserEnabled) {
  for (int attempt = 0; attempt < kMasterPasswordAttempts; ++attempt) {
    const auto typed = prompter.ask(kPasswordCaption, kPasswordPrompt, true);
    if (!typed) return false;
    if (verifyMasterPassword(store, *typed, serviceUserEnabled)) return true;
    prompter.message(kInvalidPassword, MessageKind::Error);
  }
  return false;
}

bool resetUserPassword(db::Store& store, std::string_view userId, Prompter& prompter) {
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
