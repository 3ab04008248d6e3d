// Which dictionary files the line list holds whole, and what is said of the others.

#include "core/dictionary_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qem {
namespace {

// Checks which file contents are accepted as lines of text and how the others are described.
// WhyLinesCannotHold gets raw bytes and returns an empty string when the lines can hold them, else
// a phrase that starts with a verb, so that the message functions of the second test can set it
// behind a file name. Bytes takes the size explicitly because a string built from the pointer
// alone would end at the first NUL.
std::string Bytes(const char* text, std::size_t size) { return {text, size}; }

// "a - b" CR LF "c - d" CR LF in UTF-16, little-endian or big-endian.
std::string Utf16(bool littleEndian) {
  std::string out;
  for (char c : std::string("a - b\r\nc - d\r\n")) {
    // The braces list two characters: 'a' becomes 61 00 little-endian and 00 61 big-endian. No
    // byte order mark is written; the cases that need one put it in front.
    out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

TEST(WhyLinesCannotHold, TellsEachKindOfFileThatIsNotText) {
  const std::string utf16 = "is UTF-16 text; save it in the code page";
  const std::string utf32 = "is UTF-32 text; save it in the code page";
  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"plain text", "a - b\r\nc - d", ""},
      {"empty", "", ""},
      {"a UTF-8 byte order mark: the first key holds it, but the bytes come back",
       "\xEF\xBB\xBF"
       "a - b\r\n",
       ""},
      {"one NUL byte in the second line", Bytes("a - b\r\nc\0 - d\r\n", 14),
       "holds a NUL byte in line 2, where reading stops"},
      {"a NUL byte that begins the third line", Bytes("a - b\r\nc - d\n\0", 14),
       "holds a NUL byte in line 3, where reading stops"},
      {"a NUL byte first", Bytes("\0a - b", 6), "holds a NUL byte in line 1, where reading stops"},
      {"NUL bytes only", std::string(1000, '\0'),
       "holds a NUL byte in line 1, where reading stops"},
      {"UTF-16 with a little-endian mark", "\xFF\xFE" + Utf16(true), utf16},
      {"UTF-16 with a big-endian mark", "\xFE\xFF" + Utf16(false), utf16},
      {"UTF-16 with a mark and no NUL (Cyrillic)", "\xFF\xFE\x30\x04\x31\x04", utf16},
      {"UTF-16 little-endian without a mark", Utf16(true), utf16},
      {"UTF-16 big-endian without a mark", Utf16(false), utf16},
      {"UTF-32 with a little-endian mark", Bytes("\xFF\xFE\0\0a\0\0\0", 8), utf32},
      {"UTF-32 with a big-endian mark", Bytes("\0\0\xFE\xFF\0\0\0a", 8), utf32},
      {"a text with a few NUL bytes scattered is no UTF-16",
       Bytes("abcdefgh\0ijklmnopqrstuvwxyz\0abcdefghijklmn", 42),
       "holds a NUL byte in line 1, where reading stops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WhyLinesCannotHold(c.bytes), c.why);
  }
}

// The phrase is written out here and not taken from WhyLinesCannotHold, so these expectations
// depend on the two message functions alone.
TEST(WhyLinesCannotHold, MessagesNameTheFile) {
  const std::string why = "is UTF-16 text; save it in the code page";
  EXPECT_EQ(DictionaryNotTextMessage("/q/dic.txt", why),
            "dictionary /q/dic.txt is UTF-16 text; save it in the code page");
  EXPECT_EQ(EntriesCannotBeSavedMessage("/q/dic.txt", why),
            "Entries added in this run cannot be saved: /q/dic.txt is UTF-16 text; save it in "
            "the code page");
}

}  // namespace
}  // namespace qem
