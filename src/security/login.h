#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/date.h"
#include "core/error.h"
#include "core/prompter.h"
#include "db/store.h"

// The login: who enters a company, and in which working period.
namespace asset8::security {

inline constexpr std::string_view kUnauthorizedUser = "Unauthorized user";
inline constexpr std::string_view kLoginInvalidPassword = "Invalid Password!";
inline constexpr std::string_view kPasswordExpired =
    "Password already expired ! Please click Change Password button to change your password.";
inline constexpr std::string_view kAlreadyLoggedIn = "User already logged in!";
inline constexpr std::string_view kInvalidPeriod = "Invalid Period !";
inline constexpr std::string_view kCycle = "E";

// After this many failed logins in a row an ID waits before its next attempt is looked
// at: 1 s, then twice as long after every further failure, up to kLongestLoginDelay.
inline constexpr int kFreeLoginFailures = 3;
inline constexpr std::chrono::seconds kLongestLoginDelay{300};
// How long the next attempt waits after `failures` failed logins in a row.
std::chrono::seconds loginDelayAfter(int failures);
// The refusal of an attempt made before its wait is over.
std::string tooEarlyText(std::chrono::seconds wait);

// A refusal after which the login dialog closes instead of staying open, so that the
// company is not entered (the service account with a wrong password).
class LoginAbandoned : public BusinessError {
 public:
  LoginAbandoned() : BusinessError(std::string(kLoginInvalidPassword)) {}
};

// Builds the preset condition of a user whose QUERY flag is "T" (" AND " + clause +
// marker, or empty), running the recalculation when the clause needs it and the user
// agrees. The query generator provides it.
using PresetBuilder =
    std::function<std::string(db::Store& store, const std::string& userId, Prompter& prompter)>;

struct LoginRequest {
  std::string id;
  std::string password;
  // Empty: the period the dialog offers first (defaultLoginPeriod).
  std::string period;
  // The ID the dialog showed before this attempt (the user logged in through it), whose
  // LOCK is released by the attempt; empty when there is none.
  std::string previousUser;
  std::string cycle{kCycle};
};

struct LoginOptions {
  // ORVEX.ini [SETTING] SERVICEUSER.
  bool serviceUserEnabled = true;
  Date today = Date::today();
  PresetBuilder presetBuilder;
  Prompter* prompter = nullptr;
  // The moment of the attempt, for the wait after failed logins; empty: the system clock.
  std::function<std::chrono::system_clock::time_point()> clock;
};

// The period the dialog offers first: the period that contains today's date.
std::string defaultLoginPeriod(db::Store& store, Date today = Date::today());
// Page Up / Page Down in the period box: the next (+1) or previous (-1) period.
std::string stepPeriod(std::string_view period, int direction);
// Leaving the period box: a period whose month is 0 or above 12 (or that is not six
// digits) is refused with "Invalid Period !".
void checkPeriod(std::string_view period);

// "&Login": checks the period and its FASYS row, releases the login the session holds,
// checks the user and the password and on success fills the session's user and period
// and writes the user's PERIOD, CYCLE, LOCK and ACCESS_DATE. Refusals throw BusinessError
// with the dialog's text. A password still stored in plain text is replaced by its hash.
// An ordinary user's login is held by the session (Session::holdLogin): another live
// login of the ID refuses with "User already logged in!", while a LOCK left by a
// workstation that is gone is taken over. Failed logins of an ID are written to the
// audit trail, and after kFreeLoginFailures of them an attempt made before the wait is
// over is refused without looking at the password.
// The caller then runs the session's show() (and enter() when entering the company).
void login(app::Session& session, const LoginRequest& request, const LoginOptions& options);

// Opening a company for a user: connect, bring FASYS up to date, log in, count the user
// in and run the show step. The returned session leaves the company when it ends.
app::Session openSession(app::Catalogue& catalogue, const std::string& companyCode,
                         const LoginRequest& request, LoginOptions options);

}  // namespace asset8::security
