// Bad input on every read path ends in the program's message or in the
// correct result, with memory bounded by a small multiple of a pane's
// capacity, whatever the size of the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/reference_model.h"
#include "tests/reliability/scratch.h"

namespace qem::testing {
namespace {

constexpr std::size_t kCapacity = kMemoCapacity;
constexpr std::uint64_t kLargerThanMemory = std::uint64_t{40} << 30;  // 40 GiB, sparse
// What any read may hold at its peak, and the address space cap that turns
// a runaway read into a failure instead of a machine out of memory.
constexpr long kPeakLimitKiB = static_cast<long>(4 * kCapacity / 1024);
constexpr std::size_t kAddressSpaceCap = std::size_t{2} << 30;

std::string PaneDigest(std::string_view text) {
  std::ostringstream digest;
  digest << text.size() << " bytes, #" << std::hex << Fingerprint(text);
  return digest.str();
}

std::string NoNulRandomBytes(std::size_t size) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

std::string EveryByteValue() {
  std::string bytes;
  for (int round = 0; round < 2; ++round) {
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    if (round == 0) bytes += '\0';
  }
  return bytes;
}

// An input file and what reading it must give. The expectations come from
// the reference model on the same bytes unless the row says otherwise.
struct ReadInput {
  const char* name;
  bool unprivileged;
  // Creates the file in `folder` and returns its name.
  std::function<std::string(const ScratchFolder& folder)> create;
  // The bytes the reference model sees; unused when the file cannot be read.
  std::function<std::string()> bytes;
  bool unreadable;       // "Cannot open file %s"
  bool exceedsCapacity;  // the pane cannot take it
};

void PrintTo(const ReadInput& input, std::ostream* out) { *out << input.name; }

std::string FileWith(const ScratchFolder& folder, const char* name, const std::string& bytes) {
  const std::string file = folder.file(name);
  WriteBytes(file, bytes);
  return file;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// More than a pane takes, ahead of a hole that makes the file 40 GiB.
std::string WideHead() { return std::string(kCapacity + (1 << 20), 'x'); }

const ReadInput kInputs[] = {
    {"Missing", false, [](const ScratchFolder& f) { return f.file("missing.qem"); }, nullptr, true,
     false},
    {"Folder", false,
     [](const ScratchFolder& f) {
       MakeFolder(f.file("folder.qem"));
       return f.file("folder.qem");
     },
     nullptr, true, false},
    {"NoReadPermission", true,
     [](const ScratchFolder& f) {
       const std::string file = FileWith(f, "secret.qem", "secret\r\n");
       SetMode(file, 0200);
       return file;
     },
     nullptr, true, false},
    {"Empty", false, [](const ScratchFolder& f) { return FileWith(f, "empty.qem", ""); },
     [] { return std::string(); }, false, false},
    {"EveryByteValue", false,
     [](const ScratchFolder& f) { return FileWith(f, "bytes.qem", EveryByteValue()); },
     EveryByteValue, false, false},
    {"RandomBytes", false,
     [](const ScratchFolder& f) {
       return FileWith(f, "random.qem", NoNulRandomBytes(1 << 20) + std::string("\0tail", 5));
     },
     [] { return NoNulRandomBytes(1 << 20) + std::string("\0tail", 5); }, false, false},
    {"RunOfCR", false,
     [](const ScratchFolder& f) { return FileWith(f, "cr.qem", std::string(1 << 20, '\r')); },
     [] { return std::string(1 << 20, '\r'); }, false, false},
    {"RunOfLF", false,
     [](const ScratchFolder& f) { return FileWith(f, "lf.qem", std::string(1 << 20, '\n')); },
     [] { return std::string(1 << 20, '\n'); }, false, false},
    {"RunOfLFCR", false,
     [](const ScratchFolder& f) { return FileWith(f, "lfcr.qem", Repeat("\n\r", 1 << 19)); },
     [] { return Repeat("\n\r", 1 << 19); }, false, false},
    {"RunOfNUL", false,
     [](const ScratchFolder& f) {
       return FileWith(f, "nul.qem", std::string(1 << 20, '\0') + "after");
     },
     [] { return std::string(1 << 20, '\0') + "after"; }, false, false},
    {"OneLineOf100MB", false,
     [](const ScratchFolder& f) { return FileWith(f, "long.qem", std::string(100 << 20, 'q')); },
     [] { return std::string(100 << 20, 'q'); }, false, true},
    {"ExactlyTheCapacity", false,
     [](const ScratchFolder& f) { return FileWith(f, "full.qem", std::string(kCapacity, 'x')); },
     [] { return std::string(kCapacity, 'x'); }, false, false},
    {"OneByteOverTheCapacity", false,
     [](const ScratchFolder& f) {
       return FileWith(f, "over.qem", std::string(kCapacity + 1, 'x'));
     },
     [] { return std::string(kCapacity + 1, 'x'); }, false, true},
    {"BreakFillsTheCapacity", false,
     [](const ScratchFolder& f) {
       return FileWith(f, "fills.qem", std::string(kCapacity - 2, 'x') + "\n");
     },
     [] { return std::string(kCapacity - 2, 'x') + "\n"; }, false, false},
    {"BreakPassesTheCapacity", false,
     [](const ScratchFolder& f) {
       return FileWith(f, "passes.qem", std::string(kCapacity - 1, 'x') + "\n");
     },
     [] { return std::string(kCapacity - 1, 'x') + "\n"; }, false, true},
    {"SparseLargerThanMemory", false,
     [](const ScratchFolder& f) {
       MakeSparseFile(f.file("sparse.qem"), "", kLargerThanMemory);
       return f.file("sparse.qem");
     },
     [] { return std::string(); }, false, false},
    {"SparseLargerThanMemoryAfterText", false,
     [](const ScratchFolder& f) {
       MakeSparseFile(f.file("sparse-text.qem"), WideHead(), kLargerThanMemory);
       return f.file("sparse-text.qem");
     },
     WideHead, false, true},
};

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
  limits.extraAddressSpace = kAddressSpaceCap;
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
                                            ::testing::ValuesIn(kInputs)),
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
