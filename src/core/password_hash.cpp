/*
 * Hashes and checks passwords as libsodium argon2id strings. The cost is kept in two process-wide
 * atomics, and both new hashes and rehash checks read it. Stored values without the argon2id
 * prefix count as plain passwords and are compared byte by byte. Each libsodium call is preceded
 * by initSodium.
 */
#include "core/password_hash.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace asset8::passwords {

namespace {

constexpr std::string_view kHashPrefix = "$argon2id$";

// If sodium_init fails, the throw leaves the once_flag unset, so the next call tries again.
void initSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("The password library cannot start.");
  });
}

std::atomic<unsigned long long> gOps{crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE};
std::atomic<std::size_t> gMem{crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};

}  // namespace

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

HashCost interactiveCost() {
  return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

HashCost hashCost() {
  return {gOps.load(), gMem.load()};
}

void setHashCost(HashCost cost) {
  // Costs below libsodium's minimum are raised to it, so setHashCost({0, 0}) gives the cheapest
  // cost the library accepts.
  gOps = std::max<unsigned long long>(cost.opsLimit, crypto_pwhash_argon2id_OPSLIMIT_MIN);
  gMem = std::max<std::size_t>(cost.memLimit, crypto_pwhash_argon2id_MEMLIMIT_MIN);
}

std::string hashPassword(std::string_view password) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), gOps.load(), gMem.load(),
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("Not enough memory to protect the password.");
  return std::string(out);
}

bool isPasswordHash(std::string_view stored) {
  // A longer value cannot be a hash string, since every hash fits crypto_pwhash_STRBYTES together
  // with its terminator.
  return stored.starts_with(kHashPrefix) && stored.size() < crypto_pwhash_STRBYTES;
}

bool verifyPassword(std::string_view stored, std::string_view typed) {
  if (!isPasswordHash(stored)) return sameText(stored, typed);
  initSodium();
  // libsodium reads a NUL-terminated string, and a string_view need not be one.
  const std::string hash(stored);
  return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
}

bool needsRehash(std::string_view stored) {
  if (!isPasswordHash(stored)) return true;
  initSodium();
  const std::string hash(stored);
  return crypto_pwhash_str_needs_rehash(hash.c_str(), gOps.load(), gMem.load()) != 0;
}

}  // namespace asset8::passwords
