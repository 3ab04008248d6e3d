// The fast engine against the reference on random texts and dictionaries:
// every line, every pane, every capacity, every thread count must give the
// same bytes and the same capacity stop.

#include <gtest/gtest.h>

#include <memory>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "core/engine/pane_conversion.h"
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
    const FastDictionary fast(dictionary, *codePage_);
    FastLineConverter converter(fast);
    for (int i = 0; i < 4; ++i) {
      std::string line = maker.word(0, 16);
      if (maker.chance(10)) line += maker.chance(50) ? "\n" : "\r";
      // Small alphabets make texts explode; a modest limit keeps that cheap.
      const std::size_t limit =
          maker.chance(30) ? static_cast<std::size_t>(maker.number(0, 40)) : std::size_t{1} << 14;
      const Outcome expected =
          Capture([&](std::string& out) { out = ConvertLine(line, compiled, limit); });
      const Outcome actual =
          Capture([&](std::string& out) { out = std::string(converter.convert(line, limit)); });
      ASSERT_EQ(actual, expected) << "seed " << seed << " limit " << limit << "\n"
                                  << Describe(dictionary, line);
    }
  }
}

TEST_P(Differential, PanesMatchTheReferenceForEveryThreadCount) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 7919u);
    const LineList dictionary = maker.dictionary(10);
    const std::string text = maker.paneText(12, 10);
    const std::size_t capacity =
        maker.chance(40) ? static_cast<std::size_t>(maker.number(0, 120)) : kMemoCapacity;
    const Outcome expected = Capture([&](std::string& out) {
      ConvertPaneTextReference(text, dictionary, *codePage_, out, capacity);
    });
    const Outcome single = Capture([&](std::string& out) {
      ConvertPaneTextFast(text, dictionary, *codePage_, out, capacity);
    });
    ASSERT_EQ(single, expected) << "seed " << seed << " capacity " << capacity << "\n"
                                << Describe(dictionary, text);
    for (const unsigned threads : {2u, 5u}) {
      ParallelConversionOptions options;
      options.threads = threads;
      options.chunkBytes = static_cast<std::size_t>(maker.number(1, 30));
      const Outcome parallel = Capture([&](std::string& out) {
        ConvertPaneTextParallel(text, dictionary, *codePage_, out, capacity, options);
      });
      ASSERT_EQ(parallel, expected)
          << "seed " << seed << " threads " << threads << " capacity " << capacity << "\n"
          << Describe(dictionary, text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, Differential, testing::ValuesIn(test::Alphabets()),
                         [](const testing::TestParamInfo<test::Alphabet>& param) {
                           std::string name = param.param.codePage;
                           return name == "utf-8" ? std::string("utf8") : "cp" + name;
                         });

}  // namespace
}  // namespace qem
