/*
 * Keeps the paths of temporary files in a fixed static table, where a signal handler can read them
 * without a lock or an allocation. PendingFile takes a slot through three states, and
 * RemovePendingFiles unlinks what it finds ready; two atomic integers carry the count of in-place
 * writes and the noted signal.
 */
#include "platform/pending_files.h"

#include <atomic>
#include <cstring>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace qem {
namespace {

constexpr int kSlots = 16;
constexpr std::size_t kLongestPath = 4096;

// A slot is claimed (kFilling) while its path is copied in and only then
// marked kReady, so a signal handler never reads half a path.
enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kLongestPath + 1] = {};
};

Slot slots[kSlots];
std::atomic<int> inPlaceWrites{0};
std::atomic<int> quitSignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

}  // namespace

PendingFile::PendingFile(std::string_view path) noexcept : slot_(-1) {
  if (path.empty() || path.size() > kLongestPath) return;
  for (int i = 0; i < kSlots; ++i) {
    // Set anew for each slot, because a failed exchange overwrites it with the state it found.
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.data(), path.size());
    slots[i].path[path.size()] = '\0';
    slots[i].state.store(kReady);
    slot_ = i;
    return;
  }
}

PendingFile::~PendingFile() {
  if (slot_ >= 0) slots[slot_].state.store(kFree);
}

#ifndef _WIN32
SignalsHeld::SignalsHeld() noexcept {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

// Restoring the whole earlier mask lets these objects nest: an inner one leaves the signals
// blocked for the outer.
SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
#else
SignalsHeld::SignalsHeld() noexcept {}
SignalsHeld::~SignalsHeld() {}
#endif

// A count, not a flag, as several scopes may live at once; writing is over only when the last one
// ends.
InPlaceWriteScope::InPlaceWriteScope() noexcept { inPlaceWrites.fetch_add(1); }
InPlaceWriteScope::~InPlaceWriteScope() { inPlaceWrites.fetch_sub(1); }
bool InPlaceWriteUnderWay() noexcept { return inPlaceWrites.load() > 0; }
void NoteQuitSignal(int signalNumber) noexcept { quitSignal.store(signalNumber); }
int QuitSignal() noexcept { return quitSignal.load(); }

void RemovePendingFiles() noexcept {
#ifndef _WIN32
  for (Slot& slot : slots) {
    if (slot.state.load() == kReady) ::unlink(slot.path);
  }
#endif
}

}  // namespace qem
