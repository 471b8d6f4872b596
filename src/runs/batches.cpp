#include "runs/batches.h"

#include <exception>

namespace asset8::runs {

void Batches::open() {
  if (tx_) return;
  tx_ = std::make_unique<db::Transaction>(store_);
  started_ = std::chrono::steady_clock::now();
}

std::optional<LostBatch> Batches::done(const reg::AssetKey& key, bool written) {
  if (written) keys_.push_back(key);
  if (++assets_ >= kMaxAssets || std::chrono::steady_clock::now() - started_ >= kMaxTime)
    return commit();
  return std::nullopt;
}

std::optional<LostBatch> Batches::commit() {
  if (!tx_) return std::nullopt;
  std::optional<LostBatch> lost;
  try {
    tx_->commit();
  } catch (const std::exception& e) {
    lost = LostBatch{e.what(), keys_};
  }
  tx_.reset();
  ++ended_;
  keys_.clear();
  assets_ = 0;
  return lost;
}

}  // namespace asset8::runs
