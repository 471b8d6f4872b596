/*
 * Backs the user-maintenance screen. The constructor claims a free PASSWORK key "USER<n>" and
 * fills one work row for each offered PASSDEF function. edit and create then load or prepare a
 * user in user_ and set the work rows from PASSTBL or from defaults. setRight and selectAll change
 * only the work rows. save writes the PASS row and copies every work row into PASSTBL under the
 * saved ID. close deletes the work rows and reloads the session's own user settings. edit, create
 * and remove all end through cancel any edit not yet saved, and fields() and user() throw when no
 * user is being edited.
 */
#include "security/users.h"

#include "core/error.h"
#include "core/text.h"
#include "security/passwords.h"

namespace asset8::security {

namespace {

// save refuses IDs longer than this.
constexpr size_t kIdWidth = 8;

// Functions of the hidden category are never offered. In the time-clock category, the menus
// TimeClkSetup1 and TimeClkInterface1 are left out; every other function is offered.
bool offered(const db::Record& def) {
  const std::string category = text::trim(def.str("CATEGORY"));
  if (category == kHiddenCategory) return false;
  const std::string menu = text::trim(def.str("MENU"));
  return !(category == kTimeClockCategory &&
           (menu == "TimeClkSetup1" || menu == "TimeClkInterface1"));
}

// PASSWORD is not copied, so a stored hash never reaches the screen's fields.
UserFields fieldsOf(const db::Record& r) {
  UserFields u;
  u.id = r.str("ID");
  u.name = r.str("PASS_NAME");
  u.query = r.str("QUERY");
  u.viewData = r.str("VIEWDATA");
  u.hideWage = r.str("HIDEWAGE");
  u.audit = r.str("AUDIT");
  u.printer = r.str("PRINTER");
  u.renewPeriod = r.integer("RENEW_PERIOD");
  u.effDate = r.date("EFF_DATE");
  u.expiredDate = r.date("EXPIRED_DATE");
  return u;
}

void writeFields(db::Record& r, const UserFields& u, const std::string& id) {
  r.set("ID", id);
  r.set("PASS_NAME", u.name);
  r.set("QUERY", u.query);
  r.set("VIEWDATA", u.viewData);
  r.set("HIDEWAGE", u.hideWage);
  r.set("AUDIT", u.audit);
  r.set("PRINTER", u.printer);
  r.set("RENEW_PERIOD", u.renewPeriod);
  r.set("EFF_DATE", u.effDate.isZero() ? db::Value() : db::Value(u.effDate));
  r.set("EXPIRED_DATE", u.expiredDate.isZero() ? db::Value() : db::Value(u.expiredDate));
}

// Answers No to every confirmation, cancels every question and shows nothing, so the preset
// builder run by close can never stop to ask.
class Declining final : public Prompter {
 public:
  bool confirm(std::string_view, MessageKind) override { return false; }
  void message(std::string_view, MessageKind) override {}
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

// An empty mode means no setting. "B" is refused here because it only comes from PASSDEF, marking
// a right that does not apply to the function.
bool validMode(std::string_view mode) {
  return mode.empty() || mode == "Y" || mode == "N";
}

}  // namespace

UserMaintenance::UserMaintenance(app::Session& session, PresetBuilder presetBuilder)
    : session_(session), presetBuilder_(std::move(presetBuilder)) {
  db::Store& store = session_.store();
  // Choosing the key and filling it is one transaction, so that two workstations
  // opening the screen together do not share a key.
  db::Transaction tx(store);
  // Takes the lowest free number: with USER1 and USER3 in use, the screen gets USER2.
  for (int n = 1;; ++n) {
    const std::string key = "USER" + std::to_string(n);
    if (store.count("PASSWORK", {db::eq("USER", key)}) == 0) {
      workKey_ = key;
      break;
    }
  }
  store.each(db::Read{"PASSDEF", {}, {"CATEGORY", "ITEMNO"}, {}}, [&](const db::Record& def) {
    if (!offered(def)) return true;
    db::Record w = store.newRecord("PASSWORK");
    w.set("USER", workKey_);
    w.set("CATEGORY", def.str("CATEGORY"));
    w.set("ITEMNO", def.integer("ITEMNO"));
    w.set("DESCRIPTION", def.str("DESCRIPTION"));
    w.set("MENU", def.str("MENU"));
    // Every function starts without access. A mode is "B" when PASSDEF marks the function with
    // WRITENO or DELETENO, and empty otherwise.
    w.set("OPTION", false);
    w.set("WRITE_MODE", def.logical("WRITENO") ? "B" : "");
    w.set("DELETE_MODE", def.logical("DELETENO") ? "B" : "");
    store.insert(w);
    return true;
  });
  tx.commit();
}

// close touches the store and can throw, and a destructor must not let that escape.
UserMaintenance::~UserMaintenance() {
  if (closed_) return;
  try {
    close();
  } catch (...) {
    // The work rows of a key nobody holds any more are harmless: the next screen
    // takes another key.
  }
}

// The IDs come in the order of the PASS ID column.
std::vector<std::string> UserMaintenance::userIds() const {
  std::vector<std::string> ids;
  session_.store().each(db::Read{"PASS", {}, {"ID"}, {}}, [&](const db::Record& r) {
    ids.push_back(r.str("ID"));
    return true;
  });
  return ids;
}

const UserFields& UserMaintenance::edit(std::string_view typed) {
  // Any edit not yet saved is dropped first, so an unknown ID leaves no user being edited.
  cancel();
  const std::string id = text::upper(text::trim(typed));
  const auto row = session_.store().seek("PASS", "PRIMARY", {db::Value(id)});
  if (!row) throw BusinessError(std::string(kUnauthorizedUser));
  user_ = fieldsOf(*row);
  lookupId_ = id;
  inserting_ = false;
  // loadRights first resets the work rows and then lays the user's PASSTBL rights over them.
  loadRights(id);
  return *user_;
}

const UserFields& UserMaintenance::create(Date today) {
  // A new user gets QUERY and VIEWDATA "N", AUDIT "T" and a renew period of 3 months counted from
  // today. Every function is granted, with Y write and delete except where the mode is "B".
  cancel();
  UserFields u;
  u.query = "N";
  u.viewData = "N";
  u.audit = "T";
  u.renewPeriod = 3;
  u.effDate = today;
  user_ = u;
  inserting_ = true;
  lookupId_.clear();
  resetWorkRows();
  selectAll(true);
  return *user_;
}

const UserFields& UserMaintenance::user() const {
  if (!user_) throw BusinessError("No user is being edited.");
  return *user_;
}

UserFields& UserMaintenance::fields() {
  if (!user_) throw BusinessError("No user is being edited.");
  return *user_;
}

// These rights come from the work rows in CATEGORY, ITEMNO order, so they include changes not yet
// saved to PASSTBL.
std::vector<RightRow> UserMaintenance::rights() const {
  std::vector<RightRow> out;
  session_.store().each(
      db::Read{"PASSWORK", {db::eq("USER", workKey_)}, {"CATEGORY", "ITEMNO"}, {}},
      [&](const db::Record& r) {
        out.push_back({r.str("CATEGORY"), r.integer("ITEMNO"), r.str("DESCRIPTION"), r.str("MENU"),
                       r.logical("OPTION"), r.str("WRITE_MODE"), r.str("DELETE_MODE")});
        return true;
      });
  return out;
}

void UserMaintenance::setRight(std::string_view menu, bool access,
                               std::optional<std::string> writeMode,
                               std::optional<std::string> deleteMode) {
  // Modes are trimmed and upper-cased, so " y" is accepted as "Y"; an absent mode leaves the
  // stored one unchanged.
  if (writeMode) *writeMode = text::upper(text::trim(*writeMode));
  if (deleteMode) *deleteMode = text::upper(text::trim(*deleteMode));
  if ((writeMode && !validMode(*writeMode)) || (deleteMode && !validMode(*deleteMode)))
    throw BusinessError("A write or delete right is Y or N.");
  db::Store& store = session_.store();
  db::Transaction tx(store);
  // MENU is matched without regard to case. Several rows can share a menu, and all of them change.
  const auto rows = store.read(db::Read{"PASSWORK"}
                                   .filter(db::eq("USER", workKey_))
                                   .filter(db::eqNoCase("MENU", std::string(menu))));
  if (rows.empty()) throw BusinessError("No function " + std::string(menu) + " to grant.");
  for (auto r : rows) {
    r.set("OPTION", access);
    // "B": the right does not apply to the function and stays as it is.
    if (writeMode && r.str("WRITE_MODE") != "B") r.set("WRITE_MODE", *writeMode);
    if (deleteMode && r.str("DELETE_MODE") != "B") r.set("DELETE_MODE", *deleteMode);
    store.update(r);
  }
  tx.commit();
}

// One statement updates every work row of the key: OPTION becomes 1 or 0, and each mode becomes Y
// or N unless it is "B".
void UserMaintenance::selectAll(bool on) {
  const std::string mode = on ? "Y" : "N";
  session_.store().execute(
      "UPDATE \"PASSWORK.ADT\" SET \"OPTION\" = :ON, "
      "\"WRITE_MODE\" = CASE WHEN \"WRITE_MODE\" = 'B' THEN 'B' ELSE :MODE END, "
      "\"DELETE_MODE\" = CASE WHEN \"DELETE_MODE\" = 'B' THEN 'B' ELSE :MODE END "
      "WHERE \"USER\" = :KEY",
      {{"ON", db::Value(on ? 1 : 0)}, {"MODE", db::Value(mode)}, {"KEY", db::Value(workKey_)}});
}

// Only the fields in memory change; save writes them. With an EFF_DATE, 6 months sets the expiry
// six months after it; without one, the expiry is cleared.
void UserMaintenance::setRenewPeriod(std::int64_t months) {
  UserFields& u = fields();
  u.renewPeriod = months;
  u.expiredDate = u.effDate.isZero() ? Date() : u.effDate.addMonths(static_cast<int>(months));
}

void UserMaintenance::setPassword(std::string_view password) {
  // fields() is called only so that it throws when no user is being edited. The password is kept
  // unhashed until save hashes it.
  fields();
  checkNewPassword(password);
  newPassword_ = std::string(password);
}

void UserMaintenance::save() {
  // When no user is being edited, nothing is saved.
  if (!user_) return;
  std::string id = text::upper(text::trim(user_->id));
  // Cutting a long ID would store a user nobody can log in as under the ID typed.
  if (id.size() > kIdWidth)
    throw BusinessError("User ID " + id + " is longer than " + std::to_string(kIdWidth) +
                        " characters !");
  // The built-in IDs cannot be stored as ordinary users.
  if (id == app::kMasterUser || id == app::kServiceUser)
    throw BusinessError(std::string(kMasterIdDenied));
  if (id.empty()) throw BusinessError("Invalid Blank Code !");
  // A new user without a password of its own starts with the reset password rather
  // than an empty one.
  std::string hash;
  // When an existing user is saved without a new password, hash stays empty and the stored
  // PASSWORD is kept.
  if (newPassword_)
    hash = hashPassword(*newPassword_);
  else if (inserting_)
    hash = hashPassword(kResetPassword);

  db::Store& store = session_.store();
  db::Transaction tx(store);
  if (inserting_) {
    db::Record row = store.newRecord("PASS");
    writeFields(row, *user_, id);
    row.set("PASSWORD", hash);
    store.insert(row);
  } else {
    // The row is found by the ID that edit loaded, so changing the ID field renames this row
    // instead of adding a user.
    auto row = store.seek("PASS", "PRIMARY", {db::Value(lookupId_)});
    if (!row) throw BusinessError(std::string(kUnauthorizedUser));
    writeFields(*row, *user_, id);
    if (!hash.empty()) row->set("PASSWORD", hash);
    store.update(*row);
  }
  // Each work row is written to PASSTBL under the saved ID: an existing row (same ID, CATEGORY and
  // ITEMNO) is updated and a missing one is inserted. PASSTBL rows of functions no longer offered
  // are not touched.
  for (const RightRow& w : rights()) {
    auto t = store.seek("PASSTBL", "PRIMARY",
                        {db::Value(id), db::Value(w.category), db::Value(w.itemNo)});
    const bool found = t.has_value();
    if (!found) {
      t = store.newRecord("PASSTBL");
      t->set("ID", id);
      t->set("CATEGORY", w.category);
      t->set("ITEMNO", w.itemNo);
    }
    t->set("MENU", w.menu);
    t->set("ACCESS", w.access);
    t->set("WRITE_MODE", w.writeMode);
    t->set("DELETE_MODE", w.deleteMode);
    if (found)
      store.update(*t);
    else
      store.insert(*t);
  }
  if (!lookupId_.empty() && lookupId_ != id) {
    // A renamed user takes its preset query along; its rights were written under the
    // new ID above, and the old ID's rows must not wait for a later user of that ID.
    const db::Params ids{{"NEWID", db::Value(id)}, {"OLDID", db::Value(lookupId_)}};
    store.execute("UPDATE \"PQUERY.ADT\" SET \"CODE\" = :NEWID WHERE \"CODE\" = :OLDID", ids);
    store.execute("UPDATE \"PQUERYHD.ADT\" SET \"CODE\" = :NEWID WHERE \"CODE\" = :OLDID", ids);
    store.removeWhere("PASSTBL", {db::eq("ID", lookupId_)});
  }
  tx.commit();
  // After the commit the screen is left with no user being edited; the work rows keep the rights
  // as saved.
  user_.reset();
  newPassword_.reset();
  inserting_ = false;
  lookupId_.clear();
}

void UserMaintenance::remove() {
  // Nothing happens when no user is being edited or the user is new and not yet saved.
  if (!user_ || inserting_) return;
  db::Store& store = session_.store();
  db::Transaction tx(store);
  // Rights, preset queries and the user are removed by the ID edit loaded, in one transaction,
  // even if the ID field was changed.
  store.removeWhere("PASSTBL", {db::eq("ID", lookupId_)});
  store.removeWhere("PQUERY", {db::eq("CODE", lookupId_)});
  store.removeWhere("PQUERYHD", {db::eq("CODE", lookupId_)});
  store.removeWhere("PASS", {db::eq("ID", lookupId_)});
  tx.commit();
  cancel();
}

void UserMaintenance::cancel() {
  user_.reset();
  newPassword_.reset();
  inserting_ = false;
  lookupId_.clear();
}

bool UserMaintenance::reset(Prompter& prompter) {
  // Only a user loaded by edit can be reset, because a new user has no PASS row yet.
  if (!user_ || lookupId_.empty()) return false;
  return resetUserPassword(session_.store(), lookupId_, prompter);
}

void UserMaintenance::close() {
  if (closed_) return;
  db::Store& store = session_.store();
  // closed_ makes a second call do nothing. The work rows go first; after that, only an ordinary
  // session user with a PASS row gets its settings reloaded.
  store.removeWhere("PASSWORK", {db::eq("USER", workKey_)});
  closed_ = true;
  cancel();
  if (session_.isBuiltIn() || session_.userId().empty()) return;
  const auto row = store.seek("PASS", "PRIMARY", {db::Value(session_.userId())});
  if (!row) return;
  // HIDEWAGE, VIEWDATA, AUDIT and PRINTER are copied into the session, so changes to one's own
  // user apply without logging in again.
  app::UserContext u = session_.user();
  u.hideWage = row->str("HIDEWAGE");
  u.viewData = row->str("VIEWDATA");
  u.audit = row->str("AUDIT");
  const std::string printer = text::trim(row->str("PRINTER"));
  // A blank PRINTER gives -1; any other text goes through atoi, so non-numeric text gives 0.
  u.printer = printer.empty() ? -1 : std::atoi(printer.c_str());
  session_.setUser(std::move(u));
  // A QUERY other than "T" clears the preset condition; with "T" but no builder, the condition
  // stays as it was.
  if (row->str("QUERY") != "T") {
    session_.setPresetCondition({});
  } else if (presetBuilder_) {
    // Closing the screen asks nothing: the stored run-time values are used as they are.
    Declining declining;
    session_.setPresetCondition(presetBuilder_(store, session_.userId(), declining));
  }
}

// Only the work rows matching one of the user's PASSTBL CATEGORY and ITEMNO pairs change, and
// their values are copied as stored. Functions without a PASSTBL row keep the state that
// resetWorkRows gave them.
void UserMaintenance::loadRights(const std::string& id) {
  resetWorkRows();
  db::Store& store = session_.store();
  db::Transaction tx(store);
  store.each(db::Read{"PASSTBL", {db::eq("ID", id)}, {"ID", "CATEGORY", "ITEMNO"}, {}},
             [&](const db::Record& t) {
               for (auto w : store.read(db::Read{"PASSWORK"}
                                            .filter(db::eq("USER", workKey_))
                                            .filter(db::eq("CATEGORY", t.str("CATEGORY")))
                                            .filter(db::eq("ITEMNO", t.integer("ITEMNO"))))) {
                 w.set("OPTION", t.logical("ACCESS"));
                 w.set("WRITE_MODE", t.str("WRITE_MODE"));
                 w.set("DELETE_MODE", t.str("DELETE_MODE"));
                 store.update(w);
               }
               return true;
             });
  tx.commit();
}

void UserMaintenance::resetWorkRows() {
  // Every load starts from the rows as the screen filled them, so that a user without
  // a row for a function does not show the right of the user loaded before.
  db::Store& store = session_.store();
  db::Transaction tx(store);
  for (auto w : store.read(db::Read{"PASSWORK", {db::eq("USER", workKey_)}, {}, {}})) {
    const auto def = store.seek("PASSDEF", "PRIMARY",
                                {db::Value(w.str("CATEGORY")), db::Value(w.integer("ITEMNO"))});
    w.set("OPTION", false);
    // A work row whose PASSDEF row no longer exists gets empty modes instead of "B".
    w.set("WRITE_MODE", def && def->logical("WRITENO") ? "B" : "");
    w.set("DELETE_MODE", def && def->logical("DELETENO") ? "B" : "");
    store.update(w);
  }
  tx.commit();
}

}  // namespace asset8::security
