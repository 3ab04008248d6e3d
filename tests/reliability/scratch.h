#pragma once
// Scratch folders and files for fault tests, handled with plain system calls
// so that the code under test never checks itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qem::testing {

// A fresh folder that everybody may enter (so an unprivileged child reaches
// files in it); removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A tmpfs of the given options ("size=64k", "nr_inodes=2") mounted on a
// folder for as long as the object lives. Mounting needs privileges that a
// test may not have: then mounted() is false and reason() says why.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& mountPoint, const std::string& options);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
  std::string reason_;
};

// An environment variable set for as long as the object lives, and put
// back as it was (or unset) at the end.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const std::string& value);
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  const char* name_;
  bool wasSet_ = false;
  std::string saved_;
};

void WriteBytes(const std::string& fileName, std::string_view bytes);
std::string ReadBytes(const std::string& fileName);
bool Exists(const std::string& name);
void MakeFolder(const std::string& name, unsigned mode = 0755);
void SetMode(const std::string& name, unsigned mode);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
// A file of `size` bytes whose first bytes are `head` and the rest a hole.
void MakeSparseFile(const std::string& fileName, std::string_view head, std::uint64_t size);

// FNV-1a, to compare large results without keeping two copies.
std::uint64_t Fingerprint(std::string_view bytes);
std::string FingerprintLines(const std::vector<std::string>& lines);

}  // namespace qem::testing
