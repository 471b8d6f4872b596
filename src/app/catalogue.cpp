/*
 * Keeps the company catalogue, the MCOMPANY rows of the catalogue store, in step with the company
 * stores it lists. The constructor gets those stores from the installation (folders or server
 * schemas) and opens the catalogue through them. Creation checks the code and financial year
 * before anything is written, stages a company from the template archive, fills its FASYS row and
 * first calendar in one transaction, and then publishes it along with the catalogue row. Opening
 * and deletion go through the same company stores. enter, leave and forgetStaleLogin keep
 * PAYROLL_ACCESS_NO as a count of open logins, each as a single UPDATE statement.
 */
#include "app/catalogue.h"

#include "core/error.h"
#include "core/password_hash.h"
#include "core/text.h"
#include "periods/calendar.h"

namespace asset8::app {

namespace fs = std::filesystem;
using db::Value;

namespace {

// The master password of a new company.
constexpr std::string_view kFirstMasterPassword = "9468";

// The defaults of the first company parameter row.
void writeParameterDefaults(db::Record& fasys, int year) {
  // The year is kept as text in both YEAR and START_USE, so a first year of 2010 is written as
  // "2010".
  const std::string y = std::to_string(year);
  fasys.set("YEAR", y);
  fasys.set("START_USE", y);
  // Kept as a hash from the first moment, as every later master password is.
  fasys.set("MASTER", passwords::hashPassword(kFirstMasterPassword));
  fasys.set("DEFAULT_DEPR", "SLM");
  fasys.set("DEF_DEPR_PERIOD_OPT", "1");
  fasys.set("DEF_REV_PERIOD_OPT", "1");
  fasys.set("DEP_FACTOR", 60.0);
  fasys.set("RESIDUAL_BY", "1");
  fasys.set("RESIDUAL", Money::fromCents(100));
  fasys.set("DATE_FORMAT", "DD/MM/YYYY");
  fasys.set("STD_ISPRORATE_FULL", "P");
  fasys.set("STD_CURRENCY", "SGD");
  fasys.set("ALT_CURRENCY", "SGD");
  fasys.set("CA_METHOD", "L");
  fasys.set("CA_FACTOR", "L");
  fasys.set("CA_INITIAL_PERCENT", Money::fromCents(1000));
  fasys.set("CA_ALLW_FACTOR", Money::fromCents(1000));
}

// What every new company gets on top of the template, whichever store holds it: its
// name and the defaults in the first FASYS row, and the calendar of its first year.
void initialiseCompany(db::Store& company, const std::string& name, Date start, Date end) {
  db::Transaction tx(company);
  // The third part of the read lists YEAR and CO_REG, so the row taken is the first in that order,
  // not any FASYS row the template holds.
  auto fasys = company.first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  if (!fasys) throw StoreError("The template has no FASYS row");
  fasys->set("COMPANY", name);
  // The calendar is set up first because its return value, the first financial year, is the year
  // the defaults below are written under.
  const int firstYear = periods::setupFinancialPeriods(company, start, end);
  writeParameterDefaults(*fasys, firstYear);
  company.update(*fasys);
  // Only this commit makes the name, calendar and defaults final; a throw from any earlier step
  // never reaches it.
  tx.commit();
}

}  // namespace

Catalogue::Catalogue(Installation installation)
    : installation_(std::move(installation)), companies_(installation_.companyStores()) {
  // companies_ is built from installation_ in the initializer list, which works because
  // installation_ is declared before it; the catalogue store can only be opened once companies_
  // exists.
  store_ = companies_->openCatalogue();
  installation_.makeTempFolder();
}

Catalogue::~Catalogue() = default;

std::vector<Catalogue::Company> Catalogue::list() {
  std::vector<Company> out;
  store_->each(db::Read{"MCOMPANY", {}, {"COMPANY_CODE"}, {}}, [&](const db::Record& r) {
    // TOTAL_STAFF holds the asset count and PAYROLL_ACCESS_NO the open logins, which fill
    // Company's totalAssets and openLogins.
    out.push_back({r.str("COMPANY_CODE"), r.str("COMPANY_NAME"), r.integer("TOTAL_STAFF"),
                   r.integer("PAYROLL_ACCESS_NO")});
    return true;
  });
  return out;
}

std::optional<Catalogue::Company> Catalogue::find(const std::string& code) {
  // The code is upper-cased but not trimmed, so "bench" finds "BENCH" while " BENCH" does not.
  auto r = store_->seek("MCOMPANY", "PRIMARY", {Value(text::upper(code))});
  if (!r) return std::nullopt;
  return Company{r->str("COMPANY_CODE"), r->str("COMPANY_NAME"), r->integer("TOTAL_STAFF"),
                 r->integer("PAYROLL_ACCESS_NO")};
}

std::int64_t Catalogue::totalAssets() {
  const auto rs = store_->query("SELECT SUM(\"TOTAL_STAFF\") AS N FROM \"MCOMPANY.ADT\" M");
  // An empty result set gives 0.
  return rs.empty() ? 0 : rs.rows[0][0].toInt();
}

void Catalogue::updateCompany(const std::string& code, const std::string& name,
                              std::int64_t totalAssets) {
  // The code is upper-cased to match stored codes; if no row matches, nothing changes.
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"COMPANY_NAME\" = :NAME, \"TOTAL_STAFF\" = :N "
      "WHERE \"COMPANY_CODE\" = :CODE",
      {{"NAME", Value(name)}, {"N", Value(totalAssets)}, {"CODE", Value(text::upper(code))}});
}

