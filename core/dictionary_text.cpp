#include "core/dictionary_text.h"

#include <algorithm>
#include <cstddef>

#include "core/textlines.h"

namespace qem {
namespace {

constexpr std::string_view kSaveInCodePage = " text; save it in the code page";

// How much of the file the NUL pattern is judged on.
constexpr std::size_t kSample = 4096;

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.starts_with(mark); }

// UTF-16 without a byte-order mark: text in a Latin script has a NUL in
// most characters, always in the same byte of the pair (the second in
// little-endian order, the first in big-endian), and almost never in the
// other byte.
bool LooksLikeUtf16(std::string_view bytes) {
  const std::size_t pairs = std::min(bytes.size(), kSample) / 2;
  std::size_t nulIn[2] = {0, 0};
  for (std::size_t i = 0; i < pairs * 2; ++i) {
    if (bytes[i] == '\0') ++nulIn[i % 2];
  }
  const std::size_t more = std::max(nulIn[0], nulIn[1]);
  const std::size_t fewer = std::min(nulIn[0], nulIn[1]);
  return more >= 2 && more * 4 >= pairs && fewer * 16 <= more;
}

// The line the reading rule is in when it meets the NUL at `nul`, from 1.
std::size_t LineOf(std::string_view bytes, std::size_t nul) {
  const std::string_view before = bytes.substr(0, nul);
  const std::size_t lines = SplitIntoLines(before).size();
  const bool freshLine = before.empty() || before.back() == '\n' || before.back() == '\r';
  return freshLine ? lines + 1 : lines;
}

}  // namespace

std::string WhyLinesCannotHold(std::string_view bytes) {
  // Byte-order marks first: FF FE 00 00 is UTF-32, FF FE alone UTF-16.
  if (StartsWith(bytes, std::string_view("\xFF\xFE\0\0", 4)) ||
      StartsWith(bytes, std::string_view("\0\0\xFE\xFF", 4))) {
    return "is UTF-32" + std::string(kSaveInCodePage);
  }
  if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF") || LooksLikeUtf16(bytes)) {
    return "is UTF-16" + std::string(kSaveInCodePage);
  }
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos) return {};
  return "holds a NUL byte in line " + std::to_string(LineOf(bytes, nul)) + ", where reading stops";
}

std::string DictionaryNotTextMessage(std::string_view fileName, std::string_view why) {
  return "dictionary " + std::string(fileName) + " " + std::string(why);
}

std::string EntriesCannotBeSavedMessage(std::string_view fileName, std::string_view why) {
  return "Entries added in this run cannot be saved: " + std::string(fileName) + " " +
         std::string(why);
}

}  // namespace qem
