#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Password hashing. The users' passwords (PASS.PASSWORD) and the company's master password
// (FASYS.MASTER) are kept as salted argon2id hash strings, never as the password itself.
// A value that is not a hash string is a password stored by an older version of the
// system: it is still accepted, and replaced by its hash at the next successful login.
// The company's creation needs the hash as much as the login does, hence its place here.
namespace asset8::passwords {

// The cost of a new hash. The interactive limits of libsodium are the least a stored
// password gets; setHashCost exists so that test programs can hash cheaply.
struct HashCost {
  unsigned long long opsLimit = 0;
  std::size_t memLimit = 0;
};
HashCost interactiveCost();
HashCost hashCost();
void setHashCost(HashCost cost);

// The hash string of a password (argon2id, with a fresh random salt).
std::string hashPassword(std::string_view password);
// Whether a stored value is a hash string rather than an old plain password.
bool isPasswordHash(std::string_view stored);
// Whether a typed password matches the stored value (hash or old plain value).
bool verifyPassword(std::string_view stored, std::string_view typed);
// Whether a stored value should be replaced by a fresh hash after it was verified: a
// plain value, or a hash made with another cost than the current one.
bool needsRehash(std::string_view stored);
// Compares two texts in time that depends on their length only.
bool sameText(std::string_view a, std::string_view b);

}  // namespace asset8::passwords
