// The window logic's write paths (the exit save of "dic.txt" and Save) under
// every write fault, and running out of memory inside a handler: each
// failure is shown by the handler frame, no file is harmed, the program goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dictionary_file.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/reliability/big_dictionary.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/read_inputs.h"
#include "tests/reliability/reference_model.h"
#include "tests/reliability/scratch.h"
#include "tests/reliability/write_scenes.h"
#include "tests/ui/fakes.h"
#include "ui/convert.h"
#include "ui/editdic.h"
#include "ui/error_display.h"

namespace qem::testing {
namespace {

// The main window over fakes, as the program run drives it.
struct Window {
  explicit Window(std::string dictionaryFile, std::string commandLineFile = "")
      : codePage(MakeCodePage("1252")),
        form(Form1Controls{memo1, memo2, openDialog, saveDialog, cursor, errors},
             Form1Settings{*codePage, std::move(dictionaryFile), std::move(commandLineFile)}),
        form2(dialog) {
    form.attachForm2(form2);
  }
  // Runs a handler through the frame; the texts it showed.
  std::vector<std::string> run(void (TForm1::*handler)()) {
    FakeErrorDisplay display;
    RunHandler(display, [&] { (form.*handler)(); });
    return display.texts;
  }

  std::unique_ptr<CodePage> codePage;
  FakePane memo1, memo2;
  FakeChooser openDialog, saveDialog;
  FakeCursor cursor;
  FakeErrorDisplay errors;  // what FormCreate says without failing
  FakeEntryDialog dialog;
  TForm1 form;
  TForm2 form2;
};

// Which file this is and its size and time, to tell a file left alone from
// one rewritten without reading it (it may be 40 GiB).
std::string FileIdentity(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return "(none)";
  std::string identity = std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
                         std::to_string(info.st_mtim.tv_sec) + "." +
                         std::to_string(info.st_mtim.tv_nsec);
  if (info.st_size < (std::int64_t{1} << 30)) {
    identity += ":" + std::to_string(Fingerprint(ReadBytes(name)));
  }
  return identity;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text + "|";
  return all;
}

enum class UiWrite { kExitSave, kSave };

void PrintTo(UiWrite write, std::ostream* out) {
  *out << (write == UiWrite::kExitSave ? "FormDestroy" : "Button2Click");
}

using UiWriteCase = std::tuple<UiWrite, WriteFault>;

class UiWriteFaultTest : public ::testing::TestWithParam<UiWriteCase> {};

TEST_P(UiWriteFaultTest, ShowsTheFailureAndKeepsTheOldFile) {
  const auto& [write, fault] = GetParam();
  if (fault.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  Scene scene;
  const std::string target = fault.prepare(scene, "dic.txt");
  if (!scene.skip.empty()) GTEST_SKIP() << fault.name << ": " << scene.skip;
  const std::string ownDictionary = scene.folder.file("own-dic.txt");
  WriteBytes(ownDictionary, "a - b\r\n");
  const std::string before = Snapshot(scene.folder.path());

  const std::string bigText = JoinLines(BigDictionary(5, 20000));  // more than the disks take
  ChildLimits limits;
  limits.unprivileged = fault.unprivileged;
  const ChildResult result = RunInChild(
      [&] {
        Window window(write == UiWrite::kExitSave ? target : ownDictionary);
        window.run(&TForm1::FormCreate);
        if (write == UiWrite::kExitSave) {
          if (window.form.DicList) *window.form.DicList = BigDictionary(5, 20000);
          return Joined(window.run(&TForm1::FormDestroy));
        }
        window.memo2.setText(bigText);
        window.saveDialog.answer = target;
        std::string shown = Joined(window.run(&TForm1::Button2Click));
        // The result pane is unchanged and the program goes on.
        shown += window.memo2.text() == bigText ? "pane kept|" : "pane changed|";
        shown += Joined(window.run(&TForm1::Action2Execute));
        return shown;
      },
      limits);
  ASSERT_EQ(result.exitCode, 0) << result.describe();

  const std::string message = fault.expect == Expect::kCannotCreate
                                  ? CannotCreateFileMessage(target)
                                  : std::string(kStreamWriteError);
  if (write == UiWrite::kSave) {
    EXPECT_EQ(result.report, "ok:" + ErrorBoxText(message) + "|pane kept|");
  } else if (fault.name == std::string("TargetIsFolder") || fault.onDevice) {
    // Not a plain file: never loaded, so the exit leaves it alone and says so.
    EXPECT_EQ(result.report, "ok:" + ErrorBoxText(DictionaryNotReadMessage(target)) + "|");
  } else {
    EXPECT_EQ(result.report, "ok:" + ErrorBoxText(message) + "|");
  }
  if (!fault.onDevice) {
    EXPECT_EQ(Snapshot(scene.folder.path()), before) << "writing " << target;
  }
}

std::string UiWriteCaseName(const ::testing::TestParamInfo<UiWriteCase>& info) {
  return std::string(std::get<0>(info.param) == UiWrite::kExitSave ? "ExitSave" : "Save") + "_" +
         std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(WindowLogic, UiWriteFaultTest,
                         ::testing::Combine(::testing::Values(UiWrite::kExitSave, UiWrite::kSave),
                                            ::testing::ValuesIn(WriteFaults())),
                         UiWriteCaseName);

// Load and the command-line file with every hostile input: the message, or
// the file in the source pane and its conversion in the result pane.
enum class UiRead { kLoad, kCommandLine };

void PrintTo(UiRead read, std::ostream* out) {
  *out << (read == UiRead::kLoad ? "Button1Click" : "FormCreate");
}

using UiReadCase = std::tuple<UiRead, ReadInput>;

class UiReadInputTest : public ::testing::TestWithParam<UiReadCase> {};

TEST_P(UiReadInputTest, ShowsItsMessageOrFillsBothPanes) {
  const auto& [read, input] = GetParam();
  if (input.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder folder;
  const std::string file = input.create(folder);
  WriteBytes(folder.file("dic.txt"), "");
  ChildLimits limits;
  limits.unprivileged = input.unprivileged;
  limits.extraAddressSpace = kRunawayCap;
  const ChildResult result = RunInChild(
      [&] {
        Window window(folder.file("dic.txt"), read == UiRead::kCommandLine ? file : "");
        std::string shown = Joined(window.run(&TForm1::FormCreate));
        if (read == UiRead::kLoad) {
          window.openDialog.answer = file;
          shown += Joined(window.run(&TForm1::Button1Click));
        }
        return shown + PaneDigest(window.memo1.text()) + "|" + PaneDigest(window.memo2.text());
      },
      limits);
  ASSERT_EQ(result.exitCode, 0) << result.describe();

  std::string expected;
  if (input.unreadable || input.exceedsCapacity) {
    expected = ErrorBoxText(input.unreadable ? CannotOpenFileMessage(file)
                                             : std::string(kTextExceedsMemoCapacity)) +
               "|" + PaneDigest("") + "|" + PaneDigest("");
  } else {
    const std::string pane = reference::NormalisePaneText(input.bytes(), *MakeCodePage("1252"));
    std::string converted;
    for (const std::string& line : reference::PaneLines(pane)) converted += line + "\r\n";
    // A source pane full to the last byte overflows the result pane by its last CR LF.
    expected = converted.size() > kMemoCapacity ? ErrorBoxText(kTextExceedsMemoCapacity) + "|" +
                                                      PaneDigest(pane) + "|" + PaneDigest("")
                                                : PaneDigest(pane) + "|" + PaneDigest(converted);
  }
  EXPECT_EQ(result.report, "ok:" + expected);
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB, " << result.addedRssKiB()
            << " KiB added by the work\n";
  if (!kUnderAddressSanitizer) {
    // Both panes and the working copies of a line.
    EXPECT_LE(result.addedRssKiB(), static_cast<long>(6 * kMemoCapacity / 1024));
  }
}

std::string UiReadCaseName(const ::testing::TestParamInfo<UiReadCase>& info) {
  return std::string(std::get<0>(info.param) == UiRead::kLoad ? "Load" : "CommandLine") + "_" +
         std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(WindowLogic, UiReadInputTest,
                         ::testing::Combine(::testing::Values(UiRead::kLoad, UiRead::kCommandLine),
                                            ::testing::ValuesIn(ReadInputs())),
                         UiReadCaseName);

// Every hostile input as "dic.txt": FormCreate loads it or shows why not,
// and the exit writes the list back only when that cannot destroy entries
// the program could not read.
class UiDictionaryInputTest : public ::testing::TestWithParam<ReadInput> {};

TEST_P(UiDictionaryInputTest, LoadsOrShowsWhyAndTheExitKeepsWhatItCouldNotRead) {
  const ReadInput& input = GetParam();
  if (input.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder folder;
  const std::string dic = input.create(folder);
  const bool existed = Exists(dic);
  const std::string before = input.unreadable ? Snapshot(folder.path()) : "";
  // The file as it was, when its lines cannot give it back whole.
  std::string untouched;
  std::uintmax_t sizeBefore = 0;
  if (!input.unreadable) {
    untouched = FileIdentity(dic);
    sizeBefore = std::filesystem::file_size(dic);
  }
  ChildLimits limits;
  limits.unprivileged = input.unprivileged;
  limits.extraAddressSpace = kRunawayCap;
  const ChildResult result = RunInChild(
      [&] {
        Window window(dic);
        std::string shown = Joined(window.run(&TForm1::FormCreate));
        // What the start said without failing: only that the run's entries
        // cannot be saved into this file, naming it.
        const std::string notice = "Entries added in this run cannot be saved: " + dic + " ";
        for (const std::string& text : window.errors.texts) {
          shown += text.starts_with(notice) ? "[entries cannot be saved]|" : text + "|";
        }
        shown += FingerprintLines(*window.form.DicList) + "|";
        return shown + Joined(window.run(&TForm1::FormDestroy));
      },
      limits);
  ASSERT_EQ(result.exitCode, 0) << result.describe();

  if (!input.unreadable) {
    const std::string bytes = input.bytes();
    const LineList lines = reference::SplitIntoLines(bytes);
    const bool whole = bytes.find('\0') == std::string::npos && sizeBefore == bytes.size();
    // A file the lines do not hold whole is said at start.
    EXPECT_EQ(result.report, "ok:" + std::string(whole ? "" : "[entries cannot be saved]|") +
                                 FingerprintLines(lines) + "|");
    if (whole) {
      EXPECT_EQ(Fingerprint(ReadBytes(dic)), Fingerprint(JoinLines(lines)));
    } else {
      // Text ending at a NUL before the file does: never rewritten from the lines.
      EXPECT_EQ(FileIdentity(dic), untouched);
    }
  } else {
    EXPECT_EQ(result.report,
              "ok:" + ErrorBoxText(CannotOpenFileMessage(dic)) + "|" + FingerprintLines({}) + "|" +
                  (existed ? ErrorBoxText(DictionaryNotReadMessage(dic)) + "|" : ""));
    if (existed) {
      // There but unreadable: left exactly as it was, and the exit says so.
      EXPECT_EQ(Snapshot(folder.path()), before);
    } else {
      // Not there at all: the exit writes a new, empty one.
      EXPECT_EQ(ReadBytes(dic), "");
    }
  }
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.addedRssKiB(), static_cast<long>(6 * kMemoCapacity / 1024));
  }
}

std::string UiDictionaryCaseName(const ::testing::TestParamInfo<ReadInput>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(WindowLogic, UiDictionaryInputTest, ::testing::ValuesIn(ReadInputs()),
                         UiDictionaryCaseName);

// A "dic.txt" that is a FIFO would block a reader until some writer came:
// the start refuses it at once, and the exit leaves it alone and says so.
TEST(UiDictionaryFifo, IsRefusedWithoutBlockingAndLeftAlone) {
  ScratchFolder folder;
  const std::string dic = folder.file("dic.txt");
  ASSERT_EQ(::mkfifo(dic.c_str(), 0600), 0);
  const ChildResult result = RunInChild([&] {
    ::alarm(20);  // a blocked open ends the child here
    Window window(dic);
    std::string shown = Joined(window.run(&TForm1::FormCreate));
    window.memo1.selection = "k";
    window.dialog.user = [](LineEdit&, LineEdit& replacement) {
      replacement.setText("v");
      return ModalResult::Ok;
    };
    shown += Joined(window.run(&TForm1::Action1Execute));
    return shown + Joined(window.run(&TForm1::FormDestroy));
  });
  ASSERT_EQ(result.exitCode, 0) << result.describe();
  EXPECT_EQ(result.report, "ok:" + ErrorBoxText(CannotOpenFileMessage(dic)) + "|" +
                               ErrorBoxText(DictionaryNotReadMessage(dic)) + "|");
  EXPECT_TRUE(std::filesystem::is_fifo(dic));
}

// A pane that runs out of memory when it takes a text.
class ExhaustedPane : public FakePane {
 protected:
  void replaceText(std::string_view bytes) override {
    if (bytes.size() > 1000) throw std::bad_alloc();
    FakePane::replaceText(bytes);
  }
};

TEST(UiOutOfMemory, AHandlerThatRunsOutOfMemoryIsShownAndTheProgramGoesOn) {
  ScratchFolder folder;
  WriteBytes(folder.file("dic.txt"), "a - b\r\n");
  WriteBytes(folder.file("long.qem"), std::string(5000, 'a'));
  WriteBytes(folder.file("short.qem"), "aaa\r\n");
  const auto codePage = MakeCodePage("1252");
  ExhaustedPane memo1;
  FakePane memo2;
  FakeChooser openDialog, saveDialog;
  FakeCursor cursor;
  FakeErrorDisplay errors;
  TForm1 form(Form1Controls{memo1, memo2, openDialog, saveDialog, cursor, errors},
              Form1Settings{*codePage, folder.file("dic.txt"), ""});
  FakeErrorDisplay display;
  ASSERT_TRUE(RunHandler(display, [&] { form.FormCreate(); }));

  openDialog.answer = folder.file("long.qem");
  EXPECT_FALSE(RunHandler(display, [&] { form.Button1Click(); }));
  EXPECT_EQ(display.texts, std::vector<std::string>{ErrorBoxText(kOutOfMemory)});
  EXPECT_EQ(memo1.text(), "");

  openDialog.answer = folder.file("short.qem");
  EXPECT_TRUE(RunHandler(display, [&] { form.Button1Click(); }));
  EXPECT_EQ(memo2.text(), "bbb\r\n");
  EXPECT_TRUE(RunHandler(display, [&] { form.FormDestroy(); }));
  EXPECT_EQ(ReadBytes(folder.file("dic.txt")), "a - b\r\n");
}

// Memory really running out while a file is loaded: the frame shows it, the
// next command works and the exit still saves the dictionary whole.
TEST(UiOutOfMemory, RealExhaustionDuringLoadLosesNothing) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "an address space cap breaks AddressSanitizer";
  ScratchFolder folder;
  WriteBytes(folder.file("dic.txt"), "a - b\r\nkeep - me\r\n");
  WriteBytes(folder.file("big.qem"), std::string(60 << 20, 'x'));
  WriteBytes(folder.file("small.qem"), "a keep\r\n");
  const ChildResult result = RunInChild(
      [&] {
        Window window(folder.file("dic.txt"));
        window.run(&TForm1::FormCreate);
        window.form.DicList->push_back("new - entry");
        window.openDialog.answer = folder.file("big.qem");
        std::string shown = Joined(window.run(&TForm1::Button1Click));
        window.openDialog.answer = folder.file("small.qem");
        shown += Joined(window.run(&TForm1::Button1Click));
        shown += window.memo2.text() + "|";
        shown += Joined(window.run(&TForm1::FormDestroy));
        return shown;
      },
      ChildLimits{false, std::size_t{96} << 20});
  ASSERT_EQ(result.exitCode, 0) << result.describe();
  EXPECT_EQ(result.report, "ok:" + ErrorBoxText(kOutOfMemory) + "|b me\r\n|");
  EXPECT_EQ(ReadBytes(folder.file("dic.txt")), "a - b\r\nkeep - me\r\nnew - entry\r\n");
}

}  // namespace
}  // namespace qem::testing

namespace qem::testing {
namespace {

// A save of "dic.txt" in place (it has a second name) killed after its first
// bytes, in a child; with `stop` the child is only stopped there, still at
// work, and its id returned to be killed later.
pid_t CutShortSave(const std::string& dic, const std::string& written, bool stop) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      FileReplacement save(dic);
      save.write(written);
      ::kill(::getpid(), stop ? SIGSTOP : SIGKILL);
    } catch (...) {
    }
    ::_exit(2);
  }
  int status = 0;
  ::waitpid(child, &status, stop ? WUNTRACED : 0);
  EXPECT_TRUE(stop ? WIFSTOPPED(status) : WIFSIGNALED(status)) << status;
  return child;
}

// What a save killed while writing "dic.txt" in place leaves: the file holds
// the start of the new content, a copy beside it the whole old content. The
// next start (or Reload Dictionary) reads the old content and says so in the
// error box, and the exit save keeps it with the run's entries. A file
// mended by hand since is read as it is, the box naming it and the copy
// kept; a save still at work is left alone.
TEST(AbandonedInPlaceSave, TheNextLoadGetsTheOldContentBackAndSaysSo) {
  struct Case {
    const char* name;
    bool reload;       // found by Reload Dictionary rather than at start
    bool mended;       // the user mended the file by hand after the kill
    bool makerAtWork;  // the save is only stopped, not gone
  };
  const Case cases[] = {
      {"at start", false, false, false},
      {"found by Reload Dictionary", true, false, false},
      {"mended by hand since", false, true, false},
      {"its maker still at work", false, false, true},
  };
  const std::string oldContent = "a - b\r\nc - d\r\ne - f\r\n";
  const std::string partial = "x - y\r\nc -";
  const std::string mended = "a - b\r\nmended - by hand\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ScratchFolder stateHome;
    const EnvironmentSetting state("XDG_STATE_HOME", stateHome.path());
    const std::string dic = scratch.file("dic.txt");
    WriteBytes(dic, oldContent);
    ASSERT_EQ(::link(dic.c_str(), scratch.file("second name").c_str()), 0);
    Window window(dic);
    std::vector<std::string> shownAtLoad;
    if (c.reload) shownAtLoad = window.run(&TForm1::FormCreate);
    const pid_t maker = CutShortSave(dic, partial, c.makerAtWork);
    if (c.mended) WriteBytes(dic, mended);
    struct stat before {};
    ::stat(dic.c_str(), &before);

    shownAtLoad.insert(shownAtLoad.end(), window.errors.texts.begin(), window.errors.texts.end());
    window.errors.texts.clear();
    // What recovery did is told while the command goes on, not as its failure.
    EXPECT_EQ(Joined(window.run(c.reload ? &TForm1::Button5Click : &TForm1::FormCreate)), "");
    const std::vector<std::string> shown = std::exchange(window.errors.texts, {});
    ASSERT_TRUE(window.form.DicList);
    const std::string loaded = JoinLines(*window.form.DicList);
    struct stat loadedFile {};
    ::stat(dic.c_str(), &loadedFile);
    EXPECT_EQ(loadedFile.st_ino, before.st_ino);  // put back in place, the same file
    window.memo1.selection = "new";
    window.dialog.user = [](LineEdit&, LineEdit& replacement) {
      replacement.setText("entry");
      return ModalResult::Ok;
    };
    window.run(&TForm1::Action1Execute);
    const std::string shownAtExit = Joined(window.run(&TForm1::FormDestroy));
    if (c.makerAtWork) {
      ::kill(maker, SIGKILL);
      ::waitpid(maker, nullptr, 0);
    }

    EXPECT_EQ(Joined(shownAtLoad), "");
    EXPECT_EQ(shownAtExit, "");
    const std::vector<std::string> left = FolderEntries(scratch.path());
    if (c.mended) {
      EXPECT_EQ(loaded, mended);
      EXPECT_EQ(ReadBytes(dic), mended + "new - entry\r\n");
      ASSERT_EQ(left.size(), 3u);  // dic.txt, the kept copy, the second name
      const std::string kept = scratch.file(left[1]);
      EXPECT_EQ(ReadBytes(kept), oldContent);
      EXPECT_EQ(Joined(shown), dic + " has changed since a save of it was cut short and is left " +
                                   "as it is; its old content is kept in " + kept + ".|");
    } else if (c.makerAtWork) {
      EXPECT_EQ(loaded, partial + "\r\n");
      EXPECT_EQ(Joined(shown), "");
    } else {
      EXPECT_EQ(loaded, oldContent);
      EXPECT_EQ(ReadBytes(dic), oldContent + "new - entry\r\n");
      EXPECT_EQ(Joined(shown),
                "A save of " + dic + " was cut short; its old content has been put back.|");
      EXPECT_EQ(left, (std::vector<std::string>{"dic.txt", "second name"}));
    }
  }
}

}  // namespace
}  // namespace qem::testing
