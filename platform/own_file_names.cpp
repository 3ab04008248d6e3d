/*
 * Puts together the marked names a save gives its own files, and takes such names apart again.
 * Base, prefix and random part are made separately, to be joined in that order; ReadOwnFileName
 * checks the same pieces from front to back, so a change of layout must be made on both sides.
 * Only text is handled, no file is touched.
 */
#include "platform/own_file_names.h"

#include <random>

namespace qem {
namespace {

constexpr std::string_view kTemporaryMarker = ".qem2txt-tmp-";
constexpr std::string_view kBackupMarker = ".qem2txt-backup-";
constexpr std::string_view kJournalMarker = ".qem2txt-journal-";
// ReadOwnFileName has no branch for this marker, so a kept backup is not taken for a leftover.
constexpr std::string_view kKeptMarker = ".qem2txt-old-";
constexpr std::size_t kRandomLength = 8;
constexpr std::size_t kLongestBase = 180;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Takes a decimal number and the '-' after it off the front of `text`.
std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  std::uint64_t value = 0;
  // Nineteen digits cannot overflow 64 bits, as 9999999999999999999 is below 2^64. A twentieth
  // digit stops the loop and then fails the test for '-'. From "42-7-x" the result is 42, with
  // "7-x" left in `text`.
  while (digits < text.size() && digits < 19 && IsDigit(text[digits])) {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= text.size() || text[digits] != '-') return std::nullopt;
  text.remove_prefix(digits + 1);
  return value;
}

}  // namespace

std::string OwnFileBase(std::string_view targetName) {
  const std::size_t cut = targetName.find_last_of("/\\:");
  const std::string_view name =
      cut == std::string_view::npos ? targetName : targetName.substr(cut + 1);
  return std::string(name.substr(0, kLongestBase));
}

std::string OwnFilePrefix(std::string_view base, OwnFileKind kind, std::string_view identity,
                          std::uint64_t pid) {
  std::string prefix = "." + std::string(base);
  if (kind != OwnFileKind::kTemporary) {
    prefix += std::string(kind == OwnFileKind::kBackup ? kBackupMarker : kJournalMarker) +
              std::string(identity) + "-";
  } else {
    prefix += kTemporaryMarker;
  }
  return prefix + std::to_string(pid) + "-";
}

std::string OwnFileRandomPart() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random(std::random_device{}());
  // Both bounds are included, and sizeof counts the closing zero: 63 - 2 = 61 is the index of the
  // last of the 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string part(kRandomLength, ' ');
  for (char& c : part) c = kLetters[pick(random)];
  return part;
}

std::string IdentityText(std::uint64_t device, std::uint64_t file) {
  return std::to_string(device) + "-" + std::to_string(file);
}

std::string KeptBackupName(std::string_view base) {
  return std::string(base) + std::string(kKeptMarker) + OwnFileRandomPart();
}

std::optional<OwnFileName> ReadOwnFileName(std::string_view entry, std::string_view base) {
  // An entry too short for the base gives a shorter substr, which compares unequal, so its length
  // needs no test first.
  if (!entry.starts_with('.') || entry.substr(1, base.size()) != base) return std::nullopt;
  entry.remove_prefix(1 + base.size());
  OwnFileName own;
  const bool backup = entry.starts_with(kBackupMarker);
  if (backup || entry.starts_with(kJournalMarker)) {
    own.kind = backup ? OwnFileKind::kBackup : OwnFileKind::kJournal;
    entry.remove_prefix(backup ? kBackupMarker.size() : kJournalMarker.size());
    const std::string_view identity = entry;
    if (!TakeNumber(entry) || !TakeNumber(entry)) return std::nullopt;
    // Both numbers and their dashes are gone from `entry` by now, so the difference in length
    // measures the identity. For "5-77-1234-abcdefgh" that is 18 - 13 - 1 = 4 characters, "5-77";
    // the 1 drops the dash behind it.
    own.identity = std::string(identity.substr(0, identity.size() - entry.size() - 1));
  } else if (entry.starts_with(kTemporaryMarker)) {
    entry.remove_prefix(kTemporaryMarker.size());
  } else {
    return std::nullopt;
  }
  const auto pid = TakeNumber(entry);
  // The random part must end the name, so one with anything added, such as ".bak", is refused.
  if (!pid || *pid == 0 || entry.size() != kRandomLength) return std::nullopt;
  for (const char c : entry) {
    if (!IsLetterOrDigit(c)) return std::nullopt;
  }
  own.maker = *pid;
  return own;
}

std::optional<OwnFileName> ReadAnyOwnFileName(std::string_view entry, std::string& base) {
  // The base may hold our marker itself: each place it appears is tried, the
  // last first.
  for (std::size_t at = entry.rfind(".qem2txt-"); at != std::string_view::npos && at > 1;
       at = entry.rfind(".qem2txt-", at - 1)) {
    const std::string_view candidate = entry.substr(1, at - 1);
    if (auto own = ReadOwnFileName(entry, candidate)) {
      base = std::string(candidate);
      return own;
    }
  }
  return std::nullopt;
}

std::string PartnerOwnFileName(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  const std::size_t from = cut == std::string_view::npos ? 0 : cut + 1;
  for (const auto& [mine, partner] :
       {std::pair{kBackupMarker, kJournalMarker}, std::pair{kJournalMarker, kBackupMarker}}) {
    const std::size_t at = name.rfind(mine);
    // A marker found before the last component belongs to a folder's name, and swapping it would
    // point to another folder.
    if (at == std::string_view::npos || at < from) continue;
    return std::string(name.substr(0, at)) + std::string(partner) +
           std::string(name.substr(at + mine.size()));
  }
  return {};
}

}  // namespace qem
