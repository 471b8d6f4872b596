#pragma once

// The register's pick lists read a page at a time: the session's asset selection in
// the order of the list, from the entry after the last one shown, narrowed to what the
// user has typed so far. A register of a hundred thousand assets is never read whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "register/asset_register.h"

namespace asset8::reg {

enum class PickOrder {
  Number,  // "Asset Code": by ASSET_NO, DISPOSE_DATE, DISPOSE_PERIOD
  Name,    // "Description": by ASSET_NAME, then the key
};

class AssetPickList {
 public:
  explicit AssetPickList(const app::Session& session) : session_(session) {}

  // The entries after `after` (from the first when nullopt), at most `limit` of them. The
  // search narrows the list: the numbers that begin with it in number order, the names
  // that hold it in name order; case is ignored. A query that fails throws a StoreError
  // whose text is the store's message followed by the query.
  std::vector<ListedAsset> page(PickOrder order, std::string_view search,
                                const std::optional<ListedAsset>& after, int limit) const;
  // How many entries the search leaves.
  std::int64_t count(PickOrder order, std::string_view search) const;

 private:
  const app::Session& session_;
};

}  // namespace asset8::reg
