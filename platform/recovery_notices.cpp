/*
 * Builds the recovery messages and keeps a process-wide list of notices until someone takes them.
 * Adding and taking lock the same mutex, and taking empties the list, so a notice is handed out
 * once.
 */
#include "platform/recovery_notices.h"

#include <mutex>
#include <utility>

namespace qem {
namespace {

// A local static is made at first use, so a notice can be added even while other statics are still
// being set up.
std::mutex& NoticesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold NoticesMutex for as long as they use the reference.
std::vector<RecoveryNotice>& Notices() {
  static std::vector<RecoveryNotice> notices;
  return notices;
}

}  // namespace

std::string RestoredAfterCutShortSaveMessage(std::string_view fileName) {
  return "A save of " + std::string(fileName) + " was cut short; its old content has been put back";
}

std::string ChangedAfterCutShortSaveMessage(std::string_view fileName, std::string_view keptName) {
  return std::string(fileName) + " has changed since a save of it was cut short and is left " +
         "as it is; its old content is kept in " + std::string(keptName);
}

std::string OtherUsersCutShortSaveMessage(std::string_view fileName, std::string_view user,
                                          std::string_view copyName) {
  return std::string(fileName) + " may hold a save by user " + std::string(user) +
         " that was cut short; that user's copy of its old content is " + std::string(copyName);
}

void AddRecoveryNotice(std::string notice) {
  const std::lock_guard<std::mutex> lock(NoticesMutex());
  // The empty second field marks the file as whole.
  Notices().push_back({std::move(notice), {}});
}

void AddFileInDoubtNotice(std::string notice, std::string keptCopy) {
  const std::lock_guard<std::mutex> lock(NoticesMutex());
  Notices().push_back({std::move(notice), std::move(keptCopy)});
}

std::vector<RecoveryNotice> TakeRecoveryOutcomes() {
  const std::lock_guard<std::mutex> lock(NoticesMutex());
  return std::exchange(Notices(), {});
}

std::vector<std::string> TakeRecoveryNotices() {
  std::vector<std::string> texts;
  // Takes no lock here: TakeRecoveryOutcomes locks the mutex, which is not recursive. The keptCopy
  // names are dropped.
  for (RecoveryNotice& notice : TakeRecoveryOutcomes()) texts.push_back(std::move(notice.text));
  return texts;
}

}  // namespace qem
