#pragma once

#include <stdexcept>
#include <string>

namespace asset8 {

// A business rule refused the operation. what() is the exact text the user sees.
class BusinessError : public std::runtime_error {
 public:
  explicit BusinessError(const std::string& message) : std::runtime_error(message) {}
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
