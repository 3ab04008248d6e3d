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

// A regular file: read at offsets by the converting threads themselves when
// there are several. `shownSize` is its size when opened; reads find `bytes`
// (a file that grew or shrank since).
class PositionedSource : public ByteSource {
 public:
  PositionedSource(std::string bytes, std::size_t shownSize)
      : bytes_(std::move(bytes)), shownSize_(shownSize) {}
  explicit PositionedSource(const std::string& bytes) : PositionedSource(bytes, bytes.size()) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t count =
        readAt(at_, buffer, std::min(size, shownSize_ - std::min(at_, shownSize_)));
    at_ += count;
    return count;
  }
  std::size_t sizeHint() const override { return shownSize_; }
  std::uint64_t positionedSize() const override { return shownSize_; }
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, count, buffer);
    return count;
  }

 private:
  std::string bytes_;
  std::size_t shownSize_;
  std::size_t at_ = 0;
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
  settings.progress = ProgressMode::Off;
  settings.lineBreak = std::string(lineBreak);
  ConvertStream(source, sink, dictionary, codePage, settings);
  return sink.bytes();
}

ConversionSettings QuietSettings(std::size_t runBytes, unsigned jobs) {
  ConversionSettings settings;
  settings.runBytes = runBytes;
  settings.jobs = jobs;
  settings.progress = ProgressMode::Off;
  return settings;
}

std::string ConvertPositioned(PositionedSource& source, const LineList& dictionary,
                              const CodePage& codePage, std::size_t runBytes, unsigned jobs) {
  StringSink sink;
  ConvertStream(source, sink, dictionary, codePage, QuietSettings(runBytes, jobs));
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
      // Read at offsets: one chunk is the whole file, or many are.
      for (const std::size_t runBytes : {std::size_t{0}, std::size_t{3}}) {
        PositionedSource source(input);
        ASSERT_EQ(ConvertPositioned(source, dictionary, *codePage, runBytes, 3), expected)
            << alphabet.codePage << " run " << runBytes << " input "
            << ::testing::PrintToString(input);
      }
    }
  }
}

// A file read at offsets: every chunk size puts the cuts everywhere (a lead
// byte before CR LF or LF at a chunk's end, a CR at a run's end, no final
// break, empty lines, a file smaller than a chunk).
TEST(ConvertStream, FileReadAtOffsetsGivesTheWholeTextResultForEveryCut) {
  std::mt19937 random(4242);
  const std::size_t runSizes[] = {1, 2, 3, 5, 16, 0};
  for (const StreamAlphabet& alphabet : StreamAlphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (int round = 0; round < 100; ++round) {
      const std::string input = RandomText(alphabet, random, 1 + random() % 60, round % 10 == 9);
      const std::string expected = WholeTextResult(input, alphabet.dictionary, *codePage);
      for (const std::size_t runBytes : runSizes) {
        const auto jobs = static_cast<unsigned>(2 + random() % 3);
        PositionedSource source(input);
        ASSERT_EQ(ConvertPositioned(source, alphabet.dictionary, *codePage, runBytes, jobs),
                  expected)
            << alphabet.codePage << " run " << runBytes << " jobs " << jobs << " input "
            << ::testing::PrintToString(input);
      }
    }
  }
}

