/*
 * Checks a multi-key byte search against expected results from hand-written tables, plain
 * substring search, or another table layout of the same automaton. A KeyAutomaton is built from a
 * list of keys, whose positions in the list are the ids the scans report. Scanning then goes three
 * ways: scan tells which keys occur, scanAll gives id, start and end of the matches, and BlockScan
 * lists match ends and expands them into packed words for unshadowed keys. The random tests use
 * fixed seeds and name the round on failure, so a failing round can be repeated. Helpers gather
 * the results into sets and sorted lists to compare.
 */
#include "core/engine/key_automaton.h"
#include "core/engine/block_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace qem {
namespace {

// Marks are sized by the automaton's state count before the scan and are fresh for each call, so
// nothing carries over from an earlier text. The set drops repeats, so this tells which ids were
// reported but not how often.
std::set<std::uint32_t> Occurring(const KeyAutomaton& automaton, std::string_view text) {
  KeyAutomaton::Marks marks;
  marks.prepare(automaton.stateCount());
  std::set<std::uint32_t> found;
  automaton.scan(text, marks, [&](std::uint32_t id) { found.insert(id); });
  return found;
}

TEST(KeyAutomaton, ReportsEveryPatternThatOccurs) {
  // Ids are positions here: the empty key is 4 and is expected in no text, and the two "HE" keys,
  // 0 and 6, are both reported. In "USHERS", SHE starts at 1, HE and HERS at 2, and E at 3, which
  // gives 0, 1, 3, 5 and 6.
  const std::vector<std::string_view> patterns = {"HE", "SHE", "HIS", "HERS", "", "E", "HE"};
  const KeyAutomaton automaton(patterns);
  struct {
    std::string_view text;
    std::set<std::uint32_t> ids;
  } cases[] = {
      {"USHERS", {0, 1, 3, 5, 6}},  // overlapping and suffix matches, equal patterns
      {"HIS", {2}},
      {"H", {}},
      {"", {}},
      {"XXEXX", {5}},
      {"HHHE", {0, 5, 6}},  // failure back into a shorter prefix
  };
  for (const auto& c : cases) EXPECT_EQ(Occurring(automaton, c.text), c.ids) << c.text;
  EXPECT_EQ(automaton.longestPattern(), 4u);
}

TEST(KeyAutomaton, AgreesWithPlainSearchOnRandomBytes) {
  std::mt19937 random(7);
  // Two of the four bytes are above 0x7F, so they are negative where char is signed. A table
  // lookup that did not go through unsigned char would show up here.
  auto byte = [&] { return static_cast<char>("ab\x80\xFF"[random() % 4]); };
  for (int round = 0; round < 300; ++round) {
    // From 0 to 19 keys of 0 to 4 bytes: an automaton without keys, empty keys and equal keys all
    // come up.
    std::vector<std::string> owned(random() % 20);
    for (auto& pattern : owned) {
      pattern.resize(random() % 5);
      std::generate(pattern.begin(), pattern.end(), byte);
    }
    // These are views into the strings in owned, so owned must not change from here on while the
    // views are used.
    const std::vector<std::string_view> patterns(owned.begin(), owned.end());
    const KeyAutomaton automaton(patterns);
    std::string text(random() % 40, 'a');
    std::generate(text.begin(), text.end(), byte);
    std::set<std::uint32_t> expected;
    for (std::uint32_t id = 0; id < patterns.size(); ++id) {
      // find returns 0 for an empty key, which would count it as occurring everywhere, while the
      // automaton never reports it. Hence the separate check for empty keys.
      if (!patterns[id].empty() && text.find(patterns[id]) != std::string::npos) {
        expected.insert(id);
      }
    }
    ASSERT_EQ(Occurring(automaton, text), expected) << "round " << round;
  }
}

// Only the text is folded; the key is already upper case. With the last argument true, "xaBy" is
// read as "XABY" and holds AB once. Without it, the bytes "aB" do not match, even though the fold
// table is set.
TEST(KeyAutomaton, FoldedScanMapsBytesFirst) {
  KeyAutomaton automaton(std::vector<std::string_view>{"AB"});
  std::array<unsigned char, 256> upper{};
  for (int b = 0; b < 256; ++b) upper[b] = static_cast<unsigned char>(std::toupper(b));
  automaton.setByteFold(upper);
  KeyAutomaton::Marks marks;
  marks.prepare(automaton.stateCount());
  int folded = 0, plain = 0;
  automaton.scan(
      "xaBy", marks, [&](std::uint32_t) { ++folded; }, true);
  automaton.scan("xaBy", marks, [&](std::uint32_t) { ++plain; });
  EXPECT_EQ(folded, 1);
  EXPECT_EQ(plain, 0);
}

// A pattern is shadowed when one listed before it occurs inside it.
TEST(KeyAutomaton, ShadowedPatterns) {
  const std::vector<std::string_view> patterns = {"AB", "XABY", "B", "ABC", "AB", "CA", "", "ZZ"};
  const KeyAutomaton automaton(patterns);
  const bool expected[] = {false, true, false, true, true, false, false, false};
  // A key counts as lying inside itself, so one with no earlier key inside gives its own id: "B"
  // gives 2, "CA" gives 5. "ABC" holds keys 0 and 2 and gives 0, and the second "AB" gives 0
  // through its equal. A shadowed key is thus one whose value is below its own id. The empty key
  // gives 0xFFFFFFFF and is not shadowed.
  const std::uint32_t earliest[] = {0, 0, 2, 0, 0, 5, 0xFFFFFFFF, 7};
  for (std::uint32_t id = 0; id < patterns.size(); ++id) {
    EXPECT_EQ(automaton.shadowed(id), expected[id]) << patterns[id];
    EXPECT_EQ(automaton.earliestInside(id), earliest[id]) << patterns[id];
  }
}

// The listed ends, expanded, are every occurrence of every unshadowed
// pattern, in the order of their ends, in every part of a text.
TEST(KeyAutomaton, ExpandedEndsAreTheUnshadowedOccurrences) {
  std::mt19937 random(11);
  auto byte = [&] { return "abc"[random() % 3]; };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> owned(1 + random() % 12);
    for (auto& pattern : owned) {
      pattern.resize(1 + random() % 4);
      std::generate(pattern.begin(), pattern.end(), byte);
    }
    const std::vector<std::string_view> patterns(owned.begin(), owned.end());
    const KeyAutomaton automaton(patterns);
    std::string text(random() % 60, 'a');
    std::generate(text.begin(), text.end(), byte);
    // The parts start after a byte in no pattern, where the scan starts afresh.
    BlockScan::Starts starts{};
    for (std::size_t p = 0; p < starts.size(); ++p) {
      // Entry p is where part p + 1 begins; the first part begins at 0 and has no entry. In a very
      // short text an entry can be 0, and then there is no byte before it to overwrite.
      starts[p] = text.size() * (p + 1) / BlockScan::kParts;
      if (starts[p] > 0) text[starts[p] - 1] = '\n';
    }

    // Built only after the line breaks have been written into the text, since they destroy matches
    // that were there before.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;  // (end, id << 16 | start)
    for (std::uint32_t id = 0; id < patterns.size(); ++id) {
      if (automaton.shadowed(id)) continue;
      // Going on from at + 1 rather than from the end of the match keeps overlapping matches: "aa"
      // in "aaa" is found at 0 and at 1.
      for (std::size_t at = text.find(patterns[id]); at != std::string::npos;
           at = text.find(patterns[id], at + 1)) {
        expected.emplace_back(at + patterns[id].size(), id << 16 | at);
      }
    }
    std::vector<std::uint32_t> scratch;
    // Keys have 1 to 4 bytes and equal later ones are shadowed, so at most four unshadowed keys
    // can end at one position. A limit of 8 per byte is therefore never reached, and npos would
    // mean a real failure. The buffer is kSlack longer than the limit passed to expandPacked.
    std::vector<std::uint32_t> out(8 * text.size() + 64 + BlockScan::kSlack);
    const std::size_t found = BlockScan(automaton).expandPacked(
        BlockScan(automaton).listEnds(text, starts, false, scratch), out.data(),
        8 * text.size() + 64);
    ASSERT_NE(found, std::string_view::npos);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;
    for (std::size_t k = 0; k < found; ++k) {
      // The id is in the upper 16 bits and the start in the lower 16. Key 2 at position 5 is
      // 0x00020005, and if that key has 3 bytes, its end is 8.
      const std::uint32_t id = out[k] >> 16;
      listed.emplace_back((out[k] & 0xFFFF) + patterns[id].size(), out[k]);
    }
    // Only the order of the ends is required. Keys ending at the same place may come in either
    // order, so both lists are sorted in full before they are compared.
    ASSERT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                               [](auto& a, auto& b) { return a.first < b.first; }))
        << "round " << round;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(listed, expected) << "round " << round << " text " << text;
  }
}

}  // namespace
}  // namespace qem

