#pragma once
// What a conversion ended with: the text it produced and whether it stopped at
// the capacity. The engine tests compare these between engines.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/errors.h"

namespace qem {

struct Outcome {
  bool stopped = false;
  std::string text;
  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.stopped ? "[stopped] " : "") << testing::PrintToString(outcome.text);
}

// Runs `convert(text)`; a failure must be the capacity stop.
template <class Convert>
Outcome Capture(Convert&& convert) {
  Outcome outcome;
  try {
    convert(outcome.text);
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), kTextExceedsMemoCapacity);
    outcome.stopped = true;
  }
  return outcome;
}

}  // namespace qem
