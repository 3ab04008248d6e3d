// The journal of a save in place: read back as written, and judging a file
// only as the save can have left it.

#include "platform/save_journal.h"

#include <gtest/gtest.h>

#include <string>

namespace qem {
namespace {

// Fills in the header side of a journal only, leaving its pieces and restoring flag at their
// defaults. Length and digest come from the same string, so a file holding exactly that string can
// be matched to the journal.
SaveJournal JournalFor(const std::string& old) {
  SaveJournal journal;
  journal.device = 2049;
  journal.file = 77;
  journal.bornSeconds = 1700000000;
  journal.bornNanoseconds = 5;
  // The line break and the spaces check that the header text carries any path without ending a
  // field or line early.
  journal.path = "/home/u/a folder\nwith a break/dic.txt";
  journal.oldLength = old.size();
  journal.oldDigest = ContentDigest(old);
  return journal;
}

TEST(SaveJournalTest, TheDigestDoesNotDependOnThePieces) {
  const std::string bytes = "The quick brown fox jumps over the lazy dog, twice or more.";
  // The bound is inclusive, so the first and the last round each add one empty piece, which must
  // leave the digest unchanged.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    ContentDigester digester;
    digester.add(std::string_view(bytes).substr(0, cut));
    digester.add(std::string_view(bytes).substr(cut));
    EXPECT_EQ(digester.value(), ContentDigest(bytes)) << cut;
  }
  EXPECT_NE(ContentDigest("ab"), ContentDigest("ba"));
  // Both are all zero bytes, so only a digest that takes the length into account tells them apart.
  EXPECT_NE(ContentDigest(std::string(8, '\0')), ContentDigest(std::string(9, '\0')));
}

TEST(SaveJournalTest, ReadsBackWhatWasWrittenAndDropsAHalfRecord) {
  const SaveJournal journal = JournalFor("old");
  const std::string records = JournalPieceRecords(std::string(5000, 'n'), 100);
  // The trailing "12 00ab" stands for a record whose writing was interrupted: it is dropped, and
  // the whole records before it still count.
  const auto read = ReadJournal(JournalHeaderText(journal) + records + "12 00ab");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->sameFileAs(journal));
  EXPECT_EQ(read->path, journal.path);
  EXPECT_EQ(read->oldLength, 3u);
  EXPECT_EQ(read->oldDigest, journal.oldDigest);
  // Cut where the alignment falls: 3996 bytes up to 4096, then the rest.
  ASSERT_EQ(read->pieces.size(), 2u);
  EXPECT_EQ(read->pieces[0].length, 3996u);
  EXPECT_EQ(read->pieces[1].length, 1004u);
  EXPECT_FALSE(read->restoring);
  // A header not whole is no journal.
  const std::string header = JournalHeaderText(journal);
  EXPECT_FALSE(ReadJournal(header.substr(0, header.size() - 1)));
  EXPECT_FALSE(ReadJournal("qem2txt save journal 2\n"));
}

TEST(SaveJournalTest, JudgesOnlyTheStatesTheSaveCanLeave) {
  const std::string old = "a - b\r\nc - d\r\n";
  // 6004 bytes, long enough to cross the alignment at 4096.
  const std::string next = std::string(6000, 'n') + "tail";
  SaveJournal journal = JournalFor(old);
  const auto withPieces = [&](const std::string& written) {
    SaveJournal copy = journal;
    // Two writes, at offsets 0 and 100, give pieces ending at 100, 4096 and 6004. Only these ends,
    // or an empty file, can pass for a cut short save.
    copy.pieces =
        ReadJournal(JournalHeaderText(journal) + JournalPieceRecords(written.substr(0, 100), 0) +
                    JournalPieceRecords(written.substr(100), 100))
            ->pieces;
    return copy;
  };
  const SaveJournal written = withPieces(next);
  SaveJournal restoring = written;
  // With this flag a beginning of the old content is also an expected state, since putting it back
  // can itself be interrupted.
  restoring.restoring = true;
  struct Case {
    const char* name;
    const SaveJournal* journal;
    std::string file;
    FileAgainstJournal expected;
  };
  // The altered byte keeps the length at 100, a piece end, so only the digest can reveal it; 50
  // bytes fail because they end inside the first piece.
  const Case cases[] = {
      {"the old content", &written, old, FileAgainstJournal::kOld},
      {"emptied", &written, "", FileAgainstJournal::kCutShort},
      {"the first piece", &written, next.substr(0, 100), FileAgainstJournal::kCutShort},
      {"up to the alignment", &written, next.substr(0, 4096), FileAgainstJournal::kCutShort},
      {"all of it", &written, next, FileAgainstJournal::kCutShort},
      {"within a piece", &written, next.substr(0, 50), FileAgainstJournal::kChanged},
      {"a byte changed", &written, "m" + next.substr(1, 99), FileAgainstJournal::kChanged},
      {"appended to", &written, next + "\r\n", FileAgainstJournal::kChanged},
      {"old, one byte more", &written, old + "x", FileAgainstJournal::kChanged},
      {"restoring, part of the old", &restoring, old.substr(0, 5), FileAgainstJournal::kCutShort},
      {"part of the old, no restore", &written, old.substr(0, 5), FileAgainstJournal::kChanged},
  };
  for (const Case& c : cases) {
    const auto reader = [](const std::string& bytes) {
      // The lambda refers to the caller's string without copying it, so that string must outlive
      // the call. A range past the end gives nullopt, not a shortened result.
      return [&bytes](std::uint64_t at, std::uint64_t length) -> std::optional<std::string> {
        if (at + length > bytes.size()) return std::nullopt;
        return bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
      };
    };
    // The second reader supplies the old bytes: the journal's digest covers the whole old content
    // and cannot confirm its first 5 bytes alone.
    EXPECT_EQ(JudgeFile(*c.journal, c.file.size(), reader(c.file), reader(old)), c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace qem
