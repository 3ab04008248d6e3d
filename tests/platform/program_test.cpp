// The program's file name and the dictionary beside it.

#include <gtest/gtest.h>

#include "platform/program.h"

namespace qem {
namespace {

// Checks that the dictionary's name is the program's path up to and including its last separator,
// followed by "dic.txt". The separators are passed in, so both path styles can be tested on one
// platform.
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

#ifndef _WIN32
TEST(ProgramFileName, IsThisTestProgram) {
  const std::string name = ProgramFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.front(), '/');
  EXPECT_TRUE(name.ends_with("/platform_tests")) << name;
  // rfind gives the index of the last slash and + 1 keeps that slash, so "/a/platform_tests" leads
  // to "/a/dic.txt".
  EXPECT_EQ(DefaultDictionaryFileName(), name.substr(0, name.rfind('/') + 1) + "dic.txt");
}
#endif

}  // namespace
}  // namespace qem
