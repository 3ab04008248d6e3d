#include "core/engine/block_converter.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "outcome.h"
#include "platform/errors.h"
#include "random_cases.h"

namespace qem {
namespace {

Outcome Reference(std::string_view pane, const LineList& dictionary, const CodePage& codePage,
                  std::size_t capacity) {
  return Capture([&](std::string& out) {
    ConvertPaneTextReference(pane, dictionary, codePage, out, capacity);
  });
}

Outcome Fast(std::string_view pane, const LineList& dictionary, const CodePage& codePage,
             std::size_t capacity) {
  return Capture(
      [&](std::string& out) { ConvertPaneText(pane, dictionary, codePage, out, capacity); });
}

// Panes of many lines go through the block conversion in several blocks;
// cascading lines, lines left alone and capacity stops fall anywhere in them.
TEST(BlockConversion, SameAsReferenceOnLargePanes) {
  for (const auto& alphabet : test::Alphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (unsigned seed = 1; seed <= 40; ++seed) {
      test::CaseMaker maker(alphabet, seed);
      LineList dictionary = maker.dictionary(24);
      if (seed % 2 == 0) {  // mostly keys without breaks, so blocks are used
        std::erase_if(dictionary, [](const std::string& line) {
          return line.find_first_of("\r\n") < line.find(" - ");
        });
      }
      if (seed % 4 == 0) {  // digits for replacements: inert, so the block does most lines
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
          const std::size_t separator = dictionary[i].find(" - ");
          if (separator != std::string::npos) {
            dictionary[i] = dictionary[i].substr(0, separator + 3) + std::to_string(i % 13);
          }
        }
      }
      const std::string pane = maker.paneText(4000, 14);
      const Outcome full = Reference(pane, dictionary, *codePage, kMemoCapacity);
      ASSERT_FALSE(full.stopped);
      ASSERT_EQ(Fast(pane, dictionary, *codePage, kMemoCapacity), full)
          << alphabet.codePage << " seed " << seed;
      // Stops early, late, and right at the end of the result.
      for (const std::size_t capacity :
           {full.text.size() / 3, full.text.size() - full.text.size() / 50, full.text.size(),
            full.text.size() - 1, std::size_t{40}}) {
        ASSERT_EQ(Fast(pane, dictionary, *codePage, capacity),
                  Reference(pane, dictionary, *codePage, capacity))
            << alphabet.codePage << " seed " << seed << " capacity " << capacity;
      }
    }
  }
}

TEST(BlockConversion, PlannedWhereNoKeyHoldsABreak) {
  const auto ansi = MakeCodePage("1252");
  const auto dbcs = MakeCodePage("932");
  const auto utf8 = MakeCodePage("utf-8");
  struct Case {
    LineList dictionary;
    const CodePage* codePage;
    bool suits;
  };
  const Case cases[] = {
      {{"ab - x"}, ansi.get(), true},
      {{"ab - x\r\ny"}, ansi.get(), true},  // breaks in replacements are fine
      {{"a\nb - x"}, ansi.get(), false},
      {{"a\rb - x"}, ansi.get(), false},
      {{"ab - x"}, dbcs.get(), true},
      {{"a\x82\nb - x"}, dbcs.get(), false},
      {{"\xD0\xB6 - x"}, utf8.get(), true},
      {{}, ansi.get(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FastDictionary(c.dictionary, *c.codePage).plan().blocks(), c.suits)
        << (c.dictionary.empty() ? "" : c.dictionary[0]);
  }
}

// A line that cascades among lines that do not, growing past what the
// block reserved for it.
TEST(BlockConversion, CascadingLineAmongPlainOnes) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = {"ab - 1", "x - yyyyyyyyyyyyyyyy", "y - zz"};
  std::string pane;
  for (int i = 0; i < 3000; ++i) pane += i % 97 == 0 ? "xxAbx\r\n" : "abAB ab\r\n";
  const Outcome full = Reference(pane, dictionary, *codePage, kMemoCapacity);
  EXPECT_EQ(Fast(pane, dictionary, *codePage, kMemoCapacity), full);
  for (std::size_t capacity = full.text.size() - 200; capacity <= full.text.size(); capacity += 7) {
    EXPECT_EQ(Fast(pane, dictionary, *codePage, capacity),
              Reference(pane, dictionary, *codePage, capacity))
        << capacity;
  }
}

// An entry whose key holds an earlier entry's key is not looked for in the
// block; it still replaces where a cascade on its line creates its key.
TEST(BlockConversion, KeysHoldingAnEarlierKey) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionaries[] = {
      {"a - 1", "xa - Y"},             // never replaces: x1
      {"a - a", "xa - Y"},             // the line is looked at again: Y
      {"q - xa", "a - 1", "xa - Y"},   // q cascades into x1
      {"xa - Y", "a - 1"},             // the longer key first: nothing shadowed
      {"ab - 1", "ab - 2", "AB - 3"},  // repeated keys, without regard to case
  };
  std::string pane;
  for (int i = 0; i < 500; ++i) pane += i % 7 == 0 ? "q xa\r\n" : "xA ab xxaa\r\n";
  for (const LineList& dictionary : dictionaries) {
    EXPECT_EQ(Fast(pane, dictionary, *codePage, kMemoCapacity),
              Reference(pane, dictionary, *codePage, kMemoCapacity))
        << dictionary[0] << " / " << dictionary[1];
  }
}

