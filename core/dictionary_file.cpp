#include "core/dictionary_file.h"

#include <cstring>
#include <functional>

#include "core/dictionary.h"
#include "core/dictionary_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/update_lock.h"

namespace qem {
namespace {

std::uint64_t Digest(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

}  // namespace

std::string DictionaryNotPlainTextMessage(std::string_view fileName, std::string_view why) {
  return "Dictionary not saved: " + std::string(fileName) + " " + std::string(why);
}

std::string DictionaryBusyMessage(std::string_view fileName) {
  return "Dictionary not saved: another instance keeps " + std::string(fileName) + " locked";
}

std::string DictionaryNotReadMessage(std::string_view fileName) {
  return "Dictionary not saved: cannot open file " + std::string(fileName);
}

bool DictionaryFile::readNow(Contents& contents) const {
  // A save killed while writing in place may have left the file half
  // written; its backup gives back the last whole content.
  RestoreAbandonedSave(fileName_);
  contents.stamp = StampOf(fileName_);
  if (contents.stamp.kind != FileStamp::Kind::Regular) return false;
  try {
    contents.bytes = ReadLineFileBytes(fileName_);
  } catch (const Error&) {
    return false;
  }
  // A file written while it was read is taken as changed from any stamp.
  if (StampOf(fileName_) != contents.stamp) contents.stamp = FileStamp{};
  return true;
}

void DictionaryFile::load(LineList& list) {
  list.clear();
  changes_.clear();
  found_ = Found::Unreadable;
  notWhole_.clear();
  Contents contents;
  if (!readNow(contents)) {
    if (contents.stamp.kind == FileStamp::Kind::Missing) found_ = Found::Nothing;
    throw Error(ErrorKind::Open, CannotOpenFileMessage(fileName_));
  }
  list = SplitIntoLines(contents.bytes);
  found_ = Found::Lines;
  stamp_ = contents.stamp;
  digest_ = Digest(contents.bytes);
  notWhole_ = WhyLinesCannotHold(contents.bytes);
}

void DictionaryFile::mergeAndWrite(LineList lines) const {
  const std::vector<ChangeConflict> conflicts = changes_.applyTo(lines, codePage_);
  SaveDictionary(lines, fileName_);
  // Saved; the user is told what the run's changes were made over.
  if (!conflicts.empty()) {
    throw Error(ErrorKind::DictionaryChangedElsewhere,
                ChangeConflictsMessage(fileName_, conflicts));
  }
}

void DictionaryFile::saveAtExit(const LineList& list) {
  // Another instance may be doing the same: one read, merge and write at a time.
  const FileUpdateLock lock(fileName_, lockPatience_);
  const bool changed = !changes_.empty();
  // Never merged without the lock: another instance that keeps it may be
  // writing the file right now.
  if (!lock.held()) {
    if (changed || found_ == Found::Nothing) {
      throw Error(ErrorKind::DictionaryBusy, DictionaryBusyMessage(fileName_));
    }
    return;
  }
  Contents now;
  const bool readable = readNow(now);

  if (!readable) {
    if (now.stamp.kind == FileStamp::Kind::Missing) {
      // Still missing: a new file with the run's entries. Removed since it
      // was read: only what the run added.
      if (found_ == Found::Nothing) return SaveDictionary(list, fileName_);
      if (changed) mergeAndWrite({});
      return;
    }
    // There but unreadable: never replaced. After a failed load the
    // skipped save is said even without changes.
    if (changed || found_ == Found::Unreadable)
      throw Error(ErrorKind::DictionaryNotRead, DictionaryNotReadMessage(fileName_));
    return;
  }

  const bool unchanged =
      found_ == Found::Lines && now.stamp == stamp_ && Digest(now.bytes) == digest_;
  if (unchanged) {
    if (notWhole_.empty()) return SaveDictionary(list, fileName_);
  } else if (!changed) {
    return;  // someone else's version, and nothing of ours to add
  }
  if (const std::string why = WhyLinesCannotHold(now.bytes); !why.empty()) {
    if (changed) {
      throw Error(ErrorKind::DictionaryNotPlainText, DictionaryNotPlainTextMessage(fileName_, why));
    }
    return;
  }
  LineList lines = SplitIntoLines(now.bytes);
  now.bytes = std::string();  // not needed any more, and maybe large
  mergeAndWrite(std::move(lines));
}

}  // namespace qem
