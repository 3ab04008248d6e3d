// Code pages by name.

#include <gtest/gtest.h>

#include <optional>

#include "platform/codepage.h"
#include "platform/codepage_names.h"
#include "tests/platform/error_of.h"

namespace qem {
namespace {

// Checks how names and numbers lead to code pages, and how an optional language is kept with them.
// A table of spellings goes through MakeCodePage, and the resulting page's own name is fed back in
// to reach the same number. A sweep over the numbers ties IsSupportedCodePage to what MakeCodePage
// can build. An unknown name makes MakeCodePage throw, while CodePageNumber answers 0.
struct NameCase {
  const char* name;
  int number;
  CodePage::Kind kind;
};

TEST(MakeCodePage, AcceptsNumbersAndNames) {
  using Kind = CodePage::Kind;
  const NameCase cases[] = {
      {"1252", 1252, Kind::SingleByte},
      {"cp1252", 1252, Kind::SingleByte},
      {"windows-1252", 1252, Kind::SingleByte},
      {"Windows-1251", 1251, Kind::SingleByte},
      {"CP1250", 1250, Kind::SingleByte},
      {"1258", 1258, Kind::SingleByte},
      {"874", 874, Kind::SingleByte},
      {"65001", 65001, Kind::Utf8},
      {"utf-8", 65001, Kind::Utf8},
      {"UTF8", 65001, Kind::Utf8},
      {"932", 932, Kind::DoubleByte},
      {"shift_jis", 932, Kind::DoubleByte},
      {"SJIS", 932, Kind::DoubleByte},
      {"936", 936, Kind::DoubleByte},
      {"gbk", 936, Kind::DoubleByte},
      {"949", 949, Kind::DoubleByte},
      {"euc-kr", 949, Kind::DoubleByte},
      {"950", 950, Kind::DoubleByte},
      {"Big5", 950, Kind::DoubleByte},
      {"koi8-r", 20866, Kind::SingleByte},
      {"KOI8-U", 21866, Kind::SingleByte},
      {"866", 866, Kind::SingleByte},
      {"cp866", 866, Kind::SingleByte},
      {"iso-8859-1", 28591, Kind::SingleByte},
      {"ISO-8859-5", 28595, Kind::SingleByte},
      {"iso8859-15", 28605, Kind::SingleByte},
      {"28597", 28597, Kind::SingleByte},
  };
  for (const NameCase& c : cases) {
    const auto codePage = MakeCodePage(c.name);
    EXPECT_EQ(codePage->number(), c.number) << c.name;
    EXPECT_EQ(codePage->kind(), c.kind) << c.name;
    // The readable name leads back to the same code page.
    EXPECT_EQ(MakeCodePage(codePage->name())->number(), c.number) << codePage->name();
  }
}

TEST(MakeCodePage, BuildsEverySupportedPage) {
  int count = 0;
  // Starts at 1 because 0 is the answer for an unknown name; the upper end takes in 65001, UTF-8.
  for (int number = 1; number <= 65535; ++number) {
    if (!IsSupportedCodePage(number)) continue;
    // Counted before the Windows skip below, so the total is the same on every platform.
    ++count;
#ifdef _WIN32
    if (number == 28600 || number == 28601 || number == 28604) continue;  // ISO-8859-10, -11, -14
#endif
    // The outer check catches a throw, so one page that cannot be built is reported by number and
    // the sweep goes on.
    EXPECT_NO_THROW(EXPECT_EQ(MakeCodePage(std::to_string(number))->number(), number)) << number;
  }
  EXPECT_EQ(count, 32);  // 874, 1250-1258, 866, KOI8-R/U, 14 ISO-8859 parts, 4 DBCS, UTF-8
}

TEST(MakeCodePage, RejectsUnknownNames) {
  // 1249 and 1259 lie just outside the run 1250-1258; "cp" and "windows-" are prefixes with no
  // number after them, and "12a52" has a letter among its digits.
  for (const char* name : {"", "1", "1249", "1259", "437", "utf-16", "latin-1", "iso-8859-12",
                           "iso-8859-16", "cp", "windows-", "12a52", "eucjp"}) {
    const std::optional<Error> error = ErrorOf([&] { MakeCodePage(name); });
    // Must stop the test here: the next line dereferences the optional.
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->kind(), ErrorKind::UnknownCodePage) << name;
  }
}

TEST(MakeCodePage, KeepsTheLanguageOfTheCaseRules) {
  EXPECT_EQ(MakeCodePage("1254", "tr")->language(), "tr");
  EXPECT_EQ(MakeCodePage("1254", "tr_TR")->language(), "tr");
  EXPECT_EQ(MakeCodePage("1254", "AZ")->language(), "az");
  EXPECT_EQ(MakeCodePage("1254")->language(), "");
  // The shortened language still drives the case rules: i becomes the dotted capital, byte DD in
  // 1254, not a plain I.
  EXPECT_EQ(MakeCodePage("1254", "tr_TR")->upper("i"), "\xDD");
}

TEST(CodePageNumber, UnknownIsZero) {
  EXPECT_EQ(CodePageNumber("windows-1251"), 1251);
  EXPECT_EQ(CodePageNumber("tis-620"), 874);
  EXPECT_EQ(CodePageNumber("no such page"), 0);
  // Twenty digits exceed even 64 bits, so the number must come out as unknown, not wrapped.
  EXPECT_EQ(CodePageNumber("99999999999999999999"), 0);
}

}  // namespace
}  // namespace qem
