// Dictionaries that make text explode stop with "Text exceeds memo capacity",
// keep the lines finished before and never hold much more than a pane.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/conversion.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "tests/reliability/child_process.h"

namespace qem::testing {
namespace {

// Both panes, and the working line with its upper-cased copy as it is and as
// it is being rebuilt: six times a pane at the most.
constexpr long kPeakLimitKiB = static_cast<long>(6 * kMemoCapacity / 1024);

LineList Repeated(const std::string& line, int times) { return LineList(times, line); }

struct Explosion {
  const char* name;
  LineList dictionary;
};

void PrintTo(const Explosion& explosion, std::ostream* out) { *out << explosion.name; }

const Explosion kExplosions[] = {
    {"DoublingFortyTimes", Repeated("a - aa", 40)},
    {"ThousandfoldFiveTimes", Repeated("a - " + std::string(1000, 'a'), 5)},
    {"CaseFoldedDoubling", Repeated("A - aA", 40)},
    {"TwoEntriesFeedingEachOther",
     [] {
       LineList lines;
       for (int i = 0; i < 30; ++i) {
         lines.push_back("a - bb");
         lines.push_back("b - aa");
       }
       return lines;
     }()},
};

class ExplosionTest : public ::testing::TestWithParam<Explosion> {};

TEST_P(ExplosionTest, StopsWithTheMessageAndKeepsTheLinesDoneSoFar) {
  const ChildResult result = RunInChild(
      [&] {
        const auto codePage = MakeCodePage("1252");
        std::string pane;
        try {
          ConvertPaneText("first\r\nsecond line\r\nxa\r\nlast\r\n", GetParam().dictionary,
                          *codePage, pane);
        } catch (const Error& error) {
          return std::string(error.what()) + "|" + pane;
        }
        return std::string("no failure|") + pane.substr(0, 100);
      },
      ChildLimits{false, kRunawayCap});
  ASSERT_EQ(result.exitCode, 0) << result.describe();
  EXPECT_EQ(result.report,
            "ok:" + std::string(kTextExceedsMemoCapacity) + "|first\r\nsecond line\r\n");
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB, " << result.addedRssKiB()
            << " KiB added by the work\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.addedRssKiB(), kPeakLimitKiB);
  }
}

std::string ExplosionName(const ::testing::TestParamInfo<Explosion>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, ExplosionTest, ::testing::ValuesIn(kExplosions),
                         ExplosionName);

// Many lines that each fit, together more than a pane: the result holds every
// whole line that fits and stops before the first one that does not.
TEST(ResultCapacity, StopsAtTheFirstLineThatNoLongerFits) {
  const std::string replacement(100 * 1024 - 3, 'b');
  const std::size_t lineBytes = replacement.size() + 2;
  const ChildResult result = RunInChild(
      [&] {
        const auto codePage = MakeCodePage("1252");
        std::string source;
        for (int i = 0; i < 1000; ++i) source += "a\r\n";
        std::string pane;
        try {
          ConvertPaneText(source, {"a - " + replacement}, *codePage, pane);
        } catch (const Error& error) {
          const bool wholeLines = pane.size() % lineBytes == 0 && pane == [&] {
            std::string expected;
            while (expected.size() < pane.size()) {
              expected += replacement + "\r\n";
            }
            return expected;
          }();
          return std::string(error.what()) + "|" + std::to_string(pane.size()) + "|" +
                 (wholeLines ? "whole lines" : "broken lines");
        }
        return std::string("no failure");
      },
      ChildLimits{false, kRunawayCap});
  ASSERT_EQ(result.exitCode, 0) << result.describe();
  const std::size_t fitting = kMemoCapacity / lineBytes;
  EXPECT_EQ(result.report, "ok:" + std::string(kTextExceedsMemoCapacity) + "|" +
                               std::to_string(fitting * lineBytes) + "|whole lines");
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.addedRssKiB(), kPeakLimitKiB);
  }
}

// A long line where the key occurs at every byte: converting it must cost a
// few copies of the line, not a record per occurrence.
TEST(ResultCapacity, DenseOccurrencesInOneLongLineKeepMemoryBounded) {
  const std::size_t length = kMemoCapacity * 3 / 4;
  const ChildResult result = RunInChild(
      [&] {
        const auto codePage = MakeCodePage("1252");
        std::string pane;
        ConvertPaneText(std::string(length, 'a'), {"a - b", "B - c"}, *codePage, pane);
        const bool right = pane.size() == length + 2 && pane.ends_with("\r\n") &&
                           pane.find_first_not_of('c') == length;
        return std::string(right ? "converted" : "wrong");
      },
      ChildLimits{false, kRunawayCap});
  ASSERT_EQ(result.exitCode, 0) << result.describe();
  EXPECT_EQ(result.report, "ok:converted");
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB, " << result.addedRssKiB()
            << " KiB added by the work\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.addedRssKiB(), kPeakLimitKiB);
  }
}

// Lines where keys occur at most bytes take the engine's one-pass rebuild;
// the result must still be exactly the entry-after-entry replace-all.
TEST(ResultCapacity, DenseOccurrencesConvertLikeTheReference) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbB-x\xe9\xc9";
  const LineList dictionary = {"a - b",  "ab - ",     "b - aa", "B - x",
                               "xx - A", "\xe9 - ab", "- - ",   "Aa - \xc9"};
  for (const char* page : {"1252", "utf-8", "932"}) {
    const auto codePage = MakeCodePage(page);
    std::string source;
    for (int line = 0; line < 3; ++line) {
      for (int i = 0; i < 150000; ++i) source += alphabet[random() % alphabet.size()];
      source += "\r\n";
    }
    std::string fast;
    std::string reference;
    ConvertPaneText(source, dictionary, *codePage, fast);
    ConvertPaneTextReference(source, dictionary, *codePage, reference);
    EXPECT_TRUE(fast == reference) << "in code page " << page;
  }
}

}  // namespace
}  // namespace qem::testing