namespace qem {
namespace {

// Keys may hold every byte value, 0, CR and LF included: then every byte has
// a class of its own and none is left for class 0.
TEST(KeyAutomaton, KeysOverEveryByteValue) {
  // Built with an explicit size, as the string holds a zero byte at its front. The keys are views
  // with their own lengths, so that byte does not cut them short.
  std::string everyByte(256, '\0');
  for (int b = 0; b < 256; ++b) everyByte[b] = static_cast<char>(b);
  const std::string_view all = everyByte;
  struct {
    const char* what;
    std::vector<std::string_view> patterns;
  } cases[] = {
      {"255 distinct bytes", {all.substr(1), "\r\n", "AB"}},
      {"256 distinct bytes", {all, "\r\n", "AB", all.substr(0, 1)}},
      {"256 in short keys", {all.substr(0, 128), all.substr(128), all.substr(255), "\xFF\x01"}},
  };
  std::mt19937 random(3);
  for (const auto& c : cases) {
    const KeyAutomaton automaton(c.patterns);
    for (int round = 0; round < 50; ++round) {
      std::string text(random() % 300, '\0');
      for (char& byte : text) byte = static_cast<char>(random() % 256);
      // Now and then an occurrence of each key, at a random place.
      for (const std::string_view pattern : c.patterns) {
        // A later insertion can split a key put in earlier, so the expected matches are searched
        // for afterwards in the finished text.
        if (random() % 2 != 0) text.insert(random() % (text.size() + 1), pattern);
      }
      std::set<std::uint32_t> expected;
      std::vector<std::pair<std::size_t, std::uint32_t>> every;  // (end, id)
      for (std::uint32_t id = 0; id < c.patterns.size(); ++id) {
        const std::string_view pattern = c.patterns[id];
        for (std::size_t at = text.find(pattern); at != std::string::npos;
             at = text.find(pattern, at + 1)) {
          expected.insert(id);
          every.emplace_back(at + pattern.size(), id);
        }
      }
      ASSERT_EQ(Occurring(automaton, text), expected) << c.what << " round " << round;
      std::vector<std::pair<std::size_t, std::uint32_t>> listed;
      std::vector<std::uint32_t> scratch;
      // The largest possible limit means that scanAll cannot stop for having too many matches, so
      // a false result is a failure. The argument before it turns folding off.
      ASSERT_TRUE(automaton.scanAll(
          text,
          [&](std::uint32_t id, std::size_t start, std::size_t end) {
            EXPECT_EQ(end - start, c.patterns[id].size());
            listed.emplace_back(end, id);
          },
          false, ~std::size_t{0}, scratch));
      std::sort(listed.begin(), listed.end());
      std::sort(every.begin(), every.end());
      ASSERT_EQ(listed, every) << c.what << " round " << round;
    }
  }
}

}  // namespace
}  // namespace qem

