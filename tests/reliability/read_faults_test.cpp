// Bad input on every read path ends in the program's message or in the
// correct result, with memory bounded by a small multiple of a pane's
// capacity, whatever the size of the file.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/read_inputs.h"
#include "tests/reliability/reference_model.h"
#include "tests/reliability/scratch.h"

namespace qem::testing {
namespace {

// What any read may add at its peak (a runaway read meets kRunawayCap and
// fails instead of taking the machine's memory).
constexpr long kPeakLimitKiB = static_cast<long>(4 * kMemoCapacity / 1024);

// The read paths: the dictionary file, and a file set into a pane (Load and
// the command-line file).
enum class ReadPath { kReadLineList, kLoadDictionary, kReadPaneText };

std::string ReadThrough(ReadPath path, const std::string& file) {
  const auto codePage = MakeCodePage("1252");
  switch (path) {
    case ReadPath::kReadLineList: {
      LineList lines{"stale line"};
      ReadLineList(file, lines);
      return FingerprintLines(lines);
    }
    case ReadPath::kLoadDictionary: {
      LineList lines{"stale line"};
      LoadDictionary(lines, file);
      return FingerprintLines(lines);
    }
    case ReadPath::kReadPaneText:
      return PaneDigest(ReadPaneText(file, *codePage));
  }
  return {};
}

std::string Expected(ReadPath path, const ReadInput& input, const std::string& file) {
  if (input.unreadable) return "error:" + CannotOpenFileMessage(file);
  const std::string bytes = input.bytes();
  if (path != ReadPath::kReadPaneText) {
    return "ok:" + FingerprintLines(reference::SplitIntoLines(bytes));
  }
  if (input.exceedsCapacity) return "error:" + std::string(kTextExceedsMemoCapacity);
  return "ok:" + PaneDigest(reference::NormalisePaneText(bytes, *MakeCodePage("1252")));
}

const char* PathName(ReadPath path) {
  switch (path) {
    case ReadPath::kReadLineList:
      return "ReadLineList";
    case ReadPath::kLoadDictionary:
      return "LoadDictionary";
    case ReadPath::kReadPaneText:
      return "ReadPaneText";
  }
  return "";
}

void PrintTo(ReadPath path, std::ostream* out) { *out << PathName(path); }

using ReadCase = std::tuple<ReadPath, ReadInput>;

class ReadInputTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadInputTest, EndsInItsMessageOrTheCorrectResultWithBoundedMemory) {
  const auto& [path, input] = GetParam();
  if (input.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder folder;
  const std::string file = input.create(folder);

  ChildLimits limits;
  limits.unprivileged = input.unprivileged;
  limits.extraAddressSpace = kRunawayCap;
  const ChildResult result = RunInChild([&] { return ReadThrough(path, file); }, limits);

  ASSERT_EQ(result.exitCode, 0) << result.describe();
  EXPECT_EQ(result.report, Expected(path, input, file));
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB, " << result.addedRssKiB()
            << " KiB added by the work\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.addedRssKiB(), kPeakLimitKiB) << "memory not bounded";
  }
}

std::string ReadCaseName(const ::testing::TestParamInfo<ReadCase>& info) {
  return std::string(PathName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryReadPath, ReadInputTest,
                         ::testing::Combine(::testing::Values(ReadPath::kReadLineList,
                                                              ReadPath::kLoadDictionary,
                                                              ReadPath::kReadPaneText),
                                            ::testing::ValuesIn(ReadInputs())),
                         ReadCaseName);

// A failed read leaves what the caller had: the list of a failed load of a
// dictionary, and a pane's text (the caller keeps it when ReadPaneText throws).
TEST(ReadFailure, LeavesTheTargetListUntouched) {
  ScratchFolder folder;
  LineList lines{"kept - 1", "kept - 2"};
  EXPECT_THROW(ReadLineList(folder.file("missing"), lines), Error);
  EXPECT_EQ(lines, (LineList{"kept - 1", "kept - 2"}));
}

}  // namespace
}  // namespace qem::testing
