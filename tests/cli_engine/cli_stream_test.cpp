// The streamed conversion against the whole-text one: for inputs that fit a
// pane, the same bytes as loading the text into the source pane and
// converting it, however the input is cut into reads and runs, on any
// number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/cli/cli_convert.h"
#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/engine/key_search.h"
#include "core/line_stream.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "tests/engine/random_cases.h"

namespace qem::cli {
namespace {

// Gives the bytes in reads of random sizes, and pauses at random, as a pipe
// that a slow writer feeds does.
class ChoppedSource : public ByteSource {
 public:
  ChoppedSource(std::string bytes, std::mt19937& random, std::size_t largestRead)
      : bytes_(std::move(bytes)), random_(random), largestRead_(largestRead) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::uniform_int_distribution<std::size_t> pick(1, largestRead_);
    const std::size_t count = std::min({size, pick(random_), bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, count, buffer);
    at_ += count;
    return count;
  }
  bool moreAtOnce() override { return random_() % 3 != 0; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  std::mt19937& random_;
  std::size_t largestRead_;
};

class StringSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  void flush() override { ++flushes_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int flushes_ = 0;
};

// What the desktop program saves after loading `input`: the source pane's
// text converted by the reference.
std::string WholeTextResult(const std::string& input, const LineList& dictionary,
                            const CodePage& codePage) {
  std::string result;
  ConvertPaneTextReference(NormalisePaneText(input, codePage), dictionary, codePage, result);
  return result;
}

struct Streamed {
  std::size_t runBytes;
  std::size_t largestRead;
  unsigned jobs;
};

std::string ConvertStreamed(const std::string& input, const LineList& dictionary,
                            const CodePage& codePage, const Streamed& how, std::mt19937& random,
                            std::string_view lineBreak = kLineBreak) {
  ChoppedSource source(input, random, how.largestRead);
  StringSink sink;
  ConversionSettings settings;
  settings.runBytes = how.runBytes;
  settings.jobs = how.jobs;
  settings.lineBreak = std::string(lineBreak);
  ConvertStream(source, sink, dictionary, codePage, settings);
  return sink.bytes();
}

// Pieces that make every break combination likely at a cut: CR, LF, CR LF,
// LF CR, runs of them, lead bytes before a break, and now and then a NUL.
struct StreamAlphabet {
  const char* codePage;
  std::vector<std::string> pieces;
  LineList dictionary;
};

const std::vector<StreamAlphabet>& StreamAlphabets() {
  static const std::vector<StreamAlphabet> alphabets = {
      {"1252",
       {"a", "A", "b", "\xE9", "\xC9", " ", "\r", "\n", "\r\n", "\n\r", "\r\r", "ab"},
       {"a - bb", "\xC9 - e", "b - ", "ba - x"}},
      // 0x81 and 0x82 are lead bytes: before a CR or LF they take it into
      // their character, so that byte is no break.
      {"932",
       {"a", "A", "\x81", "\x82", "\x82\x81", "\x81\r", "\x82\n", " ", "\r", "\n", "\r\n", "\n\r"},
       {"a - \x82\x81", "\x82\x81 - b", "\x81 - c"}},
      {"utf-8",
       {"a", "A", "\xC3\xA9", "\xC3\x89", "\xC3", "\xA9", " ", "\r", "\n", "\r\n", "\n\r"},
       {"\xC3\xA9 - e", "a - \xC3\x89", "e - ee"}},
  };
  return alphabets;
}

std::string RandomText(const StreamAlphabet& alphabet, std::mt19937& random, std::size_t pieces,
                       bool withNul) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.pieces.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += alphabet.pieces[pick(random)];
  if (withNul) text.insert(random() % (text.size() + 1), 1, '\0');
  return text;
}

TEST(ConvertStream, GivesTheWholeTextResultForEveryCut) {
  std::mt19937 random(20260);
  const Streamed ways[] = {{1, 1, 1}, {2, 3, 1}, {3, 7, 3}, {5, 2, 2}, {16, 64, 4}, {0, 4096, 2}};
  for (const StreamAlphabet& alphabet : StreamAlphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (int round = 0; round < 100; ++round) {
      const std::string input = RandomText(alphabet, random, 1 + random() % 60, round % 10 == 9);
      const std::string expected = WholeTextResult(input, alphabet.dictionary, *codePage);
      for (const Streamed& how : ways) {
        ASSERT_EQ(ConvertStreamed(input, alphabet.dictionary, *codePage, how, random), expected)
            << alphabet.codePage << " run " << how.runBytes << " read " << how.largestRead
            << " jobs " << how.jobs << " input " << ::testing::PrintToString(input);
      }
    }
  }
}

// Random dictionaries and texts of the engine's differential cases (letters
// in both cases, lead and trail bytes, broken UTF-8, breaks in keys and
// replacements, every byte value now and then), and cascading ones on lines
// of recurring words, through the pipeline with random runs, reads and
// thread counts: the reference's result on the loaded text.
TEST(ConvertStream, RandomDictionariesGiveTheReferenceResultForEveryRunAndThreadCount) {
  std::mt19937 random(2027);
  for (const test::Alphabet& alphabet : test::Alphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (unsigned seed = 1; seed <= 300; ++seed) {
      test::CaseMaker maker(alphabet, seed * 6007u);
      LineList dictionary;
      std::string input;
      if (maker.chance(30)) {
        dictionary = maker.cascadeDictionary(maker.number(1, 30));
        std::vector<std::string> vocabulary;
        for (int i = maker.number(1, 6); i > 0; --i) vocabulary.push_back(maker.letters(1, 5));
        for (int i = maker.number(0, 40); i > 0; --i) {
          input += maker.wordsLine(vocabulary, 8) + (maker.chance(20) ? "\n" : "\r\n");
        }
      } else {
        dictionary = maker.dictionary(maker.chance(10) ? 200 : 10);
        input = maker.paneText(40, 10);
      }
      const std::string expected = WholeTextResult(input, dictionary, *codePage);
      const Streamed how{static_cast<std::size_t>(maker.number(1, 80)),
                         static_cast<std::size_t>(maker.number(1, 100)),
                         static_cast<unsigned>(maker.number(1, 6))};
      ASSERT_EQ(ConvertStreamed(input, dictionary, *codePage, how, random), expected)
          << alphabet.codePage << " seed " << seed << " run " << how.runBytes << " read "
          << how.largestRead << " jobs " << how.jobs << " input "
          << ::testing::PrintToString(input);
    }
  }
}

// A dictionary large against a small input: the input read in one run is
// converted by the direct search (no automaton compiled), one cut into runs
// by the automaton; both give the whole-text result, with either break.
TEST(ConvertStream, SmallInputsAgainstLargeDictionariesGiveTheWholeTextResult) {
  std::mt19937 random(31);
  for (const StreamAlphabet& alphabet : StreamAlphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    LineList dictionary = alphabet.dictionary;
    for (int i = 0; i < 4000; ++i)
      dictionary.push_back("qz" + std::to_string(100000000 + i) + " - -");
    dictionary.push_back(alphabet.dictionary.front());
    const CompiledDictionary compiled(dictionary, *codePage);
    for (int round = 0; round < 30; ++round) {
      const std::string input = RandomText(alphabet, random, 1 + random() % 60, round % 10 == 9);
      ASSERT_EQ(ChooseKeySearch(compiled.entries(), RawTextExtent(input)), KeySearch::Direct);
      const std::string expected = WholeTextResult(input, dictionary, *codePage);
      std::string expectedLf;
      for (const std::string_view line : PaneLines(expected)) expectedLf.append(line).append("\n");
      for (const Streamed& how : {Streamed{0, 4096, 1}, Streamed{0, 4096, 3}, Streamed{3, 5, 2}}) {
        ASSERT_EQ(ConvertStreamed(input, dictionary, *codePage, how, random), expected)
            << alphabet.codePage << " run " << how.runBytes << " input "
            << ::testing::PrintToString(input);
        ASSERT_EQ(ConvertStreamed(input, dictionary, *codePage, how, random, "\n"), expectedLf)
            << alphabet.codePage << " run " << how.runBytes << " input "
            << ::testing::PrintToString(input);
      }
    }
  }
}

// The line break of the output: the whole-text result with each line's CR LF
// replaced, also where a CR or LF is the second byte of a character.
TEST(ConvertStream, EndsEachLineWithTheChosenBreak) {
  std::mt19937 random(7);
  for (const StreamAlphabet& alphabet : StreamAlphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (int round = 0; round < 60; ++round) {
      const std::string input = RandomText(alphabet, random, 1 + random() % 40, false);
      std::string expected;
      std::string whole;
      ConvertPaneTextReference(NormalisePaneText(input, *codePage), alphabet.dictionary, *codePage,
                               whole);
      for (const std::string_view line : PaneLines(whole)) expected.append(line).append("\n");
      ASSERT_EQ(ConvertStreamed(input, alphabet.dictionary, *codePage, {3, 5, 2}, random, "\n"),
                expected)
          << alphabet.codePage << " input " << ::testing::PrintToString(input);
    }
  }
}

// A replacement holding a line break: only the breaks after lines change.
TEST(ConvertStream, KeepsBreaksThatReplacementsBring) {
  std::mt19937 random(3);
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = {"a - x\r\ny"};
  EXPECT_EQ(ConvertStreamed("ab\nc", dictionary, *codePage, {2, 2, 2}, random, "\n"),
            "x\r\nyb\nc\n");
}

// Runs of every size on a text long enough for many runs per thread.
TEST(ConvertStream, ManyRunsOnManyThreadsKeepTheOrder) {
  std::mt19937 random(11);
  const StreamAlphabet& alphabet = StreamAlphabets().front();
  const auto codePage = MakeCodePage(alphabet.codePage);
  const std::string input = RandomText(alphabet, random, 200000, false);
  const std::string expected = WholeTextResult(input, alphabet.dictionary, *codePage);
  for (const Streamed how :
       {Streamed{4096, 1000, 7}, Streamed{100, 50000, 16}, Streamed{0, 1 << 20, 3}}) {
    EXPECT_TRUE(ConvertStreamed(input, alphabet.dictionary, *codePage, how, random) == expected)
        << how.runBytes << " / " << how.jobs;
  }
}

// Only a single line too long for a pane fails, and the lines before it
// are written.
TEST(ConvertStream, ALineOverThePaneCapacityFails) {
  std::mt19937 random(5);
  const auto codePage = MakeCodePage("1252");
  const std::string input = "first\n" + std::string(kLongestLine + 1, 'q') + "\nlast\n";
  ChoppedSource source(input, random, std::size_t{1} << 20);
  StringSink sink;
  ConversionSettings settings;
  try {
    ConvertStream(source, sink, {}, *codePage, settings);
    FAIL() << "converted a line longer than a pane";
  } catch (const Error& failure) {
    EXPECT_EQ(std::string(failure.what()), kLineTooLong);
  }
  EXPECT_EQ(sink.bytes(), "first\r\n");

  // One that grows past it when converted, too.
  ChoppedSource growing("ok\n" + std::string(1 << 20, 'q') + "\n", random, 1 << 16);
  StringSink grown;
  try {
    ConvertStream(growing, grown, {"q - " + std::string(100, 'q')}, *codePage, settings);
    FAIL() << "converted a line that grew longer than a pane";
  } catch (const Error& failure) {
    EXPECT_EQ(std::string(failure.what()), kLineTooLong);
  }
  EXPECT_EQ(grown.bytes(), "ok\r\n");
}

// The cut itself, case by case: where a run of whole lines may end.
TEST(WholeLinesEnd, EndsOnlyWhereTheBreakIsSettled) {
  const auto single = MakeCodePage("1252");
  const auto dbcs = MakeCodePage("932");
  struct Case {
    const CodePage& codePage;
    std::string bytes;
    bool atEnd;
    std::size_t end;
  } cases[] = {
      {*single, "ab", false, 0},       {*single, "ab\r", false, 0},
      {*single, "ab\r\n", false, 4},   {*single, "ab\rc", false, 3},
      {*single, "a\nb\r", false, 2},   {*single, "a\r\r", false, 2},
      {*single, "ab\r", true, 3},      {*single, "\n\r", false, 1},
      {*dbcs, "a\x81\r\n", false, 4},  {*dbcs, "a\x81\r", false, 0},
      {*dbcs, "a\n\x81", false, 2},    {*dbcs, "\x81\n", false, 0},
      {*dbcs, "\x81\x81\n", false, 3}, {*dbcs, "x\r\x81\n\n", false, 5},
      {*dbcs, "x\n\x81", true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeLinesEnd(c.bytes, c.codePage, c.atEnd), c.end)
        << c.codePage.name() << " " << ::testing::PrintToString(c.bytes);
  }
}

// In a double-byte page the cut is found from the end, by the lead bytes
// before each CR and LF: against a walk from the start over random texts.
TEST(WholeLinesEnd, DoubleByteAsAWalkFromTheStart) {
  const auto dbcs = MakeCodePage("932");
  const std::string alphabet("\r\n\x82\x81\x60\x9F a", 8);
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int size = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 200 : 12)(random);
    for (int i = 0; i < size; ++i) {
      bytes += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    std::size_t settled = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
      const std::size_t length = dbcs->charLength(bytes, pos);
      if (length == 1 && bytes[pos] == '\n') settled = pos + 1;
      if (length == 1 && bytes[pos] == '\r' && pos + 1 < bytes.size()) settled = pos + 1;
      pos += length;
    }
    ASSERT_EQ(WholeLinesEnd(bytes, *dbcs, false), settled) << testing::PrintToString(bytes);
    ASSERT_EQ(WholeLinesEnd(bytes, *dbcs, true), bytes.size());
  }
}

}  // namespace
}  // namespace qem::cli
