/*
 * Groups whole-asset saves into one transaction: open() before each asset, done() after it, and
 * commit() at the end. A late write refusal leaves the next single batch waiting for each asset's
 * answer.
 */
#include "runs/batches.h"

#include <exception>

#include "core/error.h"

namespace asset8::runs {

bool Batches::open() {
  if (tx_) return false;
  tx_ = std::make_unique<db::Transaction>(store_);
  // Scopes overlap unless the last lost batch was refused late; that batch runs unoverlapped once,
  // then answered_ clears.
  if (!answered_) store_.overlapNestedScopes();
  answered_ = false;
  started_ = std::chrono::steady_clock::now();
  return true;
}

std::optional<LostBatch> Batches::done(const reg::AssetKey& key, bool written) {
  if (written) keys_.push_back(key);
  // For example, the 500th asset, or any asset 250 ms after open(), commits.
  if (++assets_ >= kMaxAssets || std::chrono::steady_clock::now() - started_ >= kMaxTime)
    return commit();
  return std::nullopt;
}

std::optional<LostBatch> Batches::commit() {
  if (!tx_) return std::nullopt;
  std::optional<LostBatch> lost;
  try {
    tx_->commit();
  } catch (const LateWriteFailure& e) {
    lost = LostBatch{e.what(), keys_, true};
    answered_ = true;
  } catch (const std::exception& e) {
    lost = LostBatch{e.what(), keys_};
  }
  // Reset even after a failed commit, so ended_ also counts lost batches.
  tx_.reset();
  ++ended_;
  keys_.clear();
  assets_ = 0;
  return lost;
}

}  // namespace asset8::runs
