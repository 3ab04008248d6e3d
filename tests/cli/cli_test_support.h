#pragma once
// A temporary folder per test and the batch command run inside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/process_runner.h"

namespace qem::testing {

inline const std::string kCliPath = QEM2TXT_CLI;
inline const std::string kExamplesFolder = QEM_EXAMPLES_DIR;

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path PathOf(const std::string& name) const { return folder_ / name; }
  // Creates `name` in the test's folder and returns its full path.
  std::string Write(const std::string& name, std::string_view bytes) const;

  // Runs qem2txt-cli with `args` in the test's folder. Unless the test gives
  // a locale, the child runs in the C locale (code page 1252).
  ProcessResult Cli(const std::vector<std::string>& args, std::string standardInput = {},
                    std::vector<std::string> environment = {"LC_ALL=C"}) const;
  ProcessResult Run(ProcessRun run) const;

  std::filesystem::path folder_;
};

}  // namespace qem::testing
