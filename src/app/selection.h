#pragma once

#include <string>
#include <string_view>

#include "core/date.h"

// The current asset selection of the control centre: the condition strings that every
// screen and report appends to its asset query.
//
// Each condition string ends in a one-character marker: "?" when the condition needs
// MAINTAIN joined to ASSET, "!" otherwise; the period exclusions end in a blank. Whoever
// appends a string to SQL drops that last character first (withoutMarker).
namespace asset8::app {

inline constexpr char kMaintainMarker = '?';
inline constexpr char kPlainMarker = '!';
inline constexpr std::string_view kAllQueries = "ALL";
inline constexpr std::string_view kDefaultOrder = " ORDER by ASSET.ASSET_NO";

// The exclusion toggles of the control centre.
enum class Exclusion {
  DisposedUpToPeriod,    // TransparentButton1 "Exclude Asset disposed before/ on current period"
  RetiredUpToPeriod,     // TransparentButton2 "Exclude Asset retired before/ on current period"
  PurchasedAfterPeriod,  // TransparentButton3 "Exclude asset purchased later than current period"
};

// A condition string without its last character.
std::string withoutMarker(std::string_view condition);
// True when the condition string ends in the MAINTAIN marker.
bool needsMaintain(std::string_view condition);

// The period exclusions: assets disposed before the working year always, then those
// the toggles leave out. `periodEnd` is the last day of the working period.
std::string exclusionFragment(std::string_view workingPeriod, Date periodEnd, bool excludeDisposed,
                              bool excludeRetired, bool excludeLaterPurchases);

struct Selection {
  bool excludeDisposed = false;
  bool excludeRetired = false;
  bool excludeLaterPurchases = false;

  // "ALL" or the CODE of the saved query in force, and its description.
  std::string queryCode{kAllQueries};
  std::string queryName;
  // The query's clause without marker, and "AND " + clause + marker (empty for "ALL").
  std::string queryClause;
  std::string queryClausePart;
  // The user's preset condition: " AND " + clause + marker, or empty.
  std::string presetCondition;
  // The period exclusions followed by the query clause part.
  std::string fragment;

  bool excluded(Exclusion which) const;
  void setExcluded(Exclusion which, bool down);

  // Rebuilds the fragment from the toggles and the query clause part.
  void rebuild(std::string_view workingPeriod, Date periodEnd);

  // The SELECT that the fragment is appended to; it joins MAINTAIN when the fragment
  // or the preset condition asks for it.
  std::string baseQuery() const;
  // Base query + fragment + preset condition (markers dropped) + the order.
  std::string sql(std::string_view orderBy = kDefaultOrder) const;
  // The asset selection condition of the reports: fragment then preset condition.
  std::string condition() const;
  // The query filter: query clause part then preset condition (no period exclusions).
  std::string queryFilter() const;
};

}  // namespace asset8::app
