// A save killed at any moment, or two saves at the same moment, leave
// "dic.txt" as one complete dictionary -- never a mix, never a stub -- and
// the next successful save leaves nothing else beside it.

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "core/dictionary.h"
#include "core/textlines.h"
#include "tests/reliability/big_dictionary.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch.h"

namespace qem::testing {
namespace {

constexpr std::size_t kLines = 60000;  // about 3 MB

// Which of the known versions the file holds, or "" for anything else.
std::string Identify(const std::string& bytes, const std::map<std::string, std::string>& versions) {
  for (const auto& [name, content] : versions) {
    if (bytes == content) return name;
  }
  return "";
}

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TEST(InterruptedSave, SigkillAtRandomMomentsLeavesOldOrNewFile) {
  ScratchFolder folder;
  const std::string dic = folder.file("dic.txt");
  const std::map<std::string, std::string> versions = {
      {"old", JoinLines(BigDictionary(0, kLines))},
      {"new1", JoinLines(BigDictionary(1, kLines))},
      {"new2", JoinLines(BigDictionary(2, kLines))},
  };
  const LineList old = BigDictionary(0, kLines);
  SaveDictionary(old, dic);

  // Kill within the span of a few saves, so that some kills land before the
  // first save ends and others during the second or third.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram({QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1"}).exitCode, 0);
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  SaveDictionary(old, dic);

  std::mt19937 random(4242);
  std::uniform_int_distribution<long long> delay(0, 3 * oneSave.count());
  std::map<std::string, int> seen;
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    Program writer({QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1", "2", "--loop"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    writer.kill(SIGKILL);
    const ChildResult result = writer.wait();
    ASSERT_EQ(result.signal, SIGKILL) << result.describe();

    const std::string found = Identify(ReadBytes(dic), versions);
    ASSERT_FALSE(found.empty()) << "round " << round << ": dic.txt is neither old nor new";
    ++seen[found];

    SaveDictionary(old, dic);
    ASSERT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"dic.txt"})
        << "round " << round << ": a temporary file is left after a successful save";
  }
  std::cout << "[ kills    ] " << kRounds << " kills, one save " << oneSave.count()
            << " us; found old " << seen["old"] << ", new " << seen["new1"] + seen["new2"]
            << " times\n";
  // Both outcomes must have happened, or the kills never met a save at work.
  EXPECT_GT(seen["old"], 0);
  EXPECT_GT(seen["new1"] + seen["new2"], 0);
}

TEST(ConcurrentSave, TwoWritersAtOnceLeaveOneCompleteDictionary) {
  ScratchFolder folder;
  const std::string dic = folder.file("dic.txt");
  const std::map<std::string, std::string> versions = {
      {"first", JoinLines(BigDictionary(1, kLines))},
      {"second", JoinLines(BigDictionary(2, kLines))},
  };
  SaveDictionary(BigDictionary(0, kLines), dic);
  std::map<std::string, int> seen;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const std::string startAt = std::to_string(NowNs() + 50'000'000);
    Program first({QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1", "--start-at", startAt});
    Program second(
        {QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "2", "--start-at", startAt});
    const ChildResult a = first.wait();
    const ChildResult b = second.wait();
    ASSERT_EQ(a.exitCode, 0) << a.describe();
    ASSERT_EQ(b.exitCode, 0) << b.describe();
    const std::string found = Identify(ReadBytes(dic), versions);
    ASSERT_FALSE(found.empty()) << "round " << round << ": dic.txt is a mix or a stub";
    ++seen[found];
    ASSERT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"dic.txt"});
  }
  std::cout << "[ races    ] " << kRounds << " rounds: first won " << seen["first"]
            << ", second won " << seen["second"] << "\n";
}

}  // namespace
}  // namespace qem::testing
