#pragma once
// Runs a program as a child process with an argument vector built here (no
// shell), feeding its standard input and collecting what it prints.

#include <optional>
#include <string>
#include <vector>

namespace qem::testing {

struct ProcessRun {
  std::vector<std::string> args;                  // args[0] is the program to run
  std::string standardInput;                      // written to the child, then closed
  std::vector<std::string> environment;           // NAME=value added to a locale-free copy of ours
  std::optional<std::string> workingFolder;       // the child's current folder
  std::optional<std::string> standardOutputFile;  // instead of capturing standard output
};

struct ProcessResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  std::string standardOutput;
  std::string standardError;
};

ProcessResult RunProcess(const ProcessRun& run);

}  // namespace qem::testing
