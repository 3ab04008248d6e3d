#include "ui/convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "core/dictionary_changes.h"
#include "core/dictionary_file.h"
#include "core/dictionary_text.h"
#include "fakes.h"
#include "platform/errors.h"

namespace qem {
namespace {

namespace fs = std::filesystem;
using testing::FakeChooser;
using testing::FakeCursor;
using testing::FakeEntryDialog;
using testing::FakeErrorDisplay;
using testing::FakePane;

// Binary mode and the explicit size let CR, LF and NUL bytes reach the disk exactly as given; the
// old content is dropped.
void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder with the program's "dic.txt" and the main window over fakes.
class Form1Test : public ::testing::Test {
 public:
  // The process id and the test name keep test processes that run side by side out of each other's
  // folders. Clearing the folder first removes what an earlier process with the same id may have
  // left.
  Form1Test()
      : folder_(fs::temp_directory_path() /
                ("qem-ui-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        codePage_(MakeCodePage("1252")) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~Form1Test() override { fs::remove_all(folder_); }

  fs::path path(const char* name) const { return folder_ / name; }
  fs::path dicPath() const { return path("dic.txt"); }

  TForm1& form(std::string commandLineFile = "") {
    form_ = std::make_unique<TForm1>(
        Form1Controls{memo1, memo2, openDialog, saveDialog, cursor, errors},
        Form1Settings{*codePage_, dicPath().string(), std::move(commandLineFile)});
    form2_ = std::make_unique<TForm2>(dialog);
    form_->attachForm2(*form2_);
    return *form_;
  }

  // Runs a handler that must fail and returns its message.
  template <typename Handler>
  std::string failureOf(Handler handler) {
    // Only Error counts as the expected failure; another exception passes through and fails the
    // test. If nothing is thrown, the failure is recorded and the empty return value lets the test
    // go on to its comparison.
    try {
      handler();
    } catch (const Error& error) {
      return error.what();
    }
    ADD_FAILURE() << "the handler did not fail";
    return {};
  }

  FakePane memo1, memo2;
  FakeChooser openDialog, saveDialog;
  FakeCursor cursor;
  FakeEntryDialog dialog;
  FakeErrorDisplay errors;  // what a handler says without failing

 private:
  // Members are destroyed in reverse order, so both windows go before the code page and the fakes
  // that they were built with.
  fs::path folder_;
  std::unique_ptr<CodePage> codePage_;
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TForm2> form2_;
};

TEST_F(Form1Test, StartsWithoutArgumentWithTheDictionaryLoaded) {
  // LF and CR LF are mixed, one line is empty and the last has no line end: this must give four
  // lines, with the one lacking a separator kept as it is.
  WriteFile(dicPath(), "a - b\nno separator\r\n\r\nc - d");
  TForm1& f = form();
  f.FormCreate();
  EXPECT_EQ(*f.DicList, (LineList{"a - b", "no separator", "", "c - d"}));
  EXPECT_EQ(memo1.text(), "");
  EXPECT_EQ(memo2.text(), "");
  EXPECT_EQ(cursor.busyCount, 0);
}

TEST_F(Form1Test, StartsWithAFileAndConvertsIt) {
  WriteFile(dicPath(), "ab - Q\r\n");
  // A lone CR ends a line as LF does, giving three lines. Keys match without regard to case, so
  // both "Ab" and "aB" turn into Q. The source pane gets no line end after "last", while the
  // result pane ends each line with CR LF.
  WriteFile(path("in.qem"), "xAbyaBz\nab\rlast");
  TForm1& f = form(path("in.qem").string());
  f.FormCreate();
  EXPECT_EQ(memo1.text(), "xAbyaBz\r\nab\r\nlast");
  EXPECT_EQ(memo2.text(), "xQyQz\r\nQ\r\nlast\r\n");
  EXPECT_EQ(memo2.replaceCount, 1);  // the result is set once
  EXPECT_FALSE(cursor.busy);
}

TEST_F(Form1Test, AMissingDictionaryStopsTheStartBeforeTheFile) {
  WriteFile(path("in.qem"), "text");
  TForm1& f = form(path("in.qem").string());
  EXPECT_EQ(failureOf([&] { f.FormCreate(); }), "Cannot open file " + dicPath().string());
  // The list object exists even after a failed load, only empty, and the start file has not been
  // read.
  ASSERT_TRUE(f.DicList);
  EXPECT_TRUE(f.DicList->empty());
  EXPECT_EQ(memo1.text(), "");
  EXPECT_EQ(memo2.text(), "");
}

TEST_F(Form1Test, AMissingStartFileIsReportedAsTypedAndLeavesThePanesEmpty) {
  WriteFile(dicPath(), "a - b\r\n");
  TForm1& f = form("missing.qem");
  // The relative name appears in the message unchanged, not as a full path. The dictionary is
  // loaded before the start file, so its entry is there in spite of the failure.
  EXPECT_EQ(failureOf([&] { f.FormCreate(); }), "Cannot open file missing.qem");
  EXPECT_EQ(*f.DicList, LineList{"a - b"});
  EXPECT_EQ(memo1.text(), "");
  EXPECT_EQ(memo2.text(), "");
}

TEST_F(Form1Test, LoadReplacesTheSourceAndConvertsAtOnce) {
  // Entries apply in list order, each to the result of the one before: "a" becomes "b" by the
  // first and "c" by the second.
  WriteFile(dicPath(), "a - b\r\nb - c\r\n");
  WriteFile(path("in.qem"), "a\n\nxyz\n");
  TForm1& f = form();
  f.FormCreate();
  memo1.setText("old source");
  memo2.setText("edited by hand");
  openDialog.answer = path("in.qem").string();
  f.Button1Click();
  EXPECT_EQ(memo1.text(), "a\r\n\r\nxyz\r\n");
  EXPECT_EQ(memo2.text(), "c\r\n\r\nxyz\r\n");
  EXPECT_EQ(cursor.busyCount, 1);
  EXPECT_FALSE(cursor.busy);
}

TEST_F(Form1Test, ACancelledLoadChangesNothing) {
  WriteFile(dicPath(), "a - b\r\n");
  TForm1& f = form();
  f.FormCreate();
  memo1.setText("source");
  memo2.setText("result");
  // No answer has been set, which the fake chooser treats as a cancelled dialog.
  f.Button1Click();
  EXPECT_EQ(openDialog.runs, 1);
  EXPECT_EQ(memo1.text(), "source");
  EXPECT_EQ(memo2.text(), "result");
  EXPECT_EQ(cursor.busyCount, 0);
}

TEST_F(Form1Test, AFailedLoadKeepsTheSourceAndRunsNoConversion) {
  WriteFile(dicPath(), "a - b\r\n");
  TForm1& f = form();
  f.FormCreate();
  memo1.setText("source");
  memo2.setText("result");

  openDialog.answer = path("missing.qem").string();
  EXPECT_EQ(failureOf([&] { f.Button1Click(); }), "Cannot open file " + *openDialog.answer);

  // One byte more than the pane may hold. The file can be read, so this failure comes from the
  // size check and not from opening.
  WriteFile(path("huge.txt"), std::string(kMemoCapacity + 1, 'a'));
  openDialog.answer = path("huge.txt").string();
  EXPECT_EQ(failureOf([&] { f.Button1Click(); }), "Text exceeds memo capacity");

  EXPECT_EQ(memo1.text(), "source");
  EXPECT_EQ(memo2.text(), "result");
  // Both loads failed before a conversion began, so the busy cursor was never shown.
  EXPECT_EQ(cursor.busyCount, 0);
}

TEST_F(Form1Test, SaveWritesTheResultPaneByteForByte) {
  WriteFile(dicPath(), "");
  TForm1& f = form();
  f.FormCreate();
  // The length 18 is 6 + 2 + 6 + 2 + 2 bytes. The byte E9 is not valid UTF-8 in this place, so any
  // recoding on the way to the file would show.
  const std::string result("line \xE9\r\nsecond\r\n\r\n", 18);
  memo2.setText(result);
  saveDialog.answer = path("out.txt").string();
  f.Button2Click();
  EXPECT_EQ(ReadFile(path("out.txt")), result);

  memo2.clear();  // an empty result pane gives an empty file, replacing the old one
  f.Button2Click();
  EXPECT_TRUE(fs::exists(path("out.txt")));
  EXPECT_EQ(ReadFile(path("out.txt")), "");
}

TEST_F(Form1Test, SaveCancelledOrFailed) {
  WriteFile(dicPath(), "");
  TForm1& f = form();
  f.FormCreate();
  memo2.setText("result\r\n");
  f.Button2Click();  // cancelled
  EXPECT_EQ(saveDialog.runs, 1);

  // The parent folder does not exist, so creating the file fails; the result pane must keep its
  // text so that the user can save elsewhere.
  saveDialog.answer = path("no-such-folder/out.txt").string();
  EXPECT_EQ(failureOf([&] { f.Button2Click(); }), "Cannot create file " + *saveDialog.answer);
  EXPECT_EQ(memo2.text(), "result\r\n");
}

TEST_F(Form1Test, ReloadDiscardsChangesAndLeavesTheResult) {
  WriteFile(dicPath(), "a - b\r\n");
  WriteFile(path("in.qem"), "a");
  TForm1& f = form(path("in.qem").string());
  f.FormCreate();
  // This entry is only in memory. Reloading must read the file again and drop it, without
  // converting: the pane still shows the result from the start.
  f.DicList->push_back("a - z");
  f.Button5Click();
  EXPECT_EQ(*f.DicList, LineList{"a - b"});
  EXPECT_EQ(memo2.text(), "b\r\n");
}

TEST_F(Form1Test, AFailedReloadLeavesTheListEmpty) {
  WriteFile(dicPath(), "a - b\r\n");
  TForm1& f = form();
  f.FormCreate();
  fs::remove(dicPath());
  EXPECT_EQ(failureOf([&] { f.Button5Click(); }), "Cannot open file " + dicPath().string());
  // The old entries are not kept when the reload fails; the list is emptied and stays so.
  EXPECT_TRUE(f.DicList->empty());
}

TEST_F(Form1Test, ReConvertRebuildsTheResultUnderTheBusyCursor) {
  // An entry with nothing after its separator deletes its key. Pairs are taken from the left
  // without overlap, so "aaa" gives "xa" and then "a". The capital X in "XaX" is deleted too,
  // because matching ignores case.
  WriteFile(dicPath(), "aa - x\r\nno separator\r\nx - \r\n");
  TForm1& f = form();
  f.FormCreate();
  memo1.setText("aaaa\r\naaa\r\n\r\nXaX");
  memo2.setText("edited by hand");
  f.Action2Execute();
  EXPECT_EQ(memo2.text(), "\r\na\r\n\r\na\r\n");  // xx, xa, "", XaX, then every x deleted
  EXPECT_EQ(memo1.text(), "aaaa\r\naaa\r\n\r\nXaX");
  EXPECT_EQ(cursor.busyCount, 1);
  EXPECT_FALSE(cursor.busy);

  // An empty source gives an empty result, not a single line end.
  memo1.clear();
  f.Action2Execute();
  EXPECT_EQ(memo2.text(), "");
}

TEST_F(Form1Test, AFailedReConvertKeepsTheLinesDoneSoFar) {
  // Each source line grows a hundredfold: the result passes the capacity part-way.
  WriteFile(dicPath(), "a - " + std::string(100, 'b') + "\r\n");
  TForm1& f = form();
  f.FormCreate();
  // 100,000 letters become 10,000,000, or 10,000,002 bytes with the line end, so all ten lines
  // would need 100,000,020 bytes.
  const std::string sourceLine(100'000, 'a');
  std::string source;
  for (int i = 0; i < 10; ++i) source += sourceLine + "\r\n";
  memo1.setText(source);

  EXPECT_EQ(failureOf([&] { f.Action2Execute(); }), "Text exceeds memo capacity");
  EXPECT_FALSE(cursor.busy);
  const std::string done = memo2.text();
  const std::string convertedLine = std::string(10'000'000, 'b') + "\r\n";
  // A remainder would mean that a line was cut: the pane must hold whole converted lines only, as
  // many as fit into the capacity.
  ASSERT_EQ(done.size() % convertedLine.size(), 0u);
  const std::size_t lines = done.size() / convertedLine.size();
  EXPECT_EQ(lines, kMemoCapacity / convertedLine.size());
  // Compares slices in place and stops at the first wrong one, which avoids both copies and a
  // failure message of many megabytes.
  for (std::size_t i = 0; i < lines; ++i) {
    ASSERT_EQ(done.compare(i * convertedLine.size(), convertedLine.size(), convertedLine), 0);
  }
}

// A result that a failed conversion cut off is never saved as if it were
// whole: Save says so and writes nothing, until a conversion completes.
TEST_F(Form1Test, SaveRefusesAResultCutOffByTheCapacity) {
  WriteFile(dicPath(), "a - " + std::string(100, 'b') + "\r\n");
  TForm1& f = form();
  f.FormCreate();
  std::string source;
  for (int i = 0; i < 100; ++i) source += std::string(10'000, 'a') + "\r\n";
  memo1.setText(source);  // 100 MB converted: over the capacity after 67 lines
  EXPECT_EQ(failureOf([&] { f.Action2Execute(); }), "Text exceeds memo capacity");
  ASSERT_FALSE(memo2.text().empty());  // the lines done, as the failure left them

  WriteFile(path("out.txt"), "older result");
  saveDialog.answer = path("out.txt").string();
  EXPECT_EQ(failureOf([&] { f.Button2Click(); }),
            "The result is incomplete: Text exceeds memo capacity");
  EXPECT_EQ(saveDialog.runs, 0);
  EXPECT_EQ(ReadFile(path("out.txt")), "older result");

  memo1.setText("a\r\na");
  f.Action2Execute();
  f.Button2Click();
  const std::string line = std::string(100, 'b') + "\r\n";
  EXPECT_EQ(ReadFile(path("out.txt")), line + line);
}

TEST_F(Form1Test, EditDictionaryTakesTheSourceSelection) {
  WriteFile(dicPath(), "ABC - x\r\nabc - y\r\n");
  TForm1& f = form();
  f.FormCreate();
  // The two keys differ only in case. The exact match must win, so the second entry is the one
  // shown and changed.
  memo1.selection = "abc";
  dialog.user = [](LineEdit&, LineEdit& replacement) {
    replacement.setText("z");
    return ModalResult::Ok;
  };
  memo2.setText("old result");
  f.Action1Execute();
  ASSERT_EQ(dialog.shown.size(), 1u);
  // The key exists already, so the dialog locks it and offers only the replacement for editing.
  EXPECT_TRUE(dialog.shown[0].keyReadOnly);
  EXPECT_EQ(dialog.shown[0].replacement, "y");
  EXPECT_EQ(*f.DicList, (LineList{"ABC - x", "abc - z"}));
  EXPECT_EQ(memo2.text(), "old result");                     // only the next ReConvert applies it
  EXPECT_EQ(ReadFile(dicPath()), "ABC - x\r\nabc - y\r\n");  // written only at exit
}

TEST_F(Form1Test, EditDictionaryNeedsTheEntryDialog) {
  WriteFile(dicPath(), "");
  TForm1 f(Form1Controls{memo1, memo2, openDialog, saveDialog, cursor, errors},
           Form1Settings{*MakeCodePage("1252"), dicPath().string(), ""});
  f.FormCreate();
  EXPECT_THROW(f.Action1Execute(), std::logic_error);
}

TEST_F(Form1Test, ExitWritesTheListWithCrLfAndReleasesIt) {
  WriteFile(dicPath(), "a - b\nno separator\n\nc - d");
  TForm1& f = form();
  f.FormCreate();
  // The four lines go back in their order, the empty one and the one without a separator included,
  // each ended by CR LF, the last one too.
  f.FormDestroy();
  EXPECT_FALSE(f.DicList);
  EXPECT_EQ(ReadFile(dicPath()), "a - b\r\nno separator\r\n\r\nc - d\r\n");
}

TEST_F(Form1Test, AFailedExitSaveIsReportedAndTheListReleased) {
  fs::create_directory(path("gone"));
  TForm1 f(Form1Controls{memo1, memo2, openDialog, saveDialog, cursor, errors},
           Form1Settings{*MakeCodePage("1252"), (path("gone") / "dic.txt").string(), ""});
  EXPECT_THROW(f.FormCreate(), Error);  // missing: the exit would write a new one
  fs::remove(path("gone"));
  EXPECT_EQ(failureOf([&] { f.FormDestroy(); }),
            "Cannot create file " + (path("gone") / "dic.txt").string());
  EXPECT_FALSE(f.DicList);
}

// Edit Dictionary on `key`, typing `replacement` and pressing Ok.
void EditEntry(Form1Test& t, TForm1& f, const std::string& key, const std::string& replacement) {
  // Action1Execute takes the key from the selection in the source pane, so it has to be set before
  // the call.
  t.memo1.selection = key;
  // The function stays stored in the fake after EditEntry returns, so it holds its own copy of the
  // replacement.
  t.dialog.user = [replacement](LineEdit&, LineEdit& field) {
    field.setText(replacement);
    return ModalResult::Ok;
  };
  f.Action1Execute();
}

// What each exit does with "dic.txt": it writes the list when the file is
// as it was read (or still missing), makes the run's changes again on a file
// that changed on disk meanwhile, and never rewrites a file that it could
// not read or whose lines do not hold it whole.
TEST_F(Form1Test, ExitSaveRules) {
  struct Case {
    const char* name;
    std::function<void(Form1Test&)> beforeStart;
    std::function<void(Form1Test&, TForm1&)> duringRun;
    std::optional<std::string> file;  // the bytes after the exit; nullopt: a folder or missing
    std::string message;              // what the exit says ("" for nothing)
  };
  auto write = [](std::string bytes) {
    return [bytes](Form1Test& t) { WriteFile(t.dicPath(), bytes); };
  };
  auto nothing = [](Form1Test&, TForm1&) {};
  auto addEntry = [](Form1Test& t, TForm1& f) { EditEntry(t, f, "new", "entry"); };
  auto makeFolder = [](Form1Test& t) {
    fs::remove_all(t.dicPath());
    fs::create_directory(t.dicPath());
  };
  // Another instance's exit save (or the user's editor) while this one runs.
  auto writtenMeanwhile = [](std::string bytes, bool addToo) {
    return [bytes, addToo](Form1Test& t, TForm1& f) {
      if (addToo) EditEntry(t, f, "new", "entry");
      WriteFile(t.dicPath(), bytes);
    };
  };
  const std::string notRead = "Dictionary not saved: cannot open file ";
  const std::string utf16(
      "\xFF\xFE"
      "a\0 \0-\0 \0b\0\r\0\n\0",
      16);
  const Case cases[] = {
      {"a good file, nothing changed: written back with CR LF", write("a - b\nc - d"), nothing,
       "a - b\r\nc - d\r\n", ""},
      {"a good file, an entry added", write("a - b"), addEntry, "a - b\r\nnew - entry\r\n", ""},
      {"a good file, a replacement changed", write("a - b\r\nk - v\r\n"),
       [](Form1Test& t, TForm1& f) { EditEntry(t, f, "k", "w"); }, "a - b\r\nk - w\r\n", ""},
      {"no file at start, nothing added: a new empty one", [](Form1Test&) {}, nothing, "", ""},
      {"no file at start, an entry added", [](Form1Test&) {}, addEntry, "new - entry\r\n", ""},
      {"an unreadable file at start, an entry added: kept and said", makeFolder, addEntry,
       std::nullopt, notRead},
      {"an unreadable file at start, nothing added: the skipped save is said", makeFolder, nothing,
       std::nullopt, notRead},
      {"an unreadable file at start, readable by the exit: the entry merged", makeFolder,
       [](Form1Test& t, TForm1& f) {
         EditEntry(t, f, "new", "entry");
         fs::remove(t.dicPath());
         WriteFile(t.dicPath(), "theirs - 1\n");
       },
       "theirs - 1\r\nnew - entry\r\n", ""},
      {"an unreadable file at start, readable by the exit, nothing added: left", makeFolder,
       [](Form1Test& t, TForm1&) {
         fs::remove(t.dicPath());
         WriteFile(t.dicPath(), "theirs - 1\n");
       },
       "theirs - 1\n", ""},
      {"a failed load mended by a good reload", makeFolder,
       [](Form1Test& t, TForm1& f) {
         fs::remove(t.dicPath());
         WriteFile(t.dicPath(), "c - d");
         f.Button5Click();
       },
       "c - d\r\n", ""},
      {"a reload failed on an existing file", write("a - b"),
       [&](Form1Test& t, TForm1& f) {
         fs::rename(t.dicPath(), t.path("saved"));
         fs::create_directory(t.dicPath());
         EXPECT_THROW(f.Button5Click(), Error);
         addEntry(t, f);
       },
       std::nullopt, notRead},
      {"a reload failed on a deleted file", write("a - b"),
       [](Form1Test& t, TForm1& f) {
         fs::remove(t.dicPath());
         EXPECT_THROW(f.Button5Click(), Error);
       },
       "", ""},
      {"a reload drops the run's changes", write("a - b"),
       [](Form1Test& t, TForm1& f) {
         EditEntry(t, f, "new", "entry");
         f.Button5Click();
         WriteFile(t.dicPath(), "theirs - 1\r\n");
       },
       "theirs - 1\r\n", ""},
      {"changed on disk, nothing changed in the run: left as it is now", write("a - b\r\n"),
       writtenMeanwhile("a - b\nother - x", false), "a - b\nother - x", ""},
      {"changed on disk, an entry added: both kept", write("a - b\r\n"),
       writtenMeanwhile("a - b\nother - x", true), "a - b\r\nother - x\r\nnew - entry\r\n", ""},
      {"changed on disk to the same size within the same time: still merged", write("a - 1\r\n"),
       [](Form1Test& t, TForm1& f) {
         const auto time = fs::last_write_time(t.dicPath());
         EditEntry(t, f, "new", "entry");
         WriteFile(t.dicPath(), "a - 2\r\n");
         fs::last_write_time(t.dicPath(), time);
       },
       "a - 2\r\nnew - entry\r\n", ""},
      {"changed on disk, the entry added there too: added once", write("a - b\r\n"),
       writtenMeanwhile("a - b\r\nNEW - ENTRY\r\n", true), "a - b\r\nNEW - ENTRY\r\n", ""},
      {"changed on disk, a replacement changed: made on the new version",
       write("x - 0\r\nk - v\r\n"),
       [](Form1Test& t, TForm1& f) {
         EditEntry(t, f, "k", "w");
         WriteFile(t.dicPath(), "first - 1\r\nk - v\r\nlast - 2\r\n");
       },
       "first - 1\r\nk - w\r\nlast - 2\r\n", ""},
      {"changed on disk, the same entry changed there: this run's change on top, and said",
       write("k - v\r\n"),
       [](Form1Test& t, TForm1& f) {
         EditEntry(t, f, "k", "w");
         WriteFile(t.dicPath(), "k - theirs\r\nz - 1\r\n");
       },
       "k - w\r\nz - 1\r\n", "Dictionary saved to "},
      {"changed on disk, the changed entry removed there: added again", write("k - v\r\n"),
       [](Form1Test& t, TForm1& f) {
         EditEntry(t, f, "k", "w");
         WriteFile(t.dicPath(), "z - 1\r\n");
       },
       "z - 1\r\nk - w\r\n", ""},
      {"deleted during the run, nothing changed: stays deleted", write("a - b"),
       [](Form1Test& t, TForm1&) { fs::remove(t.dicPath()); }, std::nullopt, ""},
      {"deleted during the run, an entry added: only the run's entry", write("a - b"),
       [](Form1Test& t, TForm1& f) {
         EditEntry(t, f, "new", "entry");
         fs::remove(t.dicPath());
       },
       "new - entry\r\n", ""},
      {"no file at start, written meanwhile, nothing added: left", [](Form1Test&) {},
       writtenMeanwhile("theirs - 1", false), "theirs - 1", ""},
      {"no file at start, written meanwhile, an entry added: merged", [](Form1Test&) {},
       writtenMeanwhile("theirs - 1", true), "theirs - 1\r\nnew - entry\r\n", ""},
      {"a NUL byte, nothing changed: kept byte for byte",
       write(std::string("a - b\r\n\0c - d\n", 15)), nothing, std::string("a - b\r\n\0c - d\n", 15),
       ""},
      {"a NUL byte at the very end: kept", write(std::string("a - b\r\n\0", 8)), nothing,
       std::string("a - b\r\n\0", 8), ""},
      {"a NUL byte, an entry added: kept and said", write(std::string("a - b\0c - d", 12)),
       addEntry, std::string("a - b\0c - d", 12), "Dictionary not saved: "},
      {"UTF-16 text, nothing changed: kept", write(utf16), nothing, utf16, ""},
      {"UTF-16 text, an entry added: kept and said", write(utf16), addEntry, utf16,
       "Dictionary not saved: "},
      {"changed on disk to text with a NUL, an entry added: kept and said", write("a - b\r\n"),
       writtenMeanwhile(std::string("x\0y", 3), true), std::string("x\0y", 3),
       "Dictionary not saved: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dicPath());
    fs::remove_all(path("saved"));
    c.beforeStart(*this);
    TForm1& f = form();
    try {
      f.FormCreate();
    } catch (const Error&) {
    }
    c.duringRun(*this, f);
    std::string message;
    try {
      f.FormDestroy();
    } catch (const Error& error) {
      message = error.what();
    }
    EXPECT_FALSE(f.DicList);
    if (c.message.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message);
      EXPECT_NE(message.find(dicPath().string()), std::string::npos) << message;
    }
    if (c.file) {
      ASSERT_TRUE(fs::is_regular_file(dicPath()));
      EXPECT_EQ(ReadFile(dicPath()), *c.file);
    } else {
      EXPECT_FALSE(fs::is_regular_file(dicPath())) << "the exit wrote " << ReadFile(dicPath());
    }
  }
}

TEST_F(Form1Test, TheExitMessagesNameTheFile) {
  EXPECT_EQ(DictionaryNotReadMessage("C:\\q\\dic.txt"),
            "Dictionary not saved: cannot open file C:\\q\\dic.txt");
  EXPECT_EQ(DictionaryNotPlainTextMessage("/q/dic.txt", "is UTF-16 text; save it in the code page"),
            "Dictionary not saved: /q/dic.txt is UTF-16 text; save it in the code page");
}

// A dictionary that cannot be saved back is said at start, in the error box,
// and the start goes on with the file named on the command line; Reload
// says it again. A plain file is said nothing of.
TEST_F(Form1Test, ADictionaryItsLinesCannotHoldIsSaidAtStartAndOnReload) {
  const std::string utf16(
      "\xFF\xFE"
      "a\0 \0-\0 \0b\0\r\0\n\0",
      16);
  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"UTF-16", utf16, "is UTF-16 text; save it in the code page"},
      {"a NUL byte", std::string("a - b\r\n\0c - d\r\n", 14),
       "holds a NUL byte in line 2, where reading stops"},
      {"plain text", "a - b\r\n", ""},
  };
  WriteFile(path("in.qem"), "xa");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dicPath(), c.bytes);
    errors.texts.clear();
    TForm1& f = form(path("in.qem").string());
    f.FormCreate();
    const std::string said =
        c.why.empty() ? "" : EntriesCannotBeSavedMessage(dicPath().string(), c.why);
    EXPECT_EQ(errors.texts,
              c.why.empty() ? std::vector<std::string>{} : std::vector{ErrorBoxText(said)});
    EXPECT_EQ(memo1.text(), "xa");  // the start went on
    if (c.why.empty()) {
      EXPECT_NO_THROW(f.Button5Click());
    } else {
      EXPECT_EQ(failureOf([&] { f.Button5Click(); }), said);
    }
    f.FormDestroy();
    EXPECT_EQ(ReadFile(dicPath()), c.why.empty() ? "a - b\r\n" : c.bytes);
  }
}

// Two instances over one "dic.txt" that change the same entry, or add the
// same key: the exit of the second puts its change over the first's and
// says which keys, in one message; no line is added that could never apply.
TEST_F(Form1Test, TwoInstancesChangingOneEntryAreToldAtTheSecondExit) {
  const struct {
    const char* name;
    const char* selection;  // the key both select
    std::string expected;
    std::string key;
  } cases[] = {
      {"both change one entry", "k", "a - 0\r\nk - second\r\n", "k"},
      {"both add one new key", "new", "a - 0\r\nk - v\r\nnew - second\r\n", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dicPath(), "a - 0\r\nk - v\r\n");
    FakePane memo1b, memo2b;
    FakeChooser openB, saveB;
    FakeCursor cursorB;
    FakeErrorDisplay errorsB;
    FakeEntryDialog dialogB;
    TForm1& first = form();
    first.FormCreate();
    const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
    TForm1 second(Form1Controls{memo1b, memo2b, openB, saveB, cursorB, errorsB},
                  Form1Settings{*codePage, dicPath().string(), ""});
    TForm2 form2b(dialogB);
    second.attachForm2(form2b);
    second.FormCreate();

    EditEntry(*this, first, c.selection, "first");
    memo1b.selection = c.selection;
    dialogB.user = [](LineEdit&, LineEdit& field) {
      field.setText("second");
      return ModalResult::Ok;
    };
    second.Action1Execute();

    first.FormDestroy();  // as it was loaded: written, nothing to say
    const std::string message = failureOf([&] { second.FormDestroy(); });
    EXPECT_EQ(ReadFile(dicPath()), c.expected);
    EXPECT_EQ(message, ChangeConflictsMessage(dicPath().string(),
                                              {{c.key, c.key + " - first", c.key + " - second"}}));
  }
}

// Edit Dictionary notes what it changed, so that the exit can make it again.
TEST_F(Form1Test, EditDictionaryNotesWhatItChanged) {
  WriteFile(dicPath(), "k - v\r\n");
  TForm1& f = form();
  f.FormCreate();
  EXPECT_TRUE(f.dictionaryChanges().empty());
  // Pressing Ok on the value already there is not a change. If it were noted, the exit would put
  // the old value over another writer's newer one.
  EditEntry(*this, f, "k", "v");  // confirmed unchanged
  EXPECT_TRUE(f.dictionaryChanges().empty());
  EditEntry(*this, f, "K", "v");  // equal without case: not added
  EXPECT_TRUE(f.dictionaryChanges().empty());
  EditEntry(*this, f, "k", "w");
  EXPECT_FALSE(f.dictionaryChanges().empty());
  // The notes describe differences from the file as last loaded, so a reload has to clear them
  // together with the list.
  f.Button5Click();
  EXPECT_TRUE(f.dictionaryChanges().empty());
}

}  // namespace
}  // namespace qem
