// The first command-line argument by the Windows word rule.

#include <gtest/gtest.h>

#include "platform/commandline.h"

namespace qem {
namespace {

// Splits a Windows command line into words and checks which one comes back.
// FirstCommandLineArgument gives the word after the program name, and CommandLineWord gives a word
// by index, with the program at 0. Quotes are removed and keep blanks inside a word. An empty
// result can mean either a missing word or an empty quoted one, so callers cannot tell these
// apart.
TEST(FirstCommandLineArgument, WordRule) {
  struct Case {
    const char* commandLine;
    const char* first;
  };
  const Case cases[] = {
      {"qem2txt.exe", ""},
      {"qem2txt.exe ", ""},
      {"qem2txt.exe a.qem", "a.qem"},
      {"qem2txt.exe a.qem b.qem", "a.qem"},
      {"qem2txt.exe \"my file.qem\" b", "my file.qem"},
      {"qem2txt.exe my\" \"file.qem", "my file.qem"},  // quotes group blanks anywhere
      {"qem2txt.exe\ta.qem", "a.qem"},                 // tabs separate words
      {"qem2txt.exe   \t  a.qem", "a.qem"},
      {"   qem2txt.exe a.qem", "a.qem"},  // leading blanks
      {"\"C:\\Program Files\\QEM\\qem2txt.exe\" C:\\a.qem", "C:\\a.qem"},
      {"qem2txt.exe \"\" b.qem", ""},  // an empty quoted word
      {"qem2txt.exe \"unterminated name", "unterminated name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCommandLineArgument(c.commandLine), c.first) << c.commandLine;
  }
}

TEST(CommandLineWord, ByIndex) {
  const char* line = "\"C:\\Prog Files\\q.exe\" one \"two words\" three";
  EXPECT_EQ(CommandLineWord(line, 0), "C:\\Prog Files\\q.exe");
  EXPECT_EQ(CommandLineWord(line, 2), "two words");
  EXPECT_EQ(CommandLineWord(line, 3), "three");
  // The line has words 0 to 3, so index 4 is the first one past the end.
  EXPECT_EQ(CommandLineWord(line, 4), "");
}

}  // namespace
}  // namespace qem
