#pragma once

// The capital allowance screen ("Capital Allowance"): an asset's allowance settings and
// the accumulated allowance brought into the working year, with the year's initial and
// annual allowance worked out for show.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "register/asset_register.h"

namespace asset8::reg {

class CapitalAllowanceScreen {
 public:
  explicit CapitalAllowanceScreen(AssetRegister& reg) : reg_(reg) {}

  struct View {
    explicit View(db::Record a) : asset(std::move(a)) {}

    db::Record asset;
    // The asset's CAP_ALLW row of the working year, when it has one.
    std::optional<db::Record> row;
    int year = 1;
    Money initial;
    Money annual;
    bool exhausted = false;
    bool accumulatedShown = false;
    bool initialShown = false;
    bool writtenDownValueShown = false;
    bool annualShown = false;
    // The box beside the year: the year of claim, or for a rate the share claimed so far
    // in percent ("0.00").
    std::string yearBox;
  };

  View show(const AssetKey& key) const;
  // The figures and boxes of an asset whose allowance fields are being keyed, before it
  // is saved: the stored row of the year with the keyed settings.
  View preview(const db::Record& asset) const;

  // Edit then Save: the asset's allowance fields keyed through the register's rules and
  // posted, then the year's row brought up to date (made when missing).
  View save(const AssetKey& key,
            const std::vector<std::pair<std::string, db::Value>>& assetChanges = {});

  // "Recalculate Amount during scroll ?": moving to another asset runs Edit and Save for
  // it unless it is disposed.
  bool recalculateOnScroll = false;
  View moveTo(const AssetKey& key);

 private:
  View viewOf(db::Record asset, std::optional<db::Record> row) const;
  AssetRegister& reg_;
};

}  // namespace asset8::reg
