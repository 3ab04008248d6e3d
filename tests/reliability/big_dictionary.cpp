#include "tests/reliability/big_dictionary.h"

#include <string>

namespace qem::testing {

LineList BigDictionary(int variant, std::size_t lineCount) {
  LineList lines;
  lines.reserve(lineCount);
  const std::string tag = "v" + std::to_string(variant);
  // Lengths vary with the variant so that sizes differ too.
  const std::string padding(static_cast<std::size_t>(variant % 7) * 3, '.');
  for (std::size_t i = 0; i < lineCount; ++i) {
    lines.push_back("key" + std::to_string(i) + tag + " - replacement " + std::to_string(i) +
                    " of " + tag + padding);
  }
  return lines;
}

}  // namespace qem::testing