namespace qem {
namespace {

// Everything a scan can tell about a text, in a form to compare.
struct ScanResult {
  std::set<std::uint32_t> occurring;
  std::vector<std::pair<std::size_t, std::uint32_t>> matches;  // (end, id), sorted
  // Stays empty when the automaton does not pack or the text has 0x10000 bytes or more. Two
  // results for the same text are comparable only if both automata agree on Packs, which the
  // caller checks first.
  std::vector<std::uint32_t> packed;                           // expandPacked, sorted
  bool operator==(const ScanResult&) const = default;
};

// Uses EXPECT throughout, because the ASSERT macros return without a value and cannot be used in a
// function that returns a result.
ScanResult ScanEverything(const KeyAutomaton& automaton, std::string_view text) {
  ScanResult result;
  result.occurring = Occurring(automaton, text);
  std::vector<std::uint32_t> scratch;
  EXPECT_TRUE(automaton.scanAll(
      text,
      [&](std::uint32_t id, std::size_t start, std::size_t end) {
        EXPECT_LT(start, end);
        result.matches.emplace_back(end, id);
      },
      false, ~std::size_t{0}, scratch));
  EXPECT_TRUE(std::is_sorted(result.matches.begin(), result.matches.end(),
                             [](auto& a, auto& b) { return a.first < b.first; }));
  std::sort(result.matches.begin(), result.matches.end());
  // A packed word has 16 bits for the start, so longer texts cannot be expressed in it.
  if (BlockScan::Packs(automaton) && text.size() < 0x10000) {
    BlockScan::Starts starts{};
    for (std::size_t p = 0; p < starts.size(); ++p) {
      // A part begins right after the first line break at or behind its even share of the text: a
      // break at 120 gives 121. With no break left, it begins at the end of the text and is empty.
      starts[p] = text.find('\n', text.size() * (p + 1) / BlockScan::kParts);
      starts[p] = starts[p] == std::string_view::npos ? text.size() : starts[p] + 1;
      if (p > 0) starts[p] = std::max(starts[p], starts[p - 1]);
    }
    // The packed form leaves out shadowed keys, so the number of all matches is a sufficient
    // limit.
    std::vector<std::uint32_t> out(result.matches.size() + BlockScan::kSlack);
    const std::size_t found = BlockScan(automaton).expandPacked(
        BlockScan(automaton).listEnds(text, starts, false, scratch), out.data(),
        result.matches.size());
    EXPECT_NE(found, std::string_view::npos);
    // A failed EXPECT does not stop the function, so npos must be kept from being used as a length
    // here.
    if (found != std::string_view::npos) result.packed.assign(out.begin(), out.begin() + found);
    std::sort(result.packed.begin(), result.packed.end());
  }
  return result;
}

// The compact form (rows for the first few states only, or for the start
// state alone) finds exactly what the dense one finds, over small and wide
// alphabets, shallow and deep keys.
TEST(KeyAutomaton, CompactFormsAgreeWithTheDenseForm) {
  std::mt19937 random(17);
  for (int round = 0; round < 400; ++round) {
    // Every fourth round uses all byte values, the others 2 to 8 neighbouring ones, where keys
    // share prefixes and overlap often. The highest value in those is 199 + 7 = 206, so it still
    // fits a byte.
    const int alphabet = round % 4 == 0 ? 256 : 2 + round % 7;
    const int first = static_cast<int>(random() % 200);
    auto byte = [&] {
      return static_cast<char>(alphabet == 256 ? random() % 256 : first + random() % alphabet);
    };
    std::vector<std::string> owned(random() % 60);
    const std::size_t longest = 1 + random() % (round % 3 == 0 ? 30 : 6);
    for (auto& pattern : owned) {
      pattern.resize(random() % (longest + 1));
      std::generate(pattern.begin(), pattern.end(), byte);
    }
    const std::vector<std::string_view> patterns(owned.begin(), owned.end());
    const KeyAutomaton dense(patterns);
    ASSERT_FALSE(dense.compact());
    std::string text(random() % 400, 'a');
    std::generate(text.begin(), text.end(), byte);
    // Scatters line breaks at most 50 bytes apart, starting at the first byte, so that
    // ScanEverything has places where its parts can begin.
    for (std::size_t i = 0; i < text.size(); i += 1 + random() % 50) text[i] = '\n';
    for (const std::string_view pattern : patterns) {
      if (random() % 3 == 0) text.insert(random() % (text.size() + 1), pattern);
    }
    const ScanResult expected = ScanEverything(dense, text);
    for (const std::size_t rows : {1, 2, 5, 40}) {
      // A dense budget of 0 rules out the full table, and the last argument pays for the given
      // number of rows. If that covers every state, the result is not compact after all: with 3
      // states, a budget for 40 rows gives 3 rows and the dense form.
      const KeyAutomaton compact(patterns, 0, rows * dense.rowBytes());
      ASSERT_EQ(compact.rowCount(), std::min(rows, dense.stateCount()));
      ASSERT_EQ(compact.compact(), rows < dense.stateCount());
      ASSERT_EQ(compact.stateCount(), dense.stateCount());
      ASSERT_EQ(BlockScan::Packs(compact), BlockScan::Packs(dense));
      for (std::uint32_t id = 0; id < patterns.size(); ++id) {
        ASSERT_EQ(compact.earliestInside(id), dense.earliestInside(id)) << "round " << round;
      }
      ASSERT_EQ(ScanEverything(compact, text), expected) << "round " << round << " rows " << rows;
    }
  }
}

// Keys nested so deeply that the output chains are not laid out flat: both
// forms list every occurrence through the chains.
TEST(KeyAutomaton, DeeplyNestedKeys) {
  std::vector<std::string> owned;
  for (std::size_t length = 1; length <= 3000; ++length) owned.push_back(std::string(length, 'a'));
  owned.push_back("ab");
  const std::vector<std::string_view> patterns(owned.begin(), owned.end());
  // The key of n letters has id n - 1, and "ab" has id 3000. The run of 3,000 after the b is what
  // makes even the longest key occur.
  const std::string text = std::string(5, 'a') + "b" + std::string(3000, 'a');
  for (const bool compact : {false, true}) {
    const KeyAutomaton automaton(patterns, compact ? 0 : KeyAutomaton::kDenseBudget, 0);
    EXPECT_EQ(automaton.compact(), compact);
    EXPECT_FALSE(BlockScan::Packs(automaton));
    std::set<std::uint32_t> expected;
    for (std::uint32_t id = 0; id < 3000; ++id) expected.insert(id);
    expected.insert(3000);
    EXPECT_EQ(Occurring(automaton, text), expected);
    std::size_t matches = 0, ab = 0;
    std::vector<std::uint32_t> scratch;
    EXPECT_TRUE(automaton.scanAll(
        text.substr(0, 10),
        [&](std::uint32_t id, std::size_t start, std::size_t end) {
          ++matches;
          if (id == 3000) ab += start == 4 && end == 6;
        },
        false, ~std::size_t{0}, scratch));
    EXPECT_EQ(matches, 15u + 1u + 10u);  // a..aaaaa in the first five, ab, a..aaaa after b
    EXPECT_EQ(ab, 1u);
    // With a limit of 100 against those millions of matches, scanAll must give up and return
    // false.
    EXPECT_FALSE(automaton.scanAll(
        text, [](std::uint32_t, std::size_t, std::size_t) {}, false, 100, scratch));
  }
}

}  // namespace
}  // namespace qem