std::string Catalogue::normalizeCode(const std::string& typed) {
  // Trimmed and then upper-cased: " bench1 " becomes "BENCH1". "../X" is refused for its dots and
  // slash, and "ABCDEFGHI" for having nine characters.
  std::string code = text::upper(text::trim(typed));
  if (code.empty()) throw BusinessError("Invalid Blank Code !");
  bool ok = code.size() <= 8;
  for (char c : code)
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  if (!ok)
    throw BusinessError("Invalid company code \"" + typed +
                        "\": use 1 to 8 letters, digits, _ or -.");
  return code;
}

bool Catalogue::companyExists(const std::string& code) {
  // Either source is enough, so a company store that has no catalogue row still blocks its code.
  return find(code).has_value() || companies_->exists(code);
}

std::string Catalogue::createCompany(const std::string& typedCode, const std::string& name,
                                     const FinancialYearChoice& year) {
  const std::string code = normalizeCode(typedCode);
  if (companyExists(code)) throw BusinessError("Company already exist");
  const fs::path archivePath = installation_.templateArchive();
  if (!fs::exists(archivePath)) throw BusinessError("Database File Asset-Data not exist");

  // The financial year is checked before anything is written.
  Date start, end;
  if (year.start) {
    start = *year.start;
    // When only the start is given, the end is derived from it; either way the pair is validated
    // before staging.
    end = year.end ? *year.end : periods::endOfFinancialYear(start);
    periods::validateFinancialYear(start, end);
  } else {
    // With no start the year comes from today's date, and any end that was given is ignored.
    const periods::FinancialYear fy = periods::defaultFinancialYear(Date::today());
    start = fy.start;
    end = fy.end;
  }

  // The company is made out of sight and put in place only when complete, so a failure
  // at any step leaves nothing behind.
  const auto staged = companies_->stage(code, archivePath);
  // An empty staging result is reported as the same duplicate-code error as the check above.
  if (!staged) throw BusinessError("Company already exist");
  initialiseCompany(staged->store(), name, start, end);
  // publish is given the catalogue store, a callback that inserts the MCOMPANY row, and a callback
  // that removes it. A key violation on that insert is reported as a duplicate company.
  staged->publish(
      *store_,
      [&] {
        db::Record row = store_->newRecord("MCOMPANY");
        row.set("COMPANY_CODE", code);
        row.set("COMPANY_NAME", name);
        row.set("TOTAL_STAFF", 0);
        row.set("PAYROLL_ACCESS_NO", 0);
        try {
          store_->insert(row);
        } catch (const KeyViolation&) {
          throw BusinessError("Company already exist");
        }
      },
      [&] { store_->removeWhere("MCOMPANY", {db::eq("COMPANY_CODE", code)}); });
  return "Create Company completed ! ";
}

