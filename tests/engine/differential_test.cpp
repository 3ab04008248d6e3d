// The fast engine against the reference on random texts and dictionaries:
// every line, every pane cut into random pieces, every capacity must give
// the same bytes and the same capacity stop. (The batch command's pipeline,
// with its threads and runs, is compared in tests/cli_engine.)

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/conversion.h"
#include "core/engine/dictionary_cache.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_search.h"
#include "core/engine/lines_converter.h"
#include "core/engine/piece_conversion.h"
#include "outcome.h"
#include "platform/errors.h"
#include "random_cases.h"

namespace qem {
namespace {

std::string Describe(const LineList& dictionary, const std::string& text) {
  std::string out = "dictionary:";
  for (const auto& line : dictionary) out += "\n  " + testing::PrintToString(line);
  return out + "\ntext: " + testing::PrintToString(text);
}

// The fast line converter against the reference on one line and limit.
testing::AssertionResult SameLine(FastLineConverter& converter, const CompiledDictionary& compiled,
                                  const std::string& line, std::size_t limit) {
  const Outcome expected =
      Capture([&](std::string& out) { out = ConvertLine(line, compiled, limit); });
  const Outcome actual =
      Capture([&](std::string& out) { out = std::string(converter.convert(line, limit)); });
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "limit " << limit << ": " << actual << ", expected " << expected;
}

// The desktop's conversion: the pane text handed over in random pieces (of
// 0 to `largest` bytes, cut anywhere), the result joined from what it gives.
Outcome InRandomPieces(const std::string& text, const LineList& dictionary,
                       const CodePage& codePage, std::size_t capacity, test::CaseMaker& maker,
                       int largest) {
  return Capture([&](std::string& out) {
    PieceConversion conversion(
        dictionary, codePage, [&](std::string_view piece) { out += piece; }, capacity);
    for (std::size_t at = 0; at < text.size();) {
      const auto size = static_cast<std::size_t>(maker.number(0, largest));
      conversion.add(std::string_view(text).substr(at, size));
      at += size;
    }
    conversion.finish();
  });
}

class Differential : public testing::TestWithParam<test::Alphabet> {
 protected:
  void SetUp() override { codePage_ = MakeCodePage(GetParam().codePage); }
  std::unique_ptr<CodePage> codePage_;
};

TEST_P(Differential, LinesMatchTheReference) {
  for (unsigned seed = 1; seed <= 4000; ++seed) {
    test::CaseMaker maker(GetParam(), seed);
    const LineList dictionary = maker.dictionary(maker.chance(5) ? 300 : 14);
    const CompiledDictionary compiled(dictionary, *codePage_);
    const FastDictionary fast(dictionary, *codePage_, KeySearch::Automaton);
    const FastDictionary direct(dictionary, *codePage_, KeySearch::Direct);
    FastLineConverter converter(fast);
    FastLineConverter directConverter(direct);
    for (int i = 0; i < 4; ++i) {
      std::string line = maker.word(0, 16);
      if (maker.chance(10)) line += maker.chance(50) ? "\n" : "\r";
      // Small alphabets make texts explode; a modest limit keeps that cheap.
      const std::size_t limit =
          maker.chance(30) ? static_cast<std::size_t>(maker.number(0, 40)) : std::size_t{1} << 14;
      ASSERT_TRUE(SameLine(converter, compiled, line, limit)) << "seed " << seed << "\n"
                                                              << Describe(dictionary, line);
      ASSERT_TRUE(SameLine(directConverter, compiled, line, limit))
          << "direct search, seed " << seed << "\n"
          << Describe(dictionary, line);
    }
  }
}

TEST_P(Differential, PanesMatchTheReferenceForEveryCut) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 7919u);
    const LineList dictionary = maker.dictionary(10);
    const std::string text = maker.paneText(12, 10);
    const std::size_t capacity =
        maker.chance(40) ? static_cast<std::size_t>(maker.number(0, 120)) : kMemoCapacity;
    const Outcome expected = Capture([&](std::string& out) {
      ConvertPaneTextReference(text, dictionary, *codePage_, out, capacity);
    });
    const Outcome whole = Capture(
        [&](std::string& out) { ConvertPaneText(text, dictionary, *codePage_, out, capacity); });
    ASSERT_EQ(whole, expected) << "seed " << seed << " capacity " << capacity << "\n"
                               << Describe(dictionary, text);
    const int largest = maker.chance(50) ? 4 : 40;
    const Outcome pieces = InRandomPieces(text, dictionary, *codePage_, capacity, maker, largest);
    ASSERT_EQ(pieces, expected) << "pieces up to " << largest << ", seed " << seed << " capacity "
                                << capacity << "\n"
                                << Describe(dictionary, text);
    const Outcome searched = Capture([&](std::string& out) {
      const FastDictionary direct(dictionary, *codePage_, KeySearch::Direct);
      LinesConverter(direct).convert(text, out, capacity);
    });
    ASSERT_EQ(searched, expected) << "direct search, seed " << seed << " capacity " << capacity
                                  << "\n"
                                  << Describe(dictionary, text);
  }
}

