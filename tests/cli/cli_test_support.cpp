/*
 * Gives each test its own temporary folder and runs the command inside it. SetUp creates the
 * folder, the file helpers place and read files there, and TearDown deletes it. Cli puts the
 * program's path in front of the arguments and passes the run to Run, which supplies the working
 * folder and starts the process.
 */
#include "tests/cli/cli_test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qem::testing {

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void CliTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qem-cli-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so `pattern` holds the real folder name
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = std::filesystem::canonical(pattern);
}

void CliTest::TearDown() {
  std::error_code ignored;
  // With the error code overload, a failed removal is ignored instead of throwing.
  std::filesystem::remove_all(folder_, ignored);
}

std::string CliTest::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::create_directories(PathOf(name).parent_path());
  WriteBytes(PathOf(name), bytes);
  return PathOf(name).string();
}

ProcessResult CliTest::Cli(const std::vector<std::string>& args, std::string standardInput,
                           std::vector<std::string> environment) const {
  ProcessRun run;
  run.args = args;
  run.args.insert(run.args.begin(), kCliPath);
  run.standardInput = std::move(standardInput);
  run.environment = std::move(environment);
  return Run(std::move(run));
}

ProcessResult CliTest::Run(ProcessRun run) const {
  // A folder already chosen by the caller is kept.
  if (!run.workingFolder) run.workingFolder = folder_.string();
  return RunProcess(run);
}

}  // namespace qem::testing
