// Prints a code page's case rules as this build applies them, one character
// a line: its bytes, its upper-case form, and whether the two are equal
// without regard to case.  case_tables CODE-PAGE [LANGUAGE]
// The Linux and the Windows builds print the same lines where they agree.
// For UTF-8 every cased character is printed (the rule's own set, the same
// in both builds) with its other case and which it is: the upper-case form,
// or for a capital its lower-case form. Comparing without case follows each
// system's rules there (docs/platform.md) and is not printed.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/locale.h"
#include "platform/utf8.h"
#include "platform/utf8_case.h"

namespace {

void PrintHex(const std::string& bytes) {
  for (const char c : bytes) std::printf("%02X", static_cast<unsigned char>(c));
}

void PrintCharacter(const qem::CodePage& codePage, const std::string& character) {
  const std::string upper = codePage.upper(character);
  if (upper == character && !codePage.equalIgnoreCase(character, upper)) return;
  PrintHex(character);
  std::printf(" ");
  PrintHex(upper);
  std::printf(" %s\n", codePage.equalIgnoreCase(character, upper) ? "equal" : "different");
}

void PrintUtf8(const qem::CodePage& codePage, bool turkic) {
  for (std::int32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (qem::Utf8UpperOf(c, turkic) == c && qem::Utf8LowerOf(c, turkic) == c) continue;
    std::string character;
    qem::AppendUtf8(character, c);
    std::string other = codePage.upper(character);
    const bool capital = other == character;
    if (capital) codePage.lowerInPlace(other.data(), other.size());
    PrintHex(character);
    std::printf(" ");
    PrintHex(other);
    std::printf(" %s\n", capital ? "lower" : "upper");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: case_tables CODE-PAGE [LANGUAGE]\n");
    return 2;
  }
  const auto codePage = qem::MakeCodePage(argv[1], argc > 2 ? argv[2] : "");
  if (codePage->kind() == qem::CodePage::Kind::Utf8) {
    PrintUtf8(*codePage, qem::HasTurkicCaseRules(codePage->language()));
    return 0;
  }
  for (int b = 0; b < 256; ++b) {
    const auto lead = static_cast<unsigned char>(b);
    if (!codePage->isLeadByte(lead)) {
      PrintCharacter(*codePage, std::string(1, static_cast<char>(b)));
      continue;
    }
    if (codePage->kind() != qem::CodePage::Kind::DoubleByte) continue;
    for (int trail = 0x40; trail < 256; ++trail) {
      PrintCharacter(*codePage, std::string{static_cast<char>(b), static_cast<char>(trail)});
    }
  }
  return 0;
}