// A transliteration table: digraphs, then single letters applied while the
// block is written. Some letters grow, so the capacity stop falls anywhere.
TEST(BlockConversion, SingleLettersLastAsTheBlockIsWritten) {
  for (const char* name : {"1251", "utf-8"}) {
    const auto codePage = MakeCodePage(name);
    const bool utf8 = std::string_view(name) == "utf-8";
    auto cyrillic = [&](int index) {  // а + index
      const int codePoint = 0x430 + index;
      return utf8 ? std::string{static_cast<char>(0xC0 | (codePoint >> 6)),
                                static_cast<char>(0x80 | (codePoint & 0x3F))}
                  : std::string(1, static_cast<char>(0xE0 + index));
    };
    LineList dictionary = {"sh - " + cyrillic(24),
                           "ch - " + cyrillic(23),
                           "a - a",
                           "ts - ",
                           "s - " + cyrillic(17) + cyrillic(17),
                           "b - " + cyrillic(1),
                           "",
                           "S - " + cyrillic(5),
                           "h - " + cyrillic(20),
                           "c - x" + cyrillic(22)};
    std::string pane;
    const test::Alphabet letters{name, {"s", "h", "S", "H", "c", "t", "a", "b", " ", "sh", "CH"}};
    test::CaseMaker maker(letters, 3);
    for (int i = 0; i < 4000; ++i) pane += maker.word(0, 12) + "\r\n";
    const Outcome full = Reference(pane, dictionary, *codePage, kMemoCapacity);
    ASSERT_EQ(Fast(pane, dictionary, *codePage, kMemoCapacity), full) << name;
    for (std::size_t capacity = full.text.size() / 2; capacity <= full.text.size();
         capacity += full.text.size() / 37 + 1) {
      ASSERT_EQ(Fast(pane, dictionary, *codePage, capacity),
                Reference(pane, dictionary, *codePage, capacity))
          << name << " capacity " << capacity;
    }
  }
}

// Multi-byte pages by blocks: occurrences that begin on a byte that begins
// no character are passed over, and so are keys the automaton counts as
// shadowed by a key lying across two characters. With inert replacements
// the block does every line itself.
TEST(BlockConversion, MultiByteCharacterStarts) {
  struct Case {
    const char* codePage;
    LineList dictionary;
    std::vector<std::string> lines;
    bool suits;
    bool allInBlock;
  };
  const Case cases[] = {
      // 932: 'a', 'A' and '`' are trail bytes after 0x82; 82 81 is a
      // full-width a, upper-cased to 82 60.
      {"932",
       {"a - 1", "\x82\x81 - 2", "A` - 3"},
       {"\x82"
        "a a",
        "\x82\x82\x81"
        "A`",
        "\x82"
        "A`\x82",
        "a\x82\x81\x82",
        "\x81\x82"
        "a"},
       true,
       true},
      // 82 81 upper-cased is 82 60, which lies inside 81 82 60 across two
      // characters: the later key is not shadowed there.
      {"932",
       {"\x82\x81 - x", "\x81\x82` - y"},
       {"\x82"
        "A\x81\x82`",
        "\x81\x82`\x82\x81"},
       false,
       false},
      // UTF-8: Cyrillic keys, digits for them; a continuation byte alone is
      // no character start after a lead byte that it completes.
      {"utf-8",
       {"\xD0\xB6 - 1", "\xD0\xB0\xD0\xB1 - 22", "a - 3"},
       {"\xD0\x96\xD0\xB6 a\xD0\x90\xD0\x91", "\xD0\xB6\xB6\xD0",
        "\xC3\xA9"
        "A\xD0"},
       true,
       true},
      // A replacement that a neighbour could complete goes to the line converter.
      {"utf-8",
       {"a - \xD0", "\xB6 - 5"},
       {"a\xB6",
        "\xD0\xB6"
        "a",
        "ab"},
       true,
       false},
      // Replacements sharing lead bytes with the keys may make new occurrences.
      {"utf-8", {"\xD0\xB6 - \xD0\xB0", "\xD0\xB0 - 1"}, {"\xD0\xB6\xD0\xB6", "x"}, true, false},
  };
  for (const Case& c : cases) {
    const auto codePage = MakeCodePage(c.codePage);
    const FastDictionary fast(c.dictionary, *codePage);
    ASSERT_EQ(fast.plan().blocks(), c.suits) << c.codePage << " " << c.dictionary[0];
    std::string pane;
    for (int i = 0; i < 300; ++i)
      pane += c.lines[static_cast<std::size_t>(i) % c.lines.size()] + "\r\n";
    const Outcome expected = Reference(pane, c.dictionary, *codePage, kMemoCapacity);
    EXPECT_EQ(Fast(pane, c.dictionary, *codePage, kMemoCapacity), expected)
        << c.codePage << " " << c.dictionary[0];
    if (!c.suits) continue;
    FastLineConverter lineConverter(fast);
    BlockConverter blocks(fast);
    const std::vector<std::string_view> lines = PaneLines(pane);
    std::string result;
    const double redone = blocks.convert(lines, lineConverter, result, kMemoCapacity);
    EXPECT_EQ(result, expected.text) << c.codePage << " " << c.dictionary[0];
    EXPECT_EQ(redone == 0, c.allInBlock) << c.codePage << " " << c.dictionary[0];
  }
}

}  // namespace
}  // namespace qem