// A file that grew after it was opened is converted as far as its size
// then; one that shrank, as far as it still reaches.
TEST(ConvertStream, FileChangedInSizeGivesTheTextItHadWhenRead) {
  std::mt19937 random(77);
  const StreamAlphabet& alphabet = StreamAlphabets()[1];
  const auto codePage = MakeCodePage(alphabet.codePage);
  for (int round = 0; round < 60; ++round) {
    const std::string input = RandomText(alphabet, random, 2 + random() % 80, false);
    const std::size_t cut = 1 + random() % (input.size() - 1);
    const std::size_t runBytes = 1 + random() % 9;
    PositionedSource grown(input, cut);
    EXPECT_EQ(ConvertPositioned(grown, alphabet.dictionary, *codePage, runBytes, 3),
              WholeTextResult(input.substr(0, cut), alphabet.dictionary, *codePage))
        << "grew: " << ::testing::PrintToString(input) << " opened at " << cut;
    PositionedSource shrunk(input.substr(0, cut), input.size());
    EXPECT_EQ(ConvertPositioned(shrunk, alphabet.dictionary, *codePage, runBytes, 3),
              WholeTextResult(input.substr(0, cut), alphabet.dictionary, *codePage))
        << "shrank: " << ::testing::PrintToString(input) << " to " << cut;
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

// A file read at offsets, a large one: chunks of every size, on many threads.
TEST(ConvertStream, ManyChunksOnManyThreadsKeepTheOrder) {
  std::mt19937 random(12);
  for (const StreamAlphabet& alphabet : StreamAlphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    const std::string input = RandomText(alphabet, random, 300000, false);
    const std::string expected = WholeTextResult(input, alphabet.dictionary, *codePage);
    for (const auto& [runBytes, jobs] :
         {std::pair<std::size_t, unsigned>{4096, 7}, {100, 16}, {0, 3}, {0, 15}}) {
      PositionedSource source(input);
      EXPECT_TRUE(ConvertPositioned(source, alphabet.dictionary, *codePage, runBytes, jobs) ==
                  expected)
          << alphabet.codePage << " " << runBytes << " / " << jobs;
    }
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
  settings.progress = ProgressMode::Off;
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

// The same from a file read at offsets, where the chunks fall inside the
// long line; in a double-byte code page also a line of lead bytes, where no
// thread can tell on its own whether the LF after them is a break.
TEST(ConvertStream, FileRunsStopAtALineOverThePaneCapacity) {
  const auto single = MakeCodePage("1252");
  const auto dbcs = MakeCodePage("932");
  struct Case {
    const CodePage& codePage;
    std::string input;
    std::string written;
  } cases[] = {
      {*single, "first\n" + std::string(kLongestLine + 1, 'q') + "\nlast\n", "first\r\n"},
      {*dbcs, "first\n" + std::string(kLongestLine + 2, '\x81') + "\nlast\n", "first\r\n"},
      // An odd number of lead bytes takes the LF: the line goes on to "last".
      {*dbcs, "first\r\nok\n" + std::string(kLongestLine - 1, '\x81') + "\nlast\n",
       "first\r\nok\r\n"},
  };
  for (const Case& c : cases) {
    for (const std::size_t runBytes : {std::size_t{0}, std::size_t{1} << 20}) {
      PositionedSource source(c.input);
      StringSink sink;
      try {
        ConvertStream(source, sink, {}, c.codePage, QuietSettings(runBytes, 4));
        ADD_FAILURE() << "converted a line longer than a pane";
      } catch (const Error& failure) {
        EXPECT_EQ(std::string(failure.what()), kLineTooLong);
      }
      EXPECT_EQ(sink.bytes(), c.written) << c.codePage.name() << " run " << runBytes;
    }
  }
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

// The first line start from anywhere in a text, case by case: a break byte
// after nothing but lead bytes cannot be read there and is passed over.
TEST(LineStartAfter, FindsTheFirstLineStartTheBytesShow) {
  const auto single = MakeCodePage("1252");
  const auto dbcs = MakeCodePage("932");
  const std::size_t none = std::string_view::npos;
  struct Case {
    const CodePage& codePage;
    std::string bytes;
    bool atEnd;
    std::size_t start;
  } cases[] = {
      {*single, "ab\ncd", false, 3},    {*single, "\n", false, 1},
      {*single, "ab", false, none},     {*single, "ab", true, 2},
      {*single, "a\r", false, none},    {*single, "a\r", true, 2},
      {*single, "a\r\nb", false, 3},    {*single, "a\rb", false, 2},
      {*single, "\r\n", false, 2},      {*single, "\n\r", false, 1},
      {*dbcs, "\n", false, none},       {*dbcs, "\n", true, 1},
      {*dbcs, "a\n", false, 2},         {*dbcs, "\x81\n", false, none},
      {*dbcs, "\x81\na\n", false, 4},   {*dbcs, "a\x81\nb\n", false, 5},
      {*dbcs, "a\x81\x81\n", false, 4}, {*dbcs, "\x81\x81\r\n", false, 4},
      {*dbcs, "a\x81\r\n", false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineStartAfter(c.bytes, c.codePage, c.atEnd), c.start)
        << c.codePage.name() << " " << ::testing::PrintToString(c.bytes);
  }
}

// The line starts of a whole text, read from its start a character at a time
// as loading it into a pane does: 0 and just past each break.
std::vector<std::size_t> TrueLineStarts(std::string_view text, const CodePage& codePage) {
  std::vector<std::size_t> starts{0};
  for (std::size_t pos = 0; pos < text.size();) {
    const char byte = text[pos];
    if (byte == '\r' || byte == '\n') {
      pos += byte == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
      starts.push_back(pos);
    } else {
      pos += codePage.charLength(text, pos);
    }
  }
  return starts;
}

// From every offset of random texts: a true line start at or after it, the
// same however the bytes come in pieces; and the cut of a stream is the last
// settled true line start.
TEST(LineStartAfter, AgreesWithReadingTheWholeText) {
  std::mt19937 random(31);
  for (const StreamAlphabet& alphabet : StreamAlphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (int round = 0; round < 200; ++round) {
      const std::string text = RandomText(alphabet, random, 1 + random() % 40, false);
      const std::vector<std::size_t> starts = TrueLineStarts(text, *codePage);
      // The end counts for a search that reaches it.
      std::vector<std::size_t> orEnd = starts;
      if (orEnd.back() != text.size()) orEnd.push_back(text.size());
      for (std::size_t from = 1; from <= text.size(); ++from) {
        const std::string_view rest = std::string_view(text).substr(from - 1);
        const std::size_t found = LineStartAfter(rest, *codePage, true);
        ASSERT_NE(found, std::string_view::npos);
        EXPECT_TRUE(std::binary_search(orEnd.begin(), orEnd.end(), from - 1 + found))
            << ::testing::PrintToString(text) << " from " << from << " gives " << found;
        LineStartSearch pieces(*codePage);
        std::size_t inPieces = std::string_view::npos;
        for (std::size_t at = 0; inPieces == std::string_view::npos;) {
          const std::size_t length = std::min<std::size_t>(random() % 4, rest.size() - at);
          inPieces = pieces.scan(rest.substr(at, length), at + length == rest.size());
          at += length;
        }
        EXPECT_EQ(inPieces, found) << ::testing::PrintToString(text) << " from " << from;
      }
      const std::size_t cut = WholeLinesEnd(text, *codePage, false);
      // Settled: past an LF, or past a CR that has a byte after it.
      std::size_t settled = 0;
      for (const std::size_t start : starts) {
        if (start > 0 && (start < text.size() || text[start - 1] == '\n')) settled = start;
      }
      EXPECT_EQ(cut, settled) << ::testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace qem::cli
