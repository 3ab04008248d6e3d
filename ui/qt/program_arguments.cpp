/*
 * Sorts argv by position alone: {"prog", "a", "-b"} gives firstArgument "a" and qtArgv {"prog",
 * "-b", null}.
 */
#include "ui/qt/program_arguments.h"

namespace qem::qt {

ProgramArguments SplitProgramArguments(int argc, char* argv[]) {
  ProgramArguments arguments;
  for (int i = 0; i < argc; ++i) {
    if (i == 1) {
      arguments.firstArgument = argv[i];
    } else {
      arguments.qtArgv.push_back(argv[i]);
    }
  }
  arguments.qtArgc = static_cast<int>(arguments.qtArgv.size());
  // Added after the count is taken, so qtArgc excludes it.
  arguments.qtArgv.push_back(nullptr);
  return arguments;
}

}  // namespace qem::qt