namespace qem {
namespace {

// One to four keys: the scans step only around the rarest byte of each key,
// in either case when folded, and find exactly what a plain search finds,
// in sparse text, in text dense with those bytes, and across the places
// where the search resumes.
TEST(KeyAutomaton, FewKeysFoundByTheirRarestBytes) {
  std::mt19937 random(23);
  std::array<unsigned char, 256> upper{};
  for (int b = 0; b < 256; ++b) upper[b] = static_cast<unsigned char>(std::toupper(b));
  for (int round = 0; round < 300; ++round) {
    const std::string alphabet = round % 2 == 0 ? "eEtTaA qQzZ\r\n" : "ab";
    auto byte = [&] { return alphabet[random() % alphabet.size()]; };
    std::vector<std::string> owned(1 + random() % 4);
    for (auto& pattern : owned) {
      pattern.resize(1 + random() % 6);
      // Keys are upper-cased because the fold is applied to the text alone; a lower-case letter in
      // a key could never match a folded scan.
      std::generate(pattern.begin(), pattern.end(),
                    [&] { return static_cast<char>(std::toupper(byte())); });
    }
    const std::vector<std::string_view> patterns(owned.begin(), owned.end());
    KeyAutomaton automaton(patterns);
    automaton.setByteFold(upper);
    // Long stretches of a byte in no key, with bursts of the alphabet.
    std::string text;
    // The bound is drawn anew on each pass, so lengths vary but are at least 3,000. One pass adds
    // at most 399 + 1,999 bytes, which keeps the text under 8,400 and its positions within 16
    // bits.
    while (text.size() < 3000 + random() % 3000) {
      text.append(random() % 400, '.');
      for (std::size_t n = random() % (round % 5 == 0 ? 2000 : 20); n > 0; --n) text += byte();
    }
    // The plain search runs on this folded copy, while the automaton gets the original text and
    // folds as it scans. Folding maps byte to byte, so positions are the same in both.
    std::string folded = text;
    for (char& c : folded) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    std::vector<std::pair<std::size_t, std::uint32_t>> expected;  // (end, id)
    std::set<std::uint32_t> occurring;
    for (std::uint32_t id = 0; id < patterns.size(); ++id) {
      for (std::size_t at = folded.find(patterns[id]); at != std::string::npos;
           at = folded.find(patterns[id], at + 1)) {
        expected.emplace_back(at + patterns[id].size(), id);
        occurring.insert(id);
      }
    }
    std::sort(expected.begin(), expected.end());
    KeyAutomaton::Marks marks;
    marks.prepare(automaton.stateCount());
    std::set<std::uint32_t> found;
    automaton.scan(
        text, marks, [&](std::uint32_t id) { found.insert(id); }, true);
    ASSERT_EQ(found, occurring) << "round " << round;
    std::vector<std::pair<std::size_t, std::uint32_t>> listed;
    std::vector<std::uint32_t> scratch;
    ASSERT_TRUE(automaton.scanAll(
        text, [&](std::uint32_t id, std::size_t, std::size_t end) { listed.emplace_back(end, id); },
        true, ~std::size_t{0}, scratch));
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, expected) << "round " << round;
    if (text.size() < 0x10000) {
      std::vector<std::uint32_t> out(expected.size() + BlockScan::kSlack);
      // With all the starts at the end of the text, the first part covers everything and the
      // others are empty. Keys here may hold CR or LF, so a cut after a line break could split a
      // match.
      const std::size_t count = BlockScan(automaton).expandPacked(
          BlockScan(automaton).listEnds(text, {text.size(), text.size(), text.size()}, true,
                                        scratch),
          out.data(), expected.size());
      ASSERT_NE(count, std::string_view::npos);
      std::vector<std::pair<std::size_t, std::uint32_t>> packed;
      for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t id = out[k] >> 16;
        ASSERT_FALSE(automaton.shadowed(id));
        packed.emplace_back((out[k] & 0xFFFF) + patterns[id].size(), id);
      }
      std::sort(packed.begin(), packed.end());
      std::vector<std::pair<std::size_t, std::uint32_t>> unshadowed;
      // Filtering keeps the order of the sorted list, so the result can be compared without
      // sorting it again.
      for (const auto& match : expected) {
        if (!automaton.shadowed(match.second)) unshadowed.push_back(match);
      }
      ASSERT_EQ(packed, unshadowed) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace qem