// Dictionaries whose replacements feed later keys, on lines of recurring
// words between spaces, commas and stops: the lines are converted segment by
// segment (with the memo of segments met before) wherever those bytes are in
// no key, and as a whole where a key holds one.
TEST_P(Differential, CascadesMatchTheReference) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 104729u);
    const LineList dictionary =
        maker.cascadeDictionary(maker.number(1, maker.chance(10) ? 200 : 30));
    const CompiledDictionary compiled(dictionary, *codePage_);
    const FastDictionary fast(dictionary, *codePage_);
    FastLineConverter converter(fast);
    std::vector<std::string> vocabulary;
    for (int i = maker.number(0, 6); i > 0; --i) vocabulary.push_back(maker.letters(1, 5));
    std::string text;
    for (int i = 0; i < 6; ++i) {
      const std::string line = maker.wordsLine(vocabulary, 8);
      text += line + "\r\n";
      const std::size_t limit =
          maker.chance(20) ? static_cast<std::size_t>(maker.number(0, 120)) : std::size_t{1} << 12;
      ASSERT_TRUE(SameLine(converter, compiled, line, limit)) << "seed " << seed << "\n"
                                                              << Describe(dictionary, line);
    }
    // Replacements longer than their keys make texts explode: a modest
    // capacity keeps that cheap.
    const std::size_t capacity = std::size_t{1} << 12;
    const Outcome expected = Capture([&](std::string& out) {
      ConvertPaneTextReference(text, dictionary, *codePage_, out, capacity);
    });
    const Outcome pieces = InRandomPieces(text, dictionary, *codePage_, capacity, maker, 60);
    ASSERT_EQ(pieces, expected) << "seed " << seed << "\n" << Describe(dictionary, text);
  }
}

// Thresholds shrunk so that small random cases reach the paths large texts
// take: blocks of a few lines, the fall-back at many occurrences per byte
// (in the block and in the byte-wise line), the rescan of a whole line past
// the listed replacements, long lines the general way, segments that do
// not pay (lines then go whole for a while) and a memo that starts afresh.
EngineTuning TinyTuning(test::CaseMaker& maker) {
  EngineTuning tuning;
  tuning.blockBytes = static_cast<std::size_t>(maker.number(1, 80));
  tuning.mostRedoneLines = maker.chance(50) ? 0.0 : 0.5;
  tuning.lineByLineBlocks = static_cast<std::size_t>(maker.number(0, 3));
  tuning.occurrencesPerByte = static_cast<std::size_t>(maker.number(0, 2));
  tuning.bytewiseLineLimit = static_cast<std::size_t>(maker.number(0, 12));
  tuning.listedReplacements = static_cast<std::size_t>(maker.number(0, 3));
  tuning.countedSegments = static_cast<std::size_t>(maker.number(1, 4));
  tuning.wholeLines = static_cast<std::size_t>(maker.number(0, 3));
  tuning.memoSlots = static_cast<std::size_t>(1) << maker.number(2, 4);
  tuning.memoBytes = static_cast<std::size_t>(maker.number(0, 40));
  return tuning;
}

