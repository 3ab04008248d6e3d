#pragma once
// Places where writing a file fails: full and read-only file systems, folders
// nobody may write, a folder in place of the file, a vanished folder, a full
// device. Shared by the tests of every write path.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/reliability/scratch.h"

namespace qem::testing {

// The bytes of the file that a failed write must leave as they are.
inline constexpr std::string_view kOldBytes = "old - kept\r\nbytes - unchanged\r\n";

// A scratch folder with what a fault needs in it; `skip` says why this
// machine cannot build the fault.
struct Scene {
  ScratchFolder folder;
  std::unique_ptr<TmpfsMount> mount;
  std::string skip;
  bool mountTmpfs(const std::string& point, const std::string& options);
};

enum class Expect { kCannotCreate, kStreamWrite };

struct WriteFault {
  const char* name;
  Expect expect;
  bool unprivileged;  // the writer must run without the rights of root
  bool onDevice;      // the target is a device, not a file in a folder
  // Builds the fault in the scene and returns the target, a file named `name`
  // where the fault is a place; "" when it cannot be built (see Scene::skip).
  std::function<std::string(Scene&, const std::string& name)> prepare;
};

inline void PrintTo(const WriteFault& fault, std::ostream* out) { *out << fault.name; }

const std::vector<WriteFault>& WriteFaults();

// What a folder holds, files with their bytes, recursively.
std::string Snapshot(const std::string& path);

}  // namespace qem::testing
