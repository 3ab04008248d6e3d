#include "core/engine/conversion_plan.h"

#include <gtest/gtest.h>

#include "core/engine/fast_converter.h"

namespace qem {
namespace {

using Scan = ConversionPlan::BlockScanKind;

// The decision table of docs/engine.md, case by case.
TEST(ConversionPlan, DecidedOnceByTheDictionaryAndTheCodePage) {
  struct Case {
    const char* codePage;
    LineList dictionary;
    Scan blockScan;
    bool tail;
    bool bytewise;
    bool segments;
    bool cascade;
  };
  const Case cases[] = {
      // Words to words: blocks by bytes, nothing cascades.
      {"1252", {"ab - xy", "cd - z"}, Scan::Bytes, false, true, false, false},
      // A transliteration table: its single-byte letters applied while writing.
      {"1251", {"\xF8\xF7 - shch", "\xE0 - a", "\xE1 - b"}, Scan::Bytes, true, true, false, false},
      // A replacement that feeds a later key: segments between the bytes no
      // key holds, met first by the cells of the cascade.
      {"1252", {"a - b", "b - a"}, Scan::Bytes, false, true, true, true},
      // A key holding a line break: no blocks.
      {"1252", {"a\nb - x", "x - a"}, Scan::None, false, true, true, true},
      // Multi-byte pages: by characters where the keys are one- and
      // two-byte characters (more keys than the literal search takes).
      {"utf-8",
       {"\xD0\xB6 - zh", "\xD0\xB0 - a", "\xD0\xB1 - b", "\xD0\xB2 - v", "\xD0\xB3 - g"},
       Scan::Characters,
       false,
       false,
       false,
       false},
      // A three-byte character in a key: by bytes of an upper-cased copy.
      {"utf-8", {"\xE2\x82\xAC - euro"}, Scan::UpperCased, false, false, false, false},
      // A double-byte page has no barrier: no segments, even when it cascades.
      {"932", {"\x82\x60 - a", "a - \x82\x60"}, Scan::UpperCased, false, false, false, false},
      // UTF-8 cascades go by segments, met first by the line converter.
      {"utf-8", {"\xD0\xB6 - a", "a - \xD0\xB6"}, Scan::UpperCased, false, false, true, false},
  };
  for (const Case& c : cases) {
    const auto codePage = MakeCodePage(c.codePage);
    const FastDictionary fast(c.dictionary, *codePage, KeySearch::Automaton);
    const ConversionPlan& plan = fast.plan();
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.dictionary[0] << "\n"
                                    << plan.describe());
    EXPECT_EQ(plan.blockScan, c.blockScan);
    EXPECT_EQ(plan.tail(), c.tail);
    EXPECT_EQ(plan.bytewiseLines, c.bytewise);
    EXPECT_EQ(plan.segments, c.segments);
    EXPECT_EQ(plan.segmentCascade, c.cascade);
    EXPECT_EQ(fast.blockScan() != nullptr,
              c.blockScan == Scan::Bytes || c.blockScan == Scan::UpperCased);
    EXPECT_EQ(fast.characterScan() != nullptr, c.blockScan == Scan::Characters);
  }
}

TEST(ConversionPlan, TheDirectSearchPlansNothingElse) {
  const auto codePage = MakeCodePage("1252");
  const FastDictionary fast({"a - b", "b - c"}, *codePage, KeySearch::Direct);
  EXPECT_FALSE(fast.plan().blocks());
  EXPECT_FALSE(fast.plan().segments);
  EXPECT_EQ(fast.plan().describe(),
            "entries: 2\nkey search: direct (each entry's key in turn, no automaton)\n");
}

TEST(ConversionPlan, DescribesEachChoiceAndItsThresholds) {
  const auto codePage = MakeCodePage("1252");
  EngineTuning tuning;
  tuning.memoSlots = 16;
  const FastDictionary fast({"a - b", "b - c", "x - y"}, *codePage, KeySearch::Automaton, tuning);
  const std::string text = fast.plan().describe();
  for (const char* part :
       {"entries: 3\n", "key search: automaton, dense", "blocks: by bytes", "tail: entries 1 to 2",
        "lines: byte-wise mode up to 65536 bytes", "segments: ", "cells", "memo of 16 slots"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
}

}  // namespace
}  // namespace qem
