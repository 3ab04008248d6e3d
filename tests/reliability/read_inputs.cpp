/*
 * Builds the table of hostile inputs and the digest that compares pane texts. In a case, create
 * puts the file on disk for the code under test, and bytes later gives the reference model the
 * content up to any hole, so the two have to agree byte for byte. The tests read the flags
 * unreadable and exceedsCapacity to choose between an expected message and an expected result.
 */
#include "tests/reliability/read_inputs.h"

#include <random>
#include <sstream>

#include "core/textlines.h"

namespace qem::testing {
namespace {

constexpr std::size_t kCapacity = kMemoCapacity;
constexpr std::uint64_t kLargerThanMemory = std::uint64_t{40} << 30;  // 40 GiB, sparse

// The fixed seed makes two calls of one size return the same bytes, which RandomBytes needs:
// create calls this for the file and bytes calls it again for the expectation.
std::string NoNulRandomBytes(std::size_t size) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

// Gives 255 + 1 + 255 = 511 bytes; a reader that runs past the NUL in the middle shows up by the
// second round. SplitIntoLines gets three lines: values 1 to 9, then 11 and 12 after the LF, then
// 14 to 255 after the CR.
std::string EveryByteValue() {
  std::string bytes;
  for (int round = 0; round < 2; ++round) {
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    if (round == 0) bytes += '\0';
  }
  return bytes;
}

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

}  // namespace

std::string PaneDigest(std::string_view text) {
  std::ostringstream digest;
  // The size goes out before std::hex, which stays on for the rest of the stream. An empty text
  // gives "0 bytes, #cbf29ce484222325".
  digest << text.size() << " bytes, #" << std::hex << Fingerprint(text);
  return digest.str();
}

const std::vector<ReadInput>& ReadInputs() {
  // Where unreadable is true, bytes is an empty function and calling it would throw, so the flag
  // has to be tested first.
  static const std::vector<ReadInput> inputs = {
      {"Missing", false, [](const ScratchFolder& f) { return f.file("missing.qem"); }, nullptr,
       true, false},
      {"Folder", false,
       [](const ScratchFolder& f) {
         MakeFolder(f.file("folder.qem"));
         return f.file("folder.qem");
       },
       nullptr, true, false},
      {"NoReadPermission", true,
       [](const ScratchFolder& f) {
         const std::string file = FileWith(f, "secret.qem", "secret\r\n");
         // Root reads a file whatever its mode bits, so this case has its reader run unprivileged.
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
         // The length 5 keeps the leading NUL; built from the pointer alone, the string would be
         // empty.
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
         // The LF becomes CR LF in a pane, so (capacity - 2) + 2 fills it exactly, although the
         // file is one byte shorter.
         return FileWith(f, "fills.qem", std::string(kCapacity - 2, 'x') + "\n");
       },
       [] { return std::string(kCapacity - 2, 'x') + "\n"; }, false, false},
      {"BreakPassesTheCapacity", false,
       [](const ScratchFolder& f) {
         // The file has exactly the capacity, yet its pane text needs (capacity - 1) + 2, one byte
         // too many.
         return FileWith(f, "passes.qem", std::string(kCapacity - 1, 'x') + "\n");
       },
       [] { return std::string(kCapacity - 1, 'x') + "\n"; }, false, true},
      {"SparseLargerThanMemory", false,
       [](const ScratchFolder& f) {
         // A hole reads as NUL bytes, so the text ends at byte 0 and an empty string is the whole
         // expectation for 40 GiB.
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
  return inputs;
}

}  // namespace qem::testing
