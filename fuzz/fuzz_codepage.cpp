// The code page layer: character structure, upper-casing that keeps lengths
// and characters in place, the comparison without case, and the display
// conversion that must give back every byte string.
// Input: [code page][bytes...]

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

using namespace qem;

std::vector<bool> CharacterStarts(const CodePage& codePage, std::string_view text) {
  std::vector<bool> starts(text.size(), false);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = codePage.charLength(text, pos);
    fuzz::Check(length >= 1 && pos + length <= text.size(), "character length out of range");
    starts[pos] = true;
    pos += length;
  }
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const CodePage& codePage = fuzz::PickCodePage(data[0]);
  const std::string_view bytes = fuzz::AsText(data + 1, size - 1);

  const std::vector<bool> starts = CharacterStarts(codePage, bytes);
  for (std::size_t pos = 0; pos < bytes.size() && pos < 512; ++pos) {
    fuzz::Check(codePage.isTrailByteAt(bytes, pos) == !starts[pos], "trail byte test differs");
  }

  const std::string upper = codePage.upper(bytes);
  fuzz::Check(upper.size() == bytes.size(), "upper-casing changed the length");
  // Positions in the upper-cased copy must stand for the same characters.
  fuzz::Check(CharacterStarts(codePage, upper) == starts, "upper-casing moved characters");
  std::string inPlace(bytes);
  codePage.upperInPlace(inPlace.data(), inPlace.size());
  fuzz::Check(inPlace == upper, "upper and upperInPlace differ");
  if (const auto* table = codePage.upperTable()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      fuzz::Check(
          static_cast<unsigned char>(upper[i]) == (*table)[static_cast<unsigned char>(bytes[i])],
          "upper-casing differs from its table");
    }
  }

  fuzz::Check(codePage.fromUtf8(codePage.toUtf8(bytes)) == bytes,
              "display conversion does not give back the bytes");
  // Text typed in the panes arrives as UTF-8 of any kind: it must convert.
  const std::string fromTyped = codePage.fromUtf8(bytes);
  fuzz::Check(codePage.fromUtf8(codePage.toUtf8(fromTyped)) == fromTyped,
              "converted typed text does not survive display");

  const std::string_view first = bytes.substr(0, bytes.size() / 2);
  const std::string_view second = bytes.substr(bytes.size() / 2);
  fuzz::Check(codePage.equalIgnoreCase(first, first), "a string differs from itself");
  fuzz::Check(codePage.equalIgnoreCase(first, second) == codePage.equalIgnoreCase(second, first),
              "comparison without case is not symmetric");
  return 0;
}
