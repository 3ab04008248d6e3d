#include "ui/word_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qem {
namespace {

struct Case {
  const char* codePage;
  std::string line;
  std::size_t at;
  std::string selected;
};

TEST(DoubleClickedWord, IsARunOfNonBlanksOrOfBlanks) {
  const Case cases[] = {
      {"1252", "for your ^info", 10, "^info"},  // the sign belongs to the key
      {"1252", "for your ^info", 9, "^info"},
      {"1252", "^info is here", 2, "^info"},  // the blank after it stays out
      {"1252", "^w/o  the", 0, "^w/o"},
      {"1252", "^info: it", 4, "^info:"},
      {"1252", "a  b", 0, "a"},
      {"1252", "a  b", 1, "  "},  // on a blank: the blanks around it
      {"1252", "a  b", 2, "  "},
      {"1252", "a  b", 3, "b"},
      {"1252", "  ab", 0, "  "},
      {"1252", "  ab", 2, "ab"},
      {"1252", "x\ty", 0, "x"},
      {"1252", "x\ty", 1, "\t"},
      {"1252", "end", 99, "end"},  // past the line's end: its last word
      {"1252", "", 0, ""},
      // A double-byte character is whole, wherever in it the click lands,
      // even when the byte after a lead byte is a blank.
      {"932", "\x82\xa0\x82\xa2 x", 1, "\x82\xa0\x82\xa2"},
      {"932", "\x82\xa0\x82\xa2 x", 3, "\x82\xa0\x82\xa2"},
      {"932", "a\x82 b c", 3, "a\x82 b"},
      {"utf-8", "\xc3\xa9t\xc3\xa9 x", 1, "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CodePage> codePage = MakeCodePage(c.codePage);
    const ByteRange range = DoubleClickedWord(c.line, c.at, *codePage);
    ASSERT_LE(range.start, range.end);
    ASSERT_LE(range.end, c.line.size());
    EXPECT_EQ(c.line.substr(range.start, range.end - range.start), c.selected)
        << c.codePage << " \"" << c.line << "\" at " << c.at;
  }
}

}  // namespace
}  // namespace qem
