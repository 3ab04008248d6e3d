#include "core/engine/key_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace qem {
namespace {

std::set<std::uint32_t> Occurring(const KeyAutomaton& automaton, std::string_view text) {
  KeyAutomaton::Marks marks;
  marks.prepare(automaton.stateCount());
  std::set<std::uint32_t> found;
  automaton.scan(text, marks, [&](std::uint32_t id) { found.insert(id); });
  return found;
}

TEST(KeyAutomaton, ReportsEveryPatternThatOccurs) {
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
  auto byte = [&] { return static_cast<char>("ab\x80\xFF"[random() % 4]); };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> owned(random() % 20);
    for (auto& pattern : owned) {
      pattern.resize(random() % 5);
      std::generate(pattern.begin(), pattern.end(), byte);
    }
    const std::vector<std::string_view> patterns(owned.begin(), owned.end());
    const KeyAutomaton automaton(patterns);
    std::string text(random() % 40, 'a');
    std::generate(text.begin(), text.end(), byte);
    std::set<std::uint32_t> expected;
    for (std::uint32_t id = 0; id < patterns.size(); ++id) {
      if (!patterns[id].empty() && text.find(patterns[id]) != std::string::npos) {
        expected.insert(id);
      }
    }
    ASSERT_EQ(Occurring(automaton, text), expected) << "round " << round;
  }
}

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

}  // namespace
}  // namespace qem
