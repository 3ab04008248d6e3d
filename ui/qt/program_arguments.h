#pragma once
// The command line as the program takes it: the first argument names the
// file to load, whatever it looks like ("-reverse" included); Qt is given
// the others, so that it can never take that name for an option of its own.

#include <string>
#include <vector>

namespace qem::qt {

struct ProgramArguments {
  std::string firstArgument;  // "" when there is none
  // For QApplication, which keeps a reference to the count: the program's
  // name and every argument after the first, then a null pointer.
  int qtArgc = 0;
  std::vector<char*> qtArgv;
};

ProgramArguments SplitProgramArguments(int argc, char* argv[]);

}  // namespace qem::qt
