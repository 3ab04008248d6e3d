// Prints a code page's case rules as this build applies them, one character
// a line: its bytes, its upper-case form, and whether the two are equal
// without regard to case.  case_tables CODE-PAGE [LANGUAGE]
// The Linux and the Windows builds print the same lines where they agree.
#include <cstdio>
#include <string>

#include "platform/codepage.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: case_tables CODE-PAGE [LANGUAGE]\n");
    return 2;
  }
  const auto codePage = qem::MakeCodePage(argv[1], argc > 2 ? argv[2] : "");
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