void Catalogue::deleteCompany(const std::string& typedCode, Prompter& prompter,
                              const std::function<bool(db::Store&)>& masterPassword) {
  // Refused before the code is even read.
  if (installation_.onNetworkShare())
    throw BusinessError("Companies on a network share cannot be deleted here.");
  const std::string code = text::upper(text::trim(typedCode));
  if (code.empty()) throw BusinessError("Invalid Blank Code !");
  auto removeRow = [&] { store_->removeWhere("MCOMPANY", {db::eq("COMPANY_CODE", code)}); };
  // When no company store exists, only the catalogue row is removed, with no password check or
  // confirmation.
  if (!companies_->exists(code)) {
    removeRow();
    return;
  }
  // Nobody may be inside the company while it goes.
  db::OpenCompany company = companies_->openToDrop(code);
  // The master password is checked against the company itself, opened for dropping.
  if (!masterPassword(*company.store))
    throw BusinessError("Sorry You don't have the right to delete !");
  // Declining either warning returns with the company and its row untouched.
  if (!prompter.confirm("Warning !,Please backup Database before proceed, are you really SURE ? ",
                        MessageKind::Warning) ||
      !prompter.confirm("Warning !,are you Sure to proceed ? ", MessageKind::Warning))
    return;
  const bool gone = companies_->drop(code, std::move(company), [&](const std::string& failure) {
    prompter.message(failure, MessageKind::Error);
  });
  // The catalogue row goes only when the drop reports success; failures have already been shown
  // through the prompter.
  if (gone) removeRow();
}

CompanyConnection Catalogue::openCompany(const std::string& typedCode, bool forOpening,
                                         bool readOnly) {
  CompanyConnection c;
  // The code names a folder (or a schema): one that could reach outside the
  // installation, such as "../../OUTSIDE", is refused before anything is opened.
  c.code = normalizeCode(typedCode);
  // Passes on the company's store and its in-use lock; the connection owns both.
  db::OpenCompany opened = companies_->open(c.code, forOpening, readOnly);
  c.store = std::move(opened.store);
  c.inUse = std::move(opened.inUse);
  return c;
}

db::OpenCompany Catalogue::openExclusive(const std::string& code) {
  return companies_->openExclusive(code);
}

std::unique_ptr<db::CompanyReplacement> Catalogue::stageReplacement(const std::string& code) {
  return companies_->stageReplacement(code);
}

void Catalogue::enter(const std::string& code) {
  // COALESCE counts a NULL count as 0, so the first login gives 1. Doing the increment in SQL
  // avoids a separate read and write.
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"PAYROLL_ACCESS_NO\" = COALESCE(\"PAYROLL_ACCESS_NO\", 0) + 1 "
      "WHERE \"COMPANY_CODE\" = :CODE",
      {{"CODE", Value(text::upper(code))}});
}

void Catalogue::leave(const std::string& code, db::Store& company, const std::string& userId,
                      const std::string& companyName) {
  // Clears this user's LOCK in the company's PASS table.
  company.execute("UPDATE \"PASS.ADT\" SET \"LOCK\" = '' WHERE \"ID\" = :ID",
                  {{"ID", Value(userId)}});
  // The company's current asset count is stored in TOTAL_STAFF, replacing whatever figure the
  // catalogue held before.
  const std::int64_t assets = company.count("ASSET", {});
  // Never below zero: a reset of stale logins may have come in between.
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"TOTAL_STAFF\" = :N, \"COMPANY_NAME\" = :NAME, "
      "\"PAYROLL_ACCESS_NO\" = CASE WHEN COALESCE(\"PAYROLL_ACCESS_NO\", 0) > 0 "
      "THEN \"PAYROLL_ACCESS_NO\" - 1 ELSE 0 END WHERE \"COMPANY_CODE\" = :CODE",
      {{"N", Value(assets)}, {"NAME", Value(companyName)}, {"CODE", Value(text::upper(code))}});
}

void Catalogue::forgetStaleLogin(const std::string& code) {
  // The same decrement as leave: 3 becomes 2, while 0 or NULL becomes 0.
  store_->execute(
      "UPDATE \"MCOMPANY.ADT\" SET \"PAYROLL_ACCESS_NO\" = CASE WHEN "
      "COALESCE(\"PAYROLL_ACCESS_NO\", 0) > 0 THEN \"PAYROLL_ACCESS_NO\" - 1 ELSE 0 END "
      "WHERE \"COMPANY_CODE\" = :CODE",
      {{"CODE", Value(text::upper(code))}});
}

}  // namespace asset8::app
