#pragma once

// "Transfer Record": asset records, with the rows that hang from them, copied from the open
// company into another company of the catalogue, amounts optionally converted by the
// exchange rate of a currency for the working period. Each asset is copied in one
// transaction of the destination; an asset that fails is listed and the run goes on.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "app/session.h"
#include "core/prompter.h"
#include "db/record.h"

namespace asset8::utilities {

inline constexpr std::string_view kTransferCaption = "Transfer Record Utility";
inline constexpr std::string_view kTransferLogIn = "Transfer Record log In";
inline constexpr std::string_view kSelectDestination = "Please select a Destination Company.";
inline constexpr std::string_view kNoTransferRate =
    "Unable to find the exchange rate for current period.";
inline constexpr std::string_view kDestinationIsOpenCompany =
    "The destination company is the company that is open.";

enum class TransferOption {
  All = 0,               // "Transfer all records"
  NewInPeriod = 1,       // "Only transfer new assets added in current period"
  DisposedInPeriod = 2,  // "Only transfer Disposed Assets in current period"
};

struct TransferRequest {
  std::string destination;
  // A currency code of the CUR code table; empty copies amounts at rate 1.
  std::string currency;
  TransferOption option = TransferOption::NewInPeriod;
  // "Only transfer Asset Details and cost without the Depreciation method used" (with
  // NewInPeriod only).
  bool detailsOnly = false;
  // When given, only these asset numbers are looked at: the asset selection of a saved
  // query. Without it the option alone chooses.
  std::optional<std::set<std::string>> onlyAssets;
};

struct TransferResult {
  Money rate;
  std::int64_t transferred = 0;
  // "ASSET_NO: why" for every asset row that could not be copied.
  std::vector<std::string> failures;
};

// Copies every field of `from` that `to` has by name, as it is; AutoInc fields stay the
// destination's own.
void copyFieldsByName(const db::Record& from, db::Record& to);

// The rate of the currency for the session's working period: the EX_RATE amount, 1 for no
// currency. Throws BusinessError(kNoTransferRate) when there is none.
Money transferRate(app::Session& session, std::string_view currency);

// "Process". Throws BusinessError for a request that cannot start (no destination, no
// rate, the open company as destination) before anything is written.
TransferResult transferRecords(app::Session& session, app::Catalogue& catalogue,
                               const TransferRequest& request, Progress& progress);

}  // namespace asset8::utilities
