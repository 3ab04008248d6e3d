/*
 * Runs SplitProgramArguments over a table of command lines and checks the first argument it
 * reports, along with the count and null-terminated argv it leaves for Qt.
 */
#include "ui/qt/program_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qem::qt {
namespace {

struct ArgumentsCase {
  std::vector<std::string> commandLine;
  std::string firstArgument;
  std::vector<std::string> forQt;
};

// The first argument is the file to load whatever it looks like; Qt sees
// only the program's name and the arguments after it.
TEST(ProgramArguments, TheFirstArgumentNeverReachesQt) {
  const ArgumentsCase cases[] = {
      {{"qem2txt"}, "", {"qem2txt"}},
      {{"qem2txt", "notes.qem"}, "notes.qem", {"qem2txt"}},
      {{"qem2txt", "-reverse"}, "-reverse", {"qem2txt"}},
      {{"qem2txt", "--reverse"}, "--reverse", {"qem2txt"}},
      {{"qem2txt", "-nograb"}, "-nograb", {"qem2txt"}},
      {{"qem2txt", "-qwindowtitle", "x"}, "-qwindowtitle", {"qem2txt", "x"}},
      {{"qem2txt", "", "-reverse"}, "", {"qem2txt", "-reverse"}},
  };
  for (const ArgumentsCase& c : cases) {
    // The table is const while argv needs writable char pointers, so each case is copied; storage
    // must not grow once argv points into its strings.
    std::vector<std::string> storage = c.commandLine;
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const ProgramArguments arguments =
        SplitProgramArguments(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(arguments.firstArgument, c.firstArgument);
    ASSERT_EQ(arguments.qtArgc, static_cast<int>(c.forQt.size()));
    // The extra slot is the closing null: {"qem2txt", "x"} gives qtArgc 2 and three entries.
    // Stopping here on a mismatch keeps the loop below within bounds.
    ASSERT_EQ(arguments.qtArgv.size(), c.forQt.size() + 1);
    for (std::size_t i = 0; i < c.forQt.size(); ++i) EXPECT_EQ(arguments.qtArgv[i], c.forQt[i]);
    EXPECT_EQ(arguments.qtArgv.back(), nullptr);
  }
}

}  // namespace
}  // namespace qem::qt
