#pragma once

#include <stdexcept>
#include <string>

namespace asset8 {

// A business rule refused the operation. what() is the exact text the user sees.
class BusinessError : public std::runtime_error {
 public:
  explicit BusinessError(const std::string& message) : std::runtime_error(message) {}
};

// An amount computed by the system would not fit in the money type: a sum or product of
// amounts far outside anything a register holds.
class AmountOverflow : public BusinessError {
 public:
  AmountOverflow() : BusinessError("The amount is too large to compute.") {}
};

// The store failed. what() carries the engine's own message.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

// A post broke a unique index tag.
class KeyViolation : public StoreError {
 public:
  KeyViolation() : StoreError("Key violation.") {}
};

}  // namespace asset8
