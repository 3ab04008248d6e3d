#pragma once
// The qem::Error an action throws, for tests that look at its message or its
// system reason.

#include <optional>

#include "platform/errors.h"

namespace qem {

// The error `action` throws; none when it returns.
template <typename Action>
std::optional<Error> ErrorOf(Action action) {
  try {
    action();
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace qem
