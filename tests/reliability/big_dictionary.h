#pragma once
// Large dictionaries that differ in every line, so that a file holding a mix
// of two of them can never pass for either.

#include <cstddef>

#include "core/textlines.h"

namespace qem::testing {

LineList BigDictionary(int variant, std::size_t lineCount);

}  // namespace qem::testing
