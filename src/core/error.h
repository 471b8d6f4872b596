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

// The server broke off a transaction to settle a conflict with another workstation's
// work (each waiting for the other, or a write that could not be kept in order with
// theirs). Nothing of the transaction was kept, and the same work tried again normally
// goes through. what() is the text a user sees, not the server's.
class StoreConflict : public StoreError {
 public:
  StoreConflict()
      : StoreError(
            "Another workstation was changing the same records at the same time; nothing was "
            "changed. Please try again.") {}
};

// A write of a scope that ended without waiting for the server (Store::overlapNestedScopes)
// was refused after the caller had gone on. The transaction is spoilt: it can only be
// rolled back, and its work done again with every scope answered as it ends. what() is
// the refusal.
class LateWriteFailure : public StoreError {
 public:
  explicit LateWriteFailure(const std::string& message) : StoreError(message) {}
};

// A request that cannot be read: a value not of its field's form, a field or option the
// operation does not take, a step asked of an operation in the wrong state. The front
// end's usage error; what() names what was given and what was expected. It is an
// std::invalid_argument so that code reading values with the standard library's own
// routines refuses the same way.
class UsageError : public std::invalid_argument {
 public:
  explicit UsageError(const std::string& message) : std::invalid_argument(message) {}
};

// A post broke a unique index tag.
class KeyViolation : public StoreError {
 public:
  KeyViolation() : StoreError("Key violation.") {}
};

}  // namespace asset8
