/*
 * Builds the SQL text of the current asset selection: a fixed column list over ASSET, joined to
 * MAINTAIN only when a condition string ends in the MAINTAIN marker, followed by the period
 * exclusions, the saved query's clause part and the preset condition. Selection holds the toggles
 * and the condition strings, and rebuild() turns them into the stored fragment. sql(), condition()
 * and baseQuery() read that stored fragment and do not recompute it, so rebuild() has to run after
 * any toggle or query-clause change.
 */
#include "app/selection.h"

namespace asset8::app {

namespace {

// The plain column list names DISPOSE_DATE without a table, which only works while MAINTAIN is not
// joined.
constexpr std::string_view kColumns =
    "SELECT ASSET_NO, ASSET_NAME, DISPOSE_DATE, DISPOSE_PERIOD, RETIRE_DATE, START_REV_DEP, "
    "START_DEPR, ASSET_FLAG, PURCHASE_DATE,CA_MAX_AMT,CA_LIFERATE,CA_METHOD,CA_STARTALLW,"
    " CA_FACTOR,CA_INITIAL_PERCENT,TOTAL_COST,STD_METHOD,PURCHASE_COST,QUANTITY,COST_CTR,"
    "CATEGORY,LOCATION";
// MAINTAIN has a DISPOSE_DATE of its own, so the joined form names the asset's.
constexpr std::string_view kJoinedColumns =
    "SELECT ASSET_NO, ASSET_NAME, ASSET.DISPOSE_DATE, DISPOSE_PERIOD, RETIRE_DATE, "
    "START_REV_DEP, START_DEPR, ASSET_FLAG, PURCHASE_DATE,CA_MAX_AMT,CA_LIFERATE,CA_METHOD,"
    "CA_STARTALLW, CA_FACTOR,CA_INITIAL_PERCENT,TOTAL_COST,STD_METHOD,PURCHASE_COST,QUANTITY,"
    "COST_CTR,CATEGORY,LOCATION";
// Both FROM forms end inside their WHERE clause, so every fragment can start with AND whichever
// form is chosen.
constexpr std::string_view kJoinedFrom =
    " FROM \"ASSET.ADT\" ASSET, \"MAINTAIN.ADT\" MAINTAIN where (ASSET.ASSET_NO = "
    "MAINTAIN.ASSET_CODE) ";
// Only the plain form drops rows whose asset number is null or empty; the joined form relies on
// the join with MAINTAIN.ASSET_CODE alone.
constexpr std::string_view kPlainFrom =
    " FROM \"ASSET.ADT\" ASSET WHERE (NOT(ASSET.\"ASSET_NO\" IS NULL)) AND "
    "(ASSET.\"ASSET_NO\"<>'')";

// A period kept in a text field is "not set" when it is null or, as this store keeps
// an empty text field, the empty string; both mean a live (or unretired) asset.
std::string periodUnset(std::string_view field) {
  // The field is quoted and qualified with ASSET, so it stays unambiguous when MAINTAIN is joined.
  const std::string col = "ASSET.\"" + std::string(field) + "\"";
  return "(" + col + " IS NULL) OR (" + col + " = '')";
}

}  // namespace

std::string withoutMarker(std::string_view condition) {
  // Any last character is dropped, whatever it is. For example, " AND X='1'?" becomes " AND
  // X='1'".
  if (condition.empty()) return {};
  return std::string(condition.substr(0, condition.size() - 1));
}

bool needsMaintain(std::string_view condition) {
  return !condition.empty() && condition.back() == kMaintainMarker;
}

std::string exclusionFragment(std::string_view workingPeriod, Date periodEnd, bool excludeDisposed,
                              bool excludeRetired, bool excludeLaterPurchases) {
  const std::string period(workingPeriod);
  // The year is the first four characters, so period "202406" gives the lower bound "202401". The
  // comparisons are on text, so they hold only for fixed-width year-first periods.
  const std::string year = period.substr(0, 4);
  // Assets disposed before the working year never belong to the selection.
  std::string f = " AND ( " + periodUnset("DISPOSE_PERIOD") + " OR (ASSET.\"DISPOSE_PERIOD\" >= '" +
                  year + "01')) ";
  // This keeps only the assets disposed after the period: with "202406", DISPOSE_PERIOD "202407"
  // stays and "202406" goes.
  if (excludeDisposed)
    f += " AND ( " + periodUnset("DISPOSE_PERIOD") + " OR (ASSET.\"DISPOSE_PERIOD\" > '" + period +
         "')) ";
  if (excludeRetired)
    f +=
        " AND ( " + periodUnset("RETIRE_DATE") + " OR (ASSET.\"RETIRE_DATE\" > '" + period + "')) ";
  // The purchase date is compared with the ISO text of the period's last day.
  if (excludeLaterPurchases) f += " AND ( ASSET.\"PURCHASE_DATE\" <= '" + periodEnd.toIso() + "') ";
  return f;
}

// The false after the switch covers a value outside the three enumerators.
bool Selection::excluded(Exclusion which) const {
  switch (which) {
    case Exclusion::DisposedUpToPeriod:
      return excludeDisposed;
    case Exclusion::RetiredUpToPeriod:
      return excludeRetired;
    case Exclusion::PurchasedAfterPeriod:
      return excludeLaterPurchases;
  }
  return false;
}

void Selection::setExcluded(Exclusion which, bool down) {
  switch (which) {
    case Exclusion::DisposedUpToPeriod:
      excludeDisposed = down;
      break;
    case Exclusion::RetiredUpToPeriod:
      excludeRetired = down;
      break;
    case Exclusion::PurchasedAfterPeriod:
      excludeLaterPurchases = down;
      break;
  }
}

void Selection::rebuild(std::string_view workingPeriod, Date periodEnd) {
  fragment = exclusionFragment(workingPeriod, periodEnd, excludeDisposed, excludeRetired,
                               excludeLaterPurchases);
  // Once the query part is appended, the fragment's last character is the query's marker and no
  // longer the blank of the exclusions, so needsMaintain(fragment) sees whether the query needs
  // MAINTAIN.
  if (queryCode != kAllQueries) fragment += queryClausePart;
}

std::string Selection::baseQuery() const {
  // The join is chosen if either string asks for it; the period exclusions alone never do, since
  // they end in a blank.
  const bool join = needsMaintain(fragment) || needsMaintain(presetCondition);
  return join ? std::string(kJoinedColumns) + std::string(kJoinedFrom)
              : std::string(kColumns) + std::string(kPlainFrom);
}

std::string Selection::sql(std::string_view orderBy) const {
  // orderBy is appended as it stands and should start with a blank, as kDefaultOrder does.
  return baseQuery() + condition() + std::string(orderBy);
}

std::string Selection::condition() const {
  // With no query part, withoutMarker drops only the fragment's trailing blank; with one, it drops
  // the query's marker.
  return withoutMarker(fragment) + withoutMarker(presetCondition);
}

std::string Selection::queryFilter() const {
  return withoutMarker(queryClausePart) + withoutMarker(presetCondition);
}

}  // namespace asset8::app
