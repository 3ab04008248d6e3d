#include "tests/reliability/write_scenes.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace qem::testing {

// Keeps the mount object even when mounting failed, since the reason is read from it. `mount` is
// declared after `folder` and so is destroyed before it.
bool Scene::mountTmpfs(const std::string& point, const std::string& options) {
  MakeFolder(point);
  mount = std::make_unique<TmpfsMount>(point, options);
  if (!mount->mounted()) skip = mount->reason();
  return mount->mounted();
}

namespace {

// A small tmpfs holding the old file under `name`.
std::string OldFileOnTmpfs(Scene& s, const std::string& name, const std::string& options) {
  const std::string disk = s.folder.file("disk");
  if (!s.mountTmpfs(disk, options)) return {};
  WriteBytes(disk + "/" + name, kOldBytes);
  return disk + "/" + name;
}

}  // namespace

const std::vector<WriteFault>& WriteFaults() {
  static const std::vector<WriteFault> faults = {
      {"FullDisk", Expect::kStreamWrite, false, false,
       [](Scene& s, const std::string& name) { return OldFileOnTmpfs(s, name, "size=64k"); }},
      // A file with a second name is written in place: the old content is
      // put back from its backup when the disk fills up.
      {"FullDiskInPlace", Expect::kStreamWrite, false, false,
       [](Scene& s, const std::string& name) {
         const std::string target = OldFileOnTmpfs(s, name, "size=64k");
         if (!target.empty() && ::link(target.c_str(), (target + ".second").c_str()) != 0) {
           s.skip = "cannot make a hard link";
         }
         return target;
       }},
      // The root folder and the old file take the only two inodes.
      {"NoFreeInode", Expect::kCannotCreate, false, false,
       [](Scene& s, const std::string& name) { return OldFileOnTmpfs(s, name, "nr_inodes=2"); }},
      {"ReadOnlyFileSystem", Expect::kCannotCreate, false, false,
       [](Scene& s, const std::string& name) {
         const std::string target = OldFileOnTmpfs(s, name, "size=1m");
         if (target.empty()) return target;
         const std::string disk = s.folder.file("disk");
         if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
           s.skip = "cannot remount read-only";
           return std::string();
         }
         return target;
       }},
      // Neither the file nor its folder writable for the writer, whoever runs
      // the suite: root's file as nobody, or the caller's own file read-only
      // (a writable file in a read-only folder is written in place).
      {"FolderNotWritable", Expect::kCannotCreate, true, false,
       [](Scene& s, const std::string& name) {
         const std::string locked = s.folder.file("locked");
         MakeFolder(locked);
         WriteBytes(locked + "/" + name, kOldBytes);
         SetMode(locked + "/" + name, 0444);
         SetMode(locked, 0555);
         return locked + "/" + name;
       }},
      {"TargetIsFolder", Expect::kCannotCreate, false, false,
       [](Scene& s, const std::string& name) {
         MakeFolder(s.folder.file(name));
         WriteBytes(s.folder.file(name + "/inside"), kOldBytes);
         return s.folder.file(name);
       }},
      {"FolderVanished", Expect::kCannotCreate, false, false,
       [](Scene& s, const std::string& name) {
         MakeFolder(s.folder.file("gone"));
         std::filesystem::remove(s.folder.file("gone"));
         return s.folder.file("gone/" + name);
       }},
      {"DeviceFull", Expect::kStreamWrite, false, true,
       [](Scene&, const std::string&) { return std::string("/dev/full"); }},
  };
  return faults;
}

std::string Snapshot(const std::string& path) {
  if (!Exists(path)) return "(none)";
  if (!std::filesystem::is_directory(path)) {
    // A file the caller may not read (its own, of mode 0200, when the suite
    // runs as an ordinary user): what stat tells of it.
    if (::access(path.c_str(), R_OK) != 0) {
      struct stat info {};
      ::stat(path.c_str(), &info);
      return "(unreadable: " + std::to_string(info.st_size) + " bytes, modified " +
             std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) +
             ", inode " + std::to_string(info.st_ino) + ")";
    }
    return ReadBytes(path);
  }
  std::string text = "[folder]";
  for (const std::string& name : FolderEntries(path)) {
    text += "\n" + name + ": " + Snapshot(path + "/" + name);
  }
  return text;
}

}  // namespace qem::testing
