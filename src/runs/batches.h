#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/store.h"
#include "register/asset_register.h"

namespace asset8::runs {

// The assets a failed commit took with it: they were not saved after all.
struct LostBatch {
  std::string error;
  std::vector<reg::AssetKey> assets;
  // The server refused a write of one of them after the run had gone on to later assets:
  // nothing of the batch was kept, and the run does its assets again.
  bool again = false;
};

// Runs over many assets commit them in batches: one commit per asset would spend most of
// the run writing the same index pages again and again. A batch is bounded in assets and
// in time so that other workstations never wait long for the database, and each asset
// inside it is a scope of its own (the register's save is one transaction), so a batch
// holds only whole assets: a run stopped or killed half-way leaves every asset
// either done or as it was.
//
// The assets' scopes inside a batch overlap (Store::overlapNestedScopes). On the server an
// asset's writes travel while the next asset is worked out: the run does not wait for
// each asset's answer. On a company folder an asset's scope takes no savepoint, whose
// copies of the pages the batch already touched would cost a tenth of the run. Should the
// server refuse an asset, or an asset fail after it wrote on a folder, the batch is lost
// whole and done again, each asset then a scope of its own that waits for its answer, so
// that the failure is told to the asset it belongs to and the others are kept.
class Batches {
 public:
  static constexpr int kMaxAssets = 500;
  static constexpr std::chrono::milliseconds kMaxTime{250};

  explicit Batches(db::Store& store) : store_(store) {}

  // Begins a batch unless one is open; call before each asset. True when it began one.
  bool open();
  // Counts a whole asset into the batch, committing it when it is full or old. An asset
  // that wrote nothing cannot be lost with the batch, but still counts towards its size:
  // the rows it read stay held until the batch ends.
  std::optional<LostBatch> done(const reg::AssetKey& key, bool written = true);
  // Commits what the batch holds.
  std::optional<LostBatch> commit();
  // How many batches have ended: what was read under a batch is good while this stays.
  std::uint64_t ended() const { return ended_; }
  // How many more assets the open batch takes before it is full (it may end sooner, by time).
  size_t room() const { return static_cast<size_t>(kMaxAssets - assets_); }

 private:
  db::Store& store_;
  std::unique_ptr<db::Transaction> tx_;
  std::vector<reg::AssetKey> keys_;
  int assets_ = 0;
  std::uint64_t ended_ = 0;
  bool answered_ = false;  // the next batch waits for each asset's answer
  std::chrono::steady_clock::time_point started_;
};

}  // namespace asset8::runs
