#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue.h"
#include "app/selection.h"
#include "core/money.h"
#include "core/prompter.h"
#include "db/record.h"
#include "db/store.h"

namespace asset8::app {

// The built-in accounts. Neither is a row of PASS.
inline constexpr std::string_view kMasterUser = "MASTER";
inline constexpr std::string_view kServiceUser = "GLIMBERT";

// The control centre's own texts.
inline constexpr std::string_view kDatabaseYearNotDefined = "Database Year Not Defined !";
inline constexpr std::string_view kNoAlternateRate =
    "No such Alternate Currency code at Setup table";
inline constexpr std::string_view kViewDataOnly = "View Data Only !";
inline constexpr std::string_view kYearBeforeRegisteredQuickEntry =
    "New registered year not define!";
inline constexpr std::string_view kYearBeforeRegistered =
    "Your Login year is Less than Software registered year !";
inline constexpr std::string_view kResidueLastDdl =
    "ALTER TABLE FASYS add column  RESIDUE_LAST char(1)";

enum class UserKind { Ordinary, Master, Service };

// Who is working, with the flags copied from the user's PASS row at login.
struct UserContext {
  std::string id;
  UserKind kind = UserKind::Ordinary;
  std::string hideWage = "N";
  std::string viewData = "N";
  std::string audit = "N";
  // PRINTER of PASS, -1 for the default printer.
  int printer = -1;
};

enum class CurrencyView { Standard, Alternative, ExgRate };

// A button or menu item of the control centre, as designed. `name` is the component
// name, which is also the MENU key its rights are kept under.
struct Control {
  enum class Kind { Button, MenuItem };
  std::string name;
  std::string caption;
  Kind kind = Kind::MenuItem;
  bool visible = true;
  bool enabled = true;
  // Tagged 999: the built-in accounts leave its state alone.
  bool keepState = false;
  // The MENU key whose write right is checked before its screen opens (empty: none),
  // and the operation written to the audit trail when it is chosen (empty: none).
  std::string writeRight;
  std::string logOperation;
  // The button or sub-menu item the control is reached through (empty for a button):
  // a user refused it does not reach the control either.
  std::string parent;
  // Offered to the service user only, whatever the rights say.
  bool serviceUserOnly = false;
};

struct ControlState {
  std::string name;
  bool visible = true;
  bool enabled = true;
  friend bool operator==(const ControlState&, const ControlState&) = default;
};

// The buttons and menu items of the control centre.
const std::vector<Control>& controlCentreControls();

// An entry of a control centre menu: an item, or a sub-menu with its caption and entries.
// A sub-menu whose own item carries rights names that control as well.
struct MenuEntry {
  std::string control;  // the item's control, or the sub-menu's (empty: none)
  std::string submenu;  // the sub-menu's caption; empty for an item
  std::vector<MenuEntry> entries;
  bool hidden = false;  // a sub-menu never shown
};

// A control and the menu under it: a button's drop-down (empty when the button opens its
// screen itself), or a menu that pops up for an item.
struct ControlMenu {
  std::string control;
  std::vector<MenuEntry> entries;
};

// Where the controls of the control centre sit. Each menu item's rights hang from the
// nearest control above it: its sub-menu's item or its button.
struct ControlCentreLayout {
  std::vector<ControlMenu> buttons;        // the grid of buttons, in the window's order
  std::vector<std::string> hiddenButtons;  // there, but never shown
  std::vector<std::pair<std::string, CurrencyView>> views;
  std::vector<std::pair<std::string, Exclusion>> exclusions;
  // Menus that are not on the window: the code list that pops up again after a code screen.
  std::vector<ControlMenu> popups;
};

const ControlCentreLayout& controlCentreLayout();

// The user context of a company's control centre: the company's store, the user and
// the flags, the working period and year with the FASYS row of the year, the current
// asset selection and the currency view. Every service receives one.
class Session {
 public:
  // Owns the connection.
  explicit Session(CompanyConnection connection);
  // Works on a store somebody else keeps open.
  explicit Session(db::Store& store, std::string companyCode = {});
  Session(Session&& other) noexcept;
  Session& operator=(Session&& other) = delete;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Leaves the company when it was entered and not left yet.
  ~Session();

  db::Store& store() const { return *store_; }
  const std::string& companyCode() const { return companyCode_; }

  // Opening a company: FASYS gets the column RESIDUE_LAST when it lacks it. Returns the
  // engine's message when that fails; the opening goes on.
  std::optional<std::string> prepareCompany();

  // The user.
  void setUser(UserContext user);
  const UserContext& user() const { return user_; }
  const std::string& userId() const { return user_.id; }
  bool isMaster() const { return user_.kind == UserKind::Master; }
  bool isServiceUser() const { return user_.kind == UserKind::Service; }
  bool isBuiltIn() const { return user_.kind != UserKind::Ordinary; }
  bool viewOnly() const { return user_.viewData == "T"; }
  // Whether the user's operations go to the audit trail.
  bool audited() const { return !isServiceUser() && user_.audit == "T"; }
  // Flips the audit flag for the length of a run (the recalculation is not logged
  // line by line); returns the previous flag.
  std::string setAuditFlag(std::string flag);

