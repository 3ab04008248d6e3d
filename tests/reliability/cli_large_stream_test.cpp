// qem2txt-cli on an input far larger than memory, fed through a pipe and
// read back through another: every byte of the result checked, and the
// command's peak memory the same as for a small input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch.h"

namespace qem::testing {
namespace {

// The size the environment variable `name` gives in megabytes, or else
// `usual` MB; under AddressSanitizer, which runs the whole suite again at a
// fraction of the speed, `sanitized` MB.
std::size_t MegabytesOr(const char* name, std::size_t usual, std::size_t sanitized) {
  if (const char* megabytes = std::getenv(name)) {
    return static_cast<std::size_t>(std::strtoull(megabytes, nullptr, 10)) << 20;
  }
  return (kUnderAddressSanitizer ? sanitized : usual) << 20;
}

// 10 GB unless QEM_LARGE_STREAM_MB says otherwise.
std::size_t StreamBytes() { return MegabytesOr("QEM_LARGE_STREAM_MB", 10240, 512); }

// Words that the dictionary replaces in about every second place, in mixed
// case, with LF and CR LF breaks: the work of a real conversion.
struct Workload {
  LineList dictionary;
  std::string block;  // whole lines, ending with a break
};

Workload MakeWorkload() {
  static const char* const kSyllables[] = {"ka", "sho", "ri", "tun", "me", "la", "zu", "pe"};
  std::mt19937 random(2026);
  auto word = [&](int syllables) {
    std::string w;
    for (int i = 0; i < syllables; ++i) w += kSyllables[random() % std::size(kSyllables)];
    return w;
  };
  Workload work;
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) {
    keys.push_back(word(2 + i % 2));
    work.dictionary.push_back(keys.back() + " - <" + std::to_string(i) + ">");
  }
  while (work.block.size() < (std::size_t{4} << 20)) {
    std::string line;
    for (int i = 0, n = 3 + static_cast<int>(random() % 12); i < n; ++i) {
      std::string w = random() % 2 != 0 ? keys[random() % keys.size()] : word(1);
      if (random() % 4 == 0) std::transform(w.begin(), w.end(), w.begin(), ::toupper);
      line += w + ' ';
    }
    work.block += line + (random() % 3 == 0 ? "\n" : "\r\n");
  }
  return work;
}

// What each block of the workload converts to.
std::string ConvertedBlock(const Workload& work) {
  const auto codePage = MakeCodePage("1252");
  std::string converted;
  ConvertPaneText(NormalisePaneText(work.block, *codePage), work.dictionary, *codePage, converted);
  return converted;
}

// Writes `block` `count` times into the FIFO `fifo`, then closes it.
void Feed(const std::string& fifo, std::string_view block, std::size_t count) {
  const int source = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  for (std::size_t i = 0; source >= 0 && i < count; ++i) {
    std::string_view rest = block;
    while (!rest.empty()) {
      const ssize_t written = write(source, rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  if (source >= 0) close(source);
}

// Where the first byte of `file` differs from `expected` repeated, read in
// pieces; npos when none does. `total` gets the file's size.
std::size_t FirstMismatchInRepeats(int file, const std::string& expected, std::size_t& total) {
  std::string buffer(std::size_t{1} << 20, '\0');
  total = 0;
  std::size_t firstMismatch = std::string::npos;
  for (;;) {
    const ssize_t got = read(file, buffer.data(), buffer.size());
    if (got <= 0) break;
    for (std::size_t i = 0;
         i < static_cast<std::size_t>(got) && firstMismatch == std::string::npos;) {
      const std::size_t at = (total + i) % expected.size();
      const std::size_t span = std::min(static_cast<std::size_t>(got) - i, expected.size() - at);
      if (std::memcmp(buffer.data() + i, expected.data() + at, span) != 0)
        firstMismatch = total + i;
      i += span;
    }
    total += static_cast<std::size_t>(got);
  }
  return firstMismatch;
}

TEST(CliLargeStream, ConvertsFarMoreThanMemoryAtConstantMemory) {
  const Workload work = MakeWorkload();
  const std::string expected = ConvertedBlock(work);
  const std::size_t blocks = std::max<std::size_t>(1, StreamBytes() / work.block.size());

  ScratchFolder folder;
  WriteBytes(folder.file("words.dic"), JoinLines(work.dictionary));
  const std::string in = folder.file("in.fifo");
  const std::string out = folder.file("out.fifo");
  ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
  // Open for reading first, so that the command's side opens at once.
  const int result = open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(result, 0);
  fcntl(result, F_SETFL, 0);

  const auto start = std::chrono::steady_clock::now();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  Program program(
      {QEM_CLI, "-c", "1252", "-d", folder.file("words.dic"), "-j", std::to_string(cores)}, {}, in,
      out);
  std::thread feeder([&] { Feed(in, work.block, blocks); });

  // Each block of input gives `expected`, so the result is checked as it comes.
  std::size_t total = 0;
  const std::size_t firstMismatch = FirstMismatchInRepeats(result, expected, total);
  close(result);
  feeder.join();
  const ChildResult run = program.wait();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(run.exitCode, 0) << run.describe();
  EXPECT_EQ(firstMismatch, std::string::npos) << "the result differs at byte " << firstMismatch;
  EXPECT_EQ(total, blocks * expected.size());
  const double inputBytes = static_cast<double>(blocks * work.block.size());
  std::cout << "[ stream   ] " << inputBytes / 1e9 << " GB in " << seconds << " s ("
            << inputBytes / 1e9 / seconds << " GB/s) on " << cores << " threads, peak "
            << run.peakRssKiB << " KiB\n";
  // The runs in flight, the dictionary and the program: the same for any size.
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(run.peakRssKiB, 256 * 1024) << "memory not constant";
  }
}

// 1.5 GB unless QEM_LARGE_FILE_MB says otherwise (it goes to disk and is
// read back); less under AddressSanitizer.
std::size_t FileBytes() { return MegabytesOr("QEM_LARGE_FILE_MB", 1536, 256); }

// `-o FILE` writes the result as it comes instead of holding it for the end.
TEST(CliLargeStream, WritesAFileOfAnySizeAtConstantMemory) {
  const Workload work = MakeWorkload();
  const std::string expected = ConvertedBlock(work);
  const std::size_t blocks = std::max<std::size_t>(1, FileBytes() / work.block.size());

  ScratchFolder folder;
  WriteBytes(folder.file("words.dic"), JoinLines(work.dictionary));
  const std::string in = folder.file("in.fifo");
  const std::string out = folder.file("out.txt");
  ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
  WriteBytes(out, "the old result\r\n");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  Program program({QEM_CLI, "-c", "1252", "-d", folder.file("words.dic"), "-j",
                   std::to_string(cores), "-o", out},
                  {}, in);
  std::thread feeder([&] { Feed(in, work.block, blocks); });
  feeder.join();
  const ChildResult run = program.wait();
  ASSERT_EQ(run.exitCode, 0) << run.describe();

  const int result = open(out.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(result, 0);
  std::size_t total = 0;
  const std::size_t firstMismatch = FirstMismatchInRepeats(result, expected, total);
  close(result);
  ::unlink(out.c_str());
  EXPECT_EQ(firstMismatch, std::string::npos) << "the result differs at byte " << firstMismatch;
  EXPECT_EQ(total, blocks * expected.size());
  std::cout << "[ -o file  ] " << static_cast<double>(total) / 1e9 << " GB written, peak "
            << run.peakRssKiB << " KiB\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(run.peakRssKiB, 256 * 1024) << "memory not constant";
  }
}

}  // namespace
}  // namespace qem::testing
