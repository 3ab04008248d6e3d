#include "core/engine/character_scan.h"

#include <gtest/gtest.h>

#include "core/engine/block_scan.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/conversion.h"
#include "outcome.h"
#include "platform/errors.h"

namespace qem {
namespace {

struct Page {
  const char* name;
  const char* language;
  std::vector<std::string> keyPieces;   // whole characters of one or two bytes
  std::vector<std::string> textPieces;  // those and what pairs with its neighbours
};

// Keys of whole characters; texts that also hold lone lead bytes, stray
// continuation bytes, bytes that are lead and trail at once, lead bytes
// right before a break, and in UTF-8 characters of three and four bytes,
// cut short ones and surrogates. The Turkic rules keep i and ı apart from I.
const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"utf-8",
       "",
       {"a", "B", "\xD0\xB6", "\xD0\x96", "\xD1\x8F", "\xC3\xA9", "\xC3\x89", " "},
       {"a",
        "A",
        "b",
        "B",
        "\xD0\xB6",
        "\xD0\x96",
        "\xD1\x8F",
        "\xD0\xAF",
        "\xC3\xA9",
        "\xC3\x89",
        "\xD0",
        "\xB6",
        "\xC3",
        "\xC0\x80",
        "\xDF\xC0",
        "\xE2\x80\x94",
        "\xE2\x82\xAC",
        "\xE2\x82",
        "\xED\xA0\x80",
        "\xF0\x90\x90\xA8",
        "\xFF",
        " ",
        "\r",
        "\n"}},
      {"utf-8",
       "tr",
       {"i", "I", "\xC4\xB0", "\xC4\xB1", "a"},
       {"i", "I", "\xC4\xB0", "\xC4\xB1", "a", "A", "\xC4", "\xB1", " "}},
      {"936",
       "",
       {"a", "A", "\xA3\xC1", "\xA3\xE1", "\xB0\xA1", "\x81\x40", " "},
       {"a", "A", "\xA3\xC1", "\xA3\xE1", "\xB0\xA1", "\x81\x40", "\xA3", "\x81", "@", " ", "\r",
        "\n"}},
      {"932",
       "",
       {"a", "A", "`", "\x82\x81", "\x82\x60", "\x82\x82", "\x83\xBF", "\x83\x9F", " "},
       {"a", "A", "`", "\x82\x81", "\x82\x60", "\x82\x82", "\x83\xBF", "\x83\x9F", "\x82", "\x81",
        "\xB1", " ", "\r", "\n"}},
  };
  return pages;
}

std::string Word(std::mt19937& random, const std::vector<std::string>& pieces, int most) {
  std::string word;
  const int count = std::uniform_int_distribution<int>(1, most)(random);
  for (int i = 0; i < count; ++i) {
    word += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  }
  return word;
}