  // The working period. setPeriod moves to the FASYS row of the period's year and
  // returns false, keeping the row it was on, when the year has none.
  bool setPeriod(std::string_view period);
  const std::string& period() const { return period_; }
  const std::string& year() const { return year_; }
  // The FASYS row of the working year (or the row the session stayed on).
  const db::Record& fasys() const;
  bool hasFasys() const { return fasys_.has_value(); }
  // Reads the FASYS row of the working year again (after a change of parameters).
  bool refreshFasys();

  // The "show" step after a login or a change of period: display rate 1 and the
  // standard view, date format and zero-date text, query "ALL", the lock month, both
  // exclusions down, the selection rebuilt and counted, the date-range mapping.
  void show();
  // Change of period from the control centre after the login dialog returned success:
  // tells "Database Year Not Defined !" when the year has no parameters and goes on.
  void changePeriod(std::string_view period, Prompter& prompter);

  const std::string& companyName() const { return companyName_; }
  const std::string& dateFormat() const { return dateFormat_; }
  const std::string& zeroDateText() const { return zeroDateText_; }
  const std::string& lockMonth() const { return lockMonth_; }
  bool dateRangeMapping() const { return dateRangeMapping_; }
  // The date-range mapping text other routines read: "FINPERIOD" or empty.
  std::string dateRangeMappingText() const { return dateRangeMapping_ ? "FINPERIOD" : ""; }

  // The asset selection.
  const Selection& selection() const { return selection_; }
  // An exclusion toggle pressed: its state flips, the selection is rebuilt and counted.
  void toggle(Exclusion which);
  void setExcluded(Exclusion which, bool down);
  // A saved query applied (query selection or the query generator): `clause` is the
  // query's clause with its marker as the clause builder makes it; "ALL" drops any.
  void applyQuery(std::string code, std::string name, const std::string& clause = {});
  // The user's preset condition (" AND " + clause + marker, or empty).
  void setPresetCondition(std::string condition);
  // Runs the selection and keeps the number of rows.
  std::int64_t recount();
  std::int64_t selectedCount() const { return selectedCount_; }
  std::string selectionSql(std::string_view orderBy = kDefaultOrder) const {
    return selection_.sql(orderBy);
  }

  // The currency view. Choosing the alternative view without a rate for the working
  // period tells "No such Alternate Currency code at Setup table" and keeps the rate.
  void setView(CurrencyView view, Prompter& prompter);
  CurrencyView view() const { return view_; }
  Money displayRate() const { return displayRate_; }
  // "(Exg.Rate :" + rate + ")", shown only in the exchange-rate view.
  std::string rateLabel() const;
  bool rateLabelVisible() const { return view_ == CurrencyView::ExgRate; }

  // The four panels of the status bar.
  std::array<std::string, 4> statusTexts() const;

  // The rights of the user applied to controls, by component name; the three
  // always-hidden buttons end hidden.
  std::vector<ControlState> applyRights(const std::vector<Control>& controls) const;
  std::vector<ControlState> applyRights() const { return applyRights(controlCentreControls()); }

  // The warning before a register screen opens in a year before START_USE.
  std::optional<std::string> registerYearWarning(bool quickEntry) const;
  // Refuses a change of data for view-only users with "View Data Only !".
  void requireWritable() const;

  // The company bookkeeping of a user inside it: the open-login count goes up now, and
  // at leave() the user's LOCK is cleared, the catalogue row refreshed and the count
  // lowered again.
  void enter(Catalogue& catalogue);
  void leave();
  bool entered() const { return catalogue_ != nullptr; }
  // The catalogue the user entered the company from; nullptr before enter().
  Catalogue* catalogue() const { return catalogue_; }

  // An ordinary user is logged in for as long as the session holds the lock of the
  // user's PASS row. The lock dies with the process, so a LOCK of "T" whose row is free
  // was left by a workstation that is gone.
  void holdLogin(std::string userId, std::unique_ptr<db::TableLock> lock);
  bool holdsLogin() const { return loginLock_ != nullptr; }
  // Writes `lockText` into the held user's LOCK and lets the row go; nothing when the
  // session holds no login.
  void releaseLogin(std::string_view lockText);
  // The login just taken replaced one left by a workstation that is gone, whose place in
  // the open-login count it takes over (now, or when the session enters the company).
  void takeOverStaleLogin();

 private:
  Date periodEnd() const;

  std::optional<CompanyConnection> connection_;
  db::Store* store_ = nullptr;
  std::string companyCode_;
  Catalogue* catalogue_ = nullptr;
  // Declared after the connection so that it is given back before the store closes.
  std::unique_ptr<db::TableLock> loginLock_;
  std::string loginUser_;
  bool staleLoginTakenOver_ = false;

  UserContext user_;
  std::string period_;
  std::string year_;
  std::optional<db::Record> fasys_;
  std::string companyName_;
  std::string dateFormat_ = "DD/MM/YYYY";
  std::string zeroDateText_ = "30/12/1899";
  std::string lockMonth_;
  bool dateRangeMapping_ = false;

  Selection selection_;
  std::int64_t selectedCount_ = 0;
  CurrencyView view_ = CurrencyView::Standard;
  Money displayRate_ = Money::fromUnits(Money::kScale);
};

}  // namespace asset8::app
