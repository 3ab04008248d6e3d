// The program's file name, and where the dictionary both programs use is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/program.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qem {
namespace {

namespace fs = std::filesystem;

// Whatever follows the last character found in the separator set is cut off and dic.txt is put in
// its place, so the separator itself stays. With both backslash and colon in the set, C:q.exe is
// cut after the colon and gives C:dic.txt. A name with no separator gives the bare dic.txt.
TEST(DictionaryFileNameFor, CutAfterTheLastSeparator) {
  struct Case {
    const char* program;
    const char* separators;
    const char* dictionary;
  };
  const Case cases[] = {
      {"/usr/bin/qem2txt", "/", "/usr/bin/dic.txt"},
      {"/qem2txt", "/", "/dic.txt"},
      {"qem2txt", "/", "dic.txt"},
      {"C:\\Prog\\q.exe", "\\:", "C:\\Prog\\dic.txt"},
      {"C:q.exe", "\\:", "C:dic.txt"},
      {"\\\\server\\share\\q.exe", "\\:", "\\\\server\\share\\dic.txt"},
      {"q.exe", "\\:", "dic.txt"},
      {"/odd\\name", "/", "/dic.txt"},  // a backslash is no separator here
      {"", "/", "dic.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DictionaryFileNameFor(c.program, c.separators), c.dictionary) << c.program;
  }
}

// A dictionary beside the program wins whatever the other flags say. Without one, the program's
// folder is chosen only if it is writable and there is no example, because an example marks an
// installed copy. The last row shows this: writable, but with an example, so the user's own file
// is chosen.
TEST(ChosenDictionaryFile, BesideThePortableProgramElseTheUsersOwn) {
  struct Case {
    const char* what;
    bool besideExists, folderWritable, exampleExists;
    bool users;  // the user's own is chosen
  };
  const Case cases[] = {
      {"a dictionary beside the program is always its own", true, false, true, false},
      {"beside, in a folder of the user's", true, true, false, false},
      {"a portable copy, unpacked or built, makes one beside itself", false, true, false, false},
      {"installed where the user may not write", false, false, true, true},
      {"installed without its example", false, false, false, true},
      {"installed where the user may write (root, a prefix of the user's)", false, true, true,
       true},
  };
  for (const Case& c : cases) {
    // The values are matched to the members by position. The two flags in the middle are both
    // bool, so swapping them would still compile and only change which rows pass.
    DictionaryPlaces places{"/p/bin/dic.txt",           c.besideExists,
                            c.folderWritable,           "/home/u/.config/qem2txt/dic.txt",
                            "/p/share/qem2txt/dic.txt", c.exampleExists};
    EXPECT_EQ(ChosenDictionaryFile(places), c.users ? places.users : places.besideProgram)
        << c.what;
  }
  // Without a home there is nothing else than beside the program.
  DictionaryPlaces homeless{"/p/bin/dic.txt", false, false, "", "/p/share/qem2txt/dic.txt", true};
  EXPECT_EQ(ChosenDictionaryFile(homeless), "/p/bin/dic.txt");
}

// A folder of its own per test, on the system's temporary folder.
class DictionaryPlaceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("qem-place-" + std::to_string(std::random_device{}() % 1000000000u));
    // Only bin and share are made here. The config folder is left out so that the tests can see
    // whether the code under test creates it.
    fs::create_directories(folder_ / "bin");
    fs::create_directories(folder_ / "share" / "qem2txt");
    places_.besideProgram = (folder_ / "bin" / "dic.txt").string();
    places_.users = (folder_ / "config" / "qem2txt" / "dic.txt").string();
    places_.example = (folder_ / "share" / "qem2txt" / "dic.txt").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Binary mode keeps \r\n as given on every system. The stream is a temporary, so the file is
  // closed by the end of the statement and can be read right after. The parent folder must already
  // exist.
  static void Put(const std::string& file, const std::string& bytes) {
    std::ofstream(fs::path(file), std::ios::binary) << bytes;
  }
  // A file that cannot be opened also reads as "", so a test that expects an empty file has to
  // check separately that it exists.
  static std::string Read(const std::string& file) {
    std::ifstream in(fs::path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The installed layout: no dictionary beside the program, the example there.
  void Installed(const std::string& example) {
    Put(places_.example, example);
    places_.exampleExists = true;
  }

  fs::path folder_;
  DictionaryPlaces places_;
};

TEST_F(DictionaryPlaceTest, FirstStartCopiesTheExampleIntoTheUsersFolder) {
  Installed("a - b\r\nc - d\r\n");
  EXPECT_EQ(PrepareDictionaryFile(places_), places_.users);
  EXPECT_EQ(Read(places_.users), "a - b\r\nc - d\r\n");
  // Later starts keep what the user made of it.
  Put(places_.users, "mine - x\r\n");
  // places_ is the same as in the first call, example included, yet the user's changed file must
  // not be overwritten by it.
  EXPECT_EQ(PrepareDictionaryFile(places_), places_.users);
  EXPECT_EQ(Read(places_.users), "mine - x\r\n");
  // Only the dictionary is left in its folder, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(places_.users).parent_path()),
                          fs::directory_iterator()),
            1);
}

TEST_F(DictionaryPlaceTest, FirstStartWithoutAnExampleMakesAnEmptyDictionary) {
  EXPECT_EQ(PrepareDictionaryFile(places_), places_.users);
  // Needed because Read gives "" for a missing file too.
  EXPECT_TRUE(fs::exists(fs::path(places_.users)));
  EXPECT_EQ(Read(places_.users), "");
}

TEST_F(DictionaryPlaceTest, APortableProgramMakesNothingElsewhere) {
  places_.folderWritable = true;
  EXPECT_EQ(PrepareDictionaryFile(places_), places_.besideProgram);
  EXPECT_FALSE(fs::exists(fs::path(places_.users).parent_path()));
  // Only the name is returned at this point; the dictionary itself is not created yet.
  EXPECT_FALSE(fs::exists(fs::path(places_.besideProgram)));
}

TEST_F(DictionaryPlaceTest, TheBatchCommandReadsTheExampleUntilTheUsersOwnIsMade) {
  Installed("a - b\r\n");
  EXPECT_EQ(DictionaryFileToRead(places_), places_.example);
  EXPECT_FALSE(fs::exists(fs::path(places_.users)));
  fs::create_directories(fs::path(places_.users).parent_path());
  // The file is left empty on purpose: its existence decides, not its content, so even an empty
  // dictionary of the user's comes before the example.
  Put(places_.users, "");
  EXPECT_EQ(DictionaryFileToRead(places_), places_.users);
}

TEST_F(DictionaryPlaceTest, CreateFileOnceNeverReplacesAFile) {
  const std::string file = (folder_ / "once.txt").string();
  EXPECT_TRUE(CreateFileOnce(file, "first"));
  EXPECT_FALSE(CreateFileOnce(file, "second"));
  EXPECT_EQ(Read(file), "first");
  // A missing folder throws, which keeps a real failure apart from false, the answer for a file
  // that is already there.
  EXPECT_THROW(CreateFileOnce((folder_ / "missing" / "x.txt").string(), "x"), std::exception);
}

// The user's folder as the system names it.
TEST(DictionaryPlacesOfThisProgram, TheUsersOwnIsInTheirConfigurationFolder) {
#ifdef _WIN32
  char saved[MAX_PATH] = "";
  GetEnvironmentVariableA("APPDATA", saved, MAX_PATH);
  SetEnvironmentVariableA("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
  EXPECT_EQ(DictionaryPlacesOfThisProgram().users,
            "C:\\Users\\u\\AppData\\Roaming\\qem2txt\\dic.txt");
  SetEnvironmentVariableA("APPDATA", saved);
#else
  // The values are copied into strings because setenv may invalidate what getenv returned. Later,
  // config is only compared with null, to tell an unset variable from an empty one.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = config != nullptr ? config : "";
  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
  EXPECT_EQ(DictionaryPlacesOfThisProgram().users, "/elsewhere/config/qem2txt/dic.txt");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // to be ignored
  EXPECT_EQ(DictionaryPlacesOfThisProgram().users, "/home/u/.config/qem2txt/dic.txt");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DictionaryPlacesOfThisProgram().users, "/home/u/.config/qem2txt/dic.txt");
  setenv("HOME", home.c_str(), 1);
  if (config != nullptr) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
#endif
  // This test program's folder is a build folder: no example beside it.
  const DictionaryPlaces places = DictionaryPlacesOfThisProgram();
  EXPECT_FALSE(places.exampleExists) << places.example;
}

#ifndef _WIN32
TEST(ProgramFileName, IsThisTestProgram) {
  const std::string name = ProgramFileName();
  // An ASSERT, since front() on an empty string is undefined.
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.front(), '/');
  // Tied to the name of the test executable; renaming that target breaks this check.
  EXPECT_TRUE(name.ends_with("/platform_tests")) << name;
  const DictionaryPlaces places = DictionaryPlacesOfThisProgram();
  // The + 1 keeps the slash: /b/platform_tests gives /b/dic.txt.
  EXPECT_EQ(places.besideProgram, name.substr(0, name.rfind('/') + 1) + "dic.txt");
  // A build folder of one's own: the dictionary is beside the program (run
  // as another user, the build is not theirs, and theirs is the one).
  EXPECT_EQ(DefaultDictionaryFileName(),
            places.folderWritable || places.besideExists ? places.besideProgram : places.users);
}
#endif

}  // namespace
}  // namespace qem
