// The Windows build against the system itself: the user's code page is the
// ANSI one with the system's own case rules, the program's names come from
// the module, and the window helpers follow the designed rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/program.h"
#include "ui/win32/common_dialogs.h"

namespace qem {
namespace {

TEST(UserCodePageOnWindows, IsTheAnsiCodePage) {
  const auto user = UserCodePage();
  EXPECT_EQ(user->number(), static_cast<int>(GetACP()));
  for (int b = 0x80; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(user->isLeadByte(byte), IsDBCSLeadByte(byte) != 0) << b;
  }
}

// Every single byte upper-cases as CharUpperBuffA does it, unless the system
// would turn a byte that is no character into its default character.
TEST(UserCodePageOnWindows, UpperCasesAsTheSystem) {
  const auto user = UserCodePage();
  if (user->kind() != CodePage::Kind::SingleByte) GTEST_SKIP() << "single-byte ANSI code page";
  for (int b = 0; b < 256; ++b) {
    char system = static_cast<char>(b);
    CharUpperBuffA(&system, 1);
    wchar_t wide = 0;
    const char original = static_cast<char>(b);
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &original, 1, &wide, 1) != 1) continue;
    EXPECT_EQ(user->upper(std::string(1, original)), std::string(1, system)) << b;
  }
}

TEST(UserCodePageOnWindows, ComparesAsTheSystem) {
  const auto user = UserCodePage();
  const std::string pairs[][2] = {{"abc - x", "ABC - X"}, {"abc", "abd"}, {"a", "a "},
                                  {"\xE0", "\xC0"},       {"", ""},       {"x", ""}};
  for (const auto& pair : pairs) {
    const bool system = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, pair[0].data(),
                                       static_cast<int>(pair[0].size()), pair[1].data(),
                                       static_cast<int>(pair[1].size())) == CSTR_EQUAL;
    EXPECT_EQ(user->equalIgnoreCase(pair[0], pair[1]), system) << pair[0] << " / " << pair[1];
  }
}

TEST(UserCodePageOnWindows, BytesThatAreNoCharacterEqualOnlyThemselves) {
  const auto sjis = MakeCodePage("932");
  // The system reads both broken pairs as its default character.
  EXPECT_FALSE(sjis->equalIgnoreCase("a\x81\x20", "a\x82\x20"));
  EXPECT_TRUE(sjis->equalIgnoreCase("A\x81\x20", "a\x81\x20"));
  EXPECT_EQ(sjis->upper("\x81\x20z"), "\x81\x20Z");
}

TEST(ProgramOnWindows, NamesComeFromTheModule) {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  EXPECT_EQ(ProgramFileName(), module);
  const std::string name = ProgramFileName();
  EXPECT_EQ(DefaultDictionaryFileName(), name.substr(0, name.find_last_of("\\:") + 1) + "dic.txt");
}

TEST(CommonDialogFilter, PairsEndWithNulsAndADoubleNul) {
  using namespace std::string_literals;
  EXPECT_EQ(win32::CommonDialogFilter("QEM files|*.qem|Text files|*.txt|All files|*.*"),
            "QEM files\0*.qem\0Text files\0*.txt\0All files\0*.*\0\0"s);
  EXPECT_EQ(win32::CommonDialogFilter("Text|*.txt;*.text"), "Text\0*.txt;*.text\0\0"s);
}

}  // namespace
}  // namespace qem