TEST_P(Differential, ShrunkThresholdsMatchTheReference) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 15485863u);
    const EngineTuning tuning = TinyTuning(maker);
    const bool cascades = maker.chance(50);
    const LineList dictionary = cascades ? maker.cascadeDictionary(maker.number(1, 30))
                                         : maker.dictionary(maker.chance(10) ? 100 : 10);
    std::string text;
    if (cascades) {
      std::vector<std::string> vocabulary;
      for (int i = maker.number(1, 6); i > 0; --i) vocabulary.push_back(maker.letters(1, 5));
      for (int i = maker.number(0, 12); i > 0; --i) text += maker.wordsLine(vocabulary, 8) + "\r\n";
    } else {
      text = maker.paneText(12, 10);
    }
    const std::size_t capacity =
        maker.chance(30) ? static_cast<std::size_t>(maker.number(0, 120)) : std::size_t{1} << 12;
    const Outcome expected = Capture([&](std::string& out) {
      ConvertPaneTextReference(text, dictionary, *codePage_, out, capacity);
    });
    const FastDictionary fast(dictionary, *codePage_, KeySearch::Automaton, tuning);
    const Outcome actual =
        Capture([&](std::string& out) { LinesConverter(fast).convert(text, out, capacity); });
    ASSERT_EQ(actual, expected) << "seed " << seed << " capacity " << capacity << "\n"
                                << fast.plan().describe() << Describe(dictionary, text);
  }
}

// A dictionary too large for the dense table (20,000 keys over 150 byte
// values): the compact form, in the block mode and line by line, against the
// reference, on lines full of keys, their pieces and cascades.
TEST(DifferentialLarge, CompactAutomatonMatchesTheReference) {
  const auto codePage = MakeCodePage("1252");
  std::mt19937 random(29);
  std::string alphabet;
  for (int b = 0x21; b < 0x7F; ++b) {
    if (b != '-' && (b < 'a' || b > 'z')) alphabet += static_cast<char>(b);
  }
  for (int b = 0xA1; b <= 0xFF; ++b) alphabet += static_cast<char>(b);
  auto piece = [&](std::size_t length) {
    std::string text(length, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  // Keys of 3 to 12 bytes, replacements of up to 3, now and then a later key
  // of 3 (a cascade): lines never grow.
  std::vector<std::string> keys;
  for (int i = 0; i < 20000; ++i) keys.push_back(piece(3 + random() % 10));
  LineList dictionary;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string replacement = piece(random() % 4);
    const std::size_t later = i + 1 + random() % 500;
    if (random() % 8 == 0 && later < keys.size() && keys[later].size() == 3) {
      replacement = keys[later];
    }
    dictionary.push_back(keys[i] + " - " + replacement);
  }
  const FastDictionary fast(dictionary, *codePage);
  ASSERT_TRUE(fast.automaton().compact());
  const CompiledDictionary compiled(dictionary, *codePage);
  FastLineConverter converter(fast);
  std::string text;
  for (int line = 0; line < 300; ++line) {
    std::string words;
    for (auto w = random() % 12; w > 0; --w) {
      const std::string& key = keys[random() % keys.size()];
      words += random() % 3 == 0 ? key.substr(0, 1 + random() % key.size()) : key;
      if (random() % 2 == 0) words += piece(1 + random() % 3);
    }
    ASSERT_EQ(std::string(converter.convert(words, kMemoCapacity)), ConvertLine(words, compiled))
        << "line " << line;
    text += words + "\r\n";
  }
  // A pane of one line is converted with the direct search against this
  // dictionary (before the whole pane's conversion keeps a compiled one).
  for (const std::string_view line : PaneLines(text)) {
    const std::string pane = std::string(line) + "\r\n";
    ASSERT_EQ(ChooseKeySearch(compiled.entries(), PaneTextExtent(pane)), KeySearch::Direct);
    std::string direct;
    ConvertPaneText(pane, dictionary, *codePage, direct);
    ASSERT_EQ(direct, ConvertLine(line, compiled) + "\r\n") << "line " << line;
  }
  ASSERT_EQ(SharedFastDictionary(dictionary, *codePage)->keySearch(), KeySearch::Automaton)
      << "a text of any size";
  std::string expected, whole;
  ConvertPaneTextReference(text, dictionary, *codePage, expected);
  ConvertPaneText(text, dictionary, *codePage, whole);
  EXPECT_EQ(whole, expected);
  test::CaseMaker maker(test::Alphabets()[0], 29);
  EXPECT_EQ(InRandomPieces(text, dictionary, *codePage, kMemoCapacity, maker, 500),
            (Outcome{false, expected}));
}

INSTANTIATE_TEST_SUITE_P(CodePages, Differential, testing::ValuesIn(test::Alphabets()),
                         [](const testing::TestParamInfo<test::Alphabet>& param) {
                           std::string name = param.param.codePage;
                           return name == "utf-8" ? std::string("utf8") : "cp" + name;
                         });

}  // namespace
}  // namespace qem
