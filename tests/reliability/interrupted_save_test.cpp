// A save killed at any moment, or two saves at the same moment, leave
// "dic.txt" as one complete dictionary -- never a mix, never a stub -- or,
// for a save in place cut short, its backup whole beside it; and the next
// successful save leaves nothing else behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// The ways a save goes: a new file renamed over the old one; in place, for a
// file with a second name; in place by an ordinary user, for a file in a
// folder that takes no new file (the backup then goes to the user's state
// folder).
struct SaveWay {
  const char* name;
  bool secondName;
  bool lockedFolder;
  int rounds;
};

void PrintTo(const SaveWay& way, std::ostream* out) { *out << way.name; }

class InterruptedSave : public ::testing::TestWithParam<SaveWay> {};

// Our backups of `target`'s old content, wherever they are.
std::vector<std::string> BackupsIn(const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    if (!Exists(folder)) continue;
    for (const std::string& name : FolderEntries(folder)) {
      if (name.find(".qem2txt-backup-") != std::string::npos) found.push_back(folder + "/" + name);
    }
  }
  return found;
}

TEST_P(InterruptedSave, SigkillAtRandomMomentsLeavesOldOrNewContent) {
  const SaveWay& way = GetParam();
  if (way.lockedFolder && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder folder;
  ScratchFolder stateHome;
  SetMode(stateHome.path(), 0777);
  const std::string state = stateHome.path() + "/qem2txt";
  const std::string dic = folder.file("dic.txt");
  const std::string second = folder.file("second name.txt");
  const std::map<std::string, std::string> versions = {
      {"old", JoinLines(BigDictionary(0, kLines))},
      {"new1", JoinLines(BigDictionary(1, kLines))},
      {"new2", JoinLines(BigDictionary(2, kLines))},
  };
  WriteBytes(dic, versions.at("old"));
  std::vector<std::string> names = {"dic.txt"};
  if (way.secondName) {
    ASSERT_EQ(::link(dic.c_str(), second.c_str()), 0);
    names.push_back("second name.txt");
  }
  if (way.lockedFolder) {
    SetMode(dic, 0666);
    SetMode(folder.path(), 0555);
  }
  // Writers and the saves between kills run as the way needs, their backups
  // going to a state folder of this test's own.
  const EnvironmentSetting stateFolderSet("XDG_STATE_HOME", stateHome.path());
  ChildLimits limits;
  limits.unprivileged = way.lockedFolder;
  auto saveOld = [&] {
    return RunProgram({QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "0"}, limits);
  };

  // Kill within the span of a few saves, so that some kills land before the
  // first save ends and others during the second or third.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram({QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1"}, limits).exitCode,
            0);
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  ASSERT_EQ(saveOld().exitCode, 0);

  std::mt19937 random(4242);
  // One timed save is only a guess on a busy machine: when a stretch of
  // rounds has met only one outcome, the span the kills fall in is narrowed
  // (all new: they come too late) or widened (all old: too early).
  long long span = 3 * oneSave.count();
  std::map<std::string, int> seen;
  for (int round = 0; round < way.rounds; ++round) {
    if (round > 0 && round % 10 == 0) {
      if (seen["old"] == 0) span = std::max<long long>(span / 2, 1);
      if (seen["new"] == 0) span *= 2;
    }
    Program writer({QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1", "2", "--loop"},
                   limits);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<long long>(0, span)(random)));
    writer.kill(SIGKILL);
    const ChildResult result = writer.wait();
    ASSERT_EQ(result.signal, SIGKILL) << result.describe();

    // The file holds a whole version; or, cut short mid-write in place, a
    // backup holds the whole version it had before.
    const std::string found = Identify(ReadBytes(dic), versions);
    const std::vector<std::string> backups = BackupsIn({folder.path(), state});
    if (found.empty()) {
      ASSERT_EQ(backups.size(), 1u) << "round " << round << ": dic.txt is neither old nor new";
      ASSERT_FALSE(Identify(ReadBytes(backups[0]), versions).empty())
          << "round " << round << ": the backup of a write cut short is not whole";
      ++seen["cut short, backup whole"];
    } else {
      ++seen[found.starts_with("new") ? "new" : "old"];
    }
    if (way.secondName) {
      ASSERT_EQ(ReadBytes(second), ReadBytes(dic)) << "round " << round;
    }

    const ChildResult next = saveOld();
    ASSERT_EQ(next.exitCode, 0) << next.describe();
    ASSERT_EQ(ReadBytes(dic), versions.at("old"));
    ASSERT_EQ(FolderEntries(folder.path()), names)
        << "round " << round << ": something is left after a successful save";
    ASSERT_EQ(Exists(state) ? FolderEntries(state) : std::vector<std::string>{},
              std::vector<std::string>{})
        << "round " << round << ": something is left in the state folder after a successful save";
  }
  SetMode(folder.path(), 0755);
  std::cout << "[ kills    ] " << way.rounds << " kills, one save " << oneSave.count()
            << " us; found old " << seen["old"] << ", new " << seen["new"]
            << ", cut short with the backup whole " << seen["cut short, backup whole"]
            << " times\n";
  // Both outcomes must have happened, or the kills never met a save at work.
  EXPECT_GT(seen["old"], 0);
  EXPECT_GT(seen["new"], 0);
}

std::string SaveWayName(const ::testing::TestParamInfo<SaveWay>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryWay, InterruptedSave,
                         ::testing::Values(SaveWay{"ByRename", false, false, 150},
                                           SaveWay{"InPlaceForASecondName", true, false, 80},
                                           SaveWay{"InPlaceInALockedFolder", false, true, 80}),
                         SaveWayName);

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