// The scan by characters lists every occurrence the byte scan of the
// upper-cased text finds on a character start, and only true ones.
TEST(CharacterScan, FindsWhatTheByteScanFindsOnCharacters) {
  for (const Page& page : Pages()) {
    const auto codePage = MakeCodePage(page.name, page.language);
    const CaseTable caseTable(*codePage);
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
      std::vector<std::string> keys;
      const int count = std::uniform_int_distribution<int>(5, 40)(random);
      for (int i = 0; i < count; ++i)
        keys.push_back(codePage->upper(Word(random, page.keyPieces, 3)));
      const std::vector<std::string_view> views(keys.begin(), keys.end());
      const auto scan = CharacterScan::Make(views, *codePage, caseTable);
      ASSERT_NE(scan, nullptr) << page.name;
      std::string text;
      for (int line = 0; line < 20; ++line) text += Word(random, page.textPieces, 12) + "\r\n";
      if (round % 2 == 0) text.resize(text.size() - 2);  // the last line without a break
      // Parts after line feeds, as the block converter cuts them.
      BlockScan::Starts starts{};
      std::size_t previous = 0;
      for (std::size_t p = 0; p < starts.size(); ++p) {
        const std::size_t lineFeed =
            text.find('\n', std::max(previous, text.size() * (p + 1) / BlockScan::kParts));
        previous = starts[p] = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
      }
      std::vector<std::uint32_t> scratch, packed(8 * text.size() + 64);
      const std::size_t found = scan->blockScan().expandPacked(
          scan->listEnds(text, starts, scratch), packed.data(), packed.size() - 4);
      ASSERT_NE(found, std::string::npos);
      std::set<std::pair<std::uint32_t, std::uint32_t>> byCharacter;
      for (std::size_t i = 0; i < found; ++i)
        byCharacter.emplace(packed[i] >> 16, packed[i] & 0xFFFF);

      // Line by line, as the engine upper-cases: the byte scan's view.
      std::string upper(text.size(), '\0');
      std::vector<std::uint8_t> notStart(text.size(), 0);
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        caseTable.upper(std::string_view(text).substr(at, end - at), upper.data() + at,
                        notStart.data() + at, 1);
        upper.replace(end, std::min<std::size_t>(2, text.size() - end), text, end,
                      std::min<std::size_t>(2, text.size() - end));
        at = end + 2;
      }
      const KeyAutomaton bytes(views);
      std::set<std::pair<std::uint32_t, std::uint32_t>> byByte;
      bytes.scanAll(
          upper,
          [&](std::uint32_t id, std::size_t start, std::size_t) {
            if (notStart[start] == 0 && !bytes.shadowed(id)) byByte.emplace(id, start);
          },
          false, ~std::size_t{0}, scratch);
      for (const auto& occurrence : byByte) {
        ASSERT_TRUE(byCharacter.count(occurrence))
            << page.name << " key " << occurrence.first << " at " << occurrence.second << " in "
            << testing::PrintToString(text);
      }
      for (const auto& [id, start] : byCharacter) {
        ASSERT_EQ(upper.compare(start, keys[id].size(), keys[id]), 0) << page.name;
        ASSERT_EQ(notStart[start], 0) << page.name << " key " << id << " at " << start;
      }
    }
  }
}

// Keys it does not take: a lead byte last, a lone or stray byte in UTF-8,
// a character of three bytes; and a handful of keys, which a literal search
// does better.
TEST(CharacterScan, LeavesKeysItCannotReadAlone) {
  struct Case {
    const char* codePage;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"932", {"a", "b", "c", "d", "e", "\x82"}},
      {"utf-8", {"a", "b", "c", "d", "e", "\xD0"}},
      {"utf-8", {"a", "b", "c", "d", "e", "\xB6"}},
      {"utf-8", {"a", "b", "c", "d", "e", "\xE2\x82\xAC"}},
      {"utf-8", {"a", "b"}},
      {"1251", {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    const auto codePage = MakeCodePage(c.codePage);
    const std::vector<std::string_view> views(c.keys.begin(), c.keys.end());
    EXPECT_EQ(CharacterScan::Make(views, *codePage, CaseTable(*codePage)), nullptr)
        << c.codePage << " " << testing::PrintToString(c.keys.back());
  }
}

// Whole panes through the blocks that scan by characters, against the
// reference, with inert replacements (the block does the lines itself) and
// with ones that cascade.
TEST(CharacterScan, PanesAsTheReference) {
  for (const Page& page : Pages()) {
    const auto codePage = MakeCodePage(page.name, page.language);
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
      LineList dictionary;
      const int count = std::uniform_int_distribution<int>(5, 60)(random);
      for (int i = 0; i < count; ++i) {
        dictionary.push_back(
            Word(random, page.keyPieces, 3) + " - " +
            (round % 3 == 0 ? Word(random, page.textPieces, 2) : std::to_string(i % 17)));
      }
      std::string pane;
      for (int line = 0; line < 3000; ++line) pane += Word(random, page.textPieces, 14) + "\r\n";
      if (round % 2 == 0) pane += Word(random, page.textPieces, 5);  // no break after the last
      const Outcome expected = Capture([&](std::string& out) {
        ConvertPaneTextReference(pane, dictionary, *codePage, out, kMemoCapacity);
      });
      ASSERT_EQ(Capture([&](std::string& out) {
                  ConvertPaneText(pane, dictionary, *codePage, out, kMemoCapacity);
                }),
                expected)
          << page.name << " round " << round;
    }
  }
}

}  // namespace
}  // namespace qem
