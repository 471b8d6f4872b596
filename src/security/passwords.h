#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/date.h"
#include "core/password_hash.h"
#include "core/prompter.h"
#include "db/store.h"

// Passwords of the users (PASS.PASSWORD) and of the company (FASYS.MASTER): the
// password dialogs and their checks. How passwords are hashed: core/password_hash.h.
namespace asset8::security {

// The texts of the password dialog.
inline constexpr std::string_view kInvalidPassword = "Invalid Password !";
inline constexpr std::string_view kPasswordMismatch = "Password mismatch, please re-enter ";
inline constexpr std::string_view kUserPasswordChanged = "User password has been changed ";
inline constexpr std::string_view kMasterPasswordChanged = "Master password has been changed ";
inline constexpr std::string_view kDatabaseYearNotFound = "database year not found !";
inline constexpr std::string_view kPasswordCaption = "Change User Password";
inline constexpr std::string_view kPasswordPrompt = "Password ";
inline constexpr std::string_view kEnterCorrectUserid = "Please enter correct Userid !";
inline constexpr std::string_view kEmptyPassword = "A password cannot be empty.";

// The password a reset gives, and the first master password of a company.
inline constexpr std::string_view kResetPassword = "9468";
// The password boxes take twelve characters.
inline constexpr std::size_t kMaxPasswordLength = 12;
// How many tries the master-password question allows.
inline constexpr int kMasterPasswordAttempts = 3;

// The hashing itself, shared with the company's creation.
using passwords::hashCost;
using passwords::HashCost;
using passwords::hashPassword;
using passwords::interactiveCost;
using passwords::isPasswordHash;
using passwords::needsRehash;
using passwords::setHashCost;
using passwords::verifyPassword;

// Refuses an empty new password, and one longer than the password boxes take.
void checkNewPassword(std::string_view password);

// The fixed password of the built-in service account, which is also accepted wherever
// the master password is asked for, unless the installation switched that account off.
bool isServicePassword(std::string_view typed);

// The master password (FASYS.MASTER, the same in every row) against a typed value.
bool verifyMasterPassword(db::Store& store, std::string_view typed, bool serviceUserEnabled);

// "Change" mode of the password dialog for a user: the old password must match and the
// new one equal its confirmation. Sets the password, EFF_DATE to today and EXPIRED_DATE
// to today + RENEW_PERIOD months. Returns "User password has been changed ".
// Throws "Invalid Password !" or "Password mismatch, please re-enter ".
std::string changeUserPassword(db::Store& store, std::string_view userId,
                               std::string_view oldPassword, std::string_view newPassword,
                               std::string_view confirmation, Date today = Date::today());

// "Change" mode for the master password: writes the new password into every FASYS row.
// Tells "database year not found !" when the working year has no row, and returns
// "Master password has been changed ".
std::string changeMasterPassword(db::Store& store, std::string_view oldPassword,
                                 std::string_view newPassword, std::string_view confirmation,
                                 std::string_view workingYear, bool serviceUserEnabled,
                                 Prompter& prompter);

// "Change Password" from the login dialog: the master password for "MASTER", else the
// password of a user that must exist ("Please enter correct Userid !").
std::string changePasswordFromLogin(db::Store& store, std::string_view id,
                                    std::string_view oldPassword, std::string_view newPassword,
                                    std::string_view confirmation, std::string_view workingYear,
                                    bool serviceUserEnabled, Prompter& prompter,
                                    Date today = Date::today());

// "Ask" mode: asks for the master password before a dangerous operation, up to three
// times, telling "Invalid Password !" after each wrong one. True when it was given.
bool askMasterPassword(db::Store& store, Prompter& prompter, bool serviceUserEnabled);

// "<- Reset": asks "Are you sure want to reset this pass to 9468?" and on Yes sets the
// user's password to it. Returns whether the password was reset.
bool resetUserPassword(db::Store& store, std::string_view userId, Prompter& prompter);

}  // namespace asset8::security
