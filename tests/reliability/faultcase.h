#pragma once
// What the fault tests share: a folder's files before and after a failure, and the few ways a
// case prepares its folder.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/reliability/programs.h"

namespace tavo::reliability {

// The unprivileged user the permission cases run as, when the tests run as root.
inline bool canRunAsNobody() {
  return ::geteuid() == 0 &&
         runCommand("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null")
                 .status == 0;
}
inline const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";

// A fault case's folder: open to every user, so that the permission cases can work in it as
// nobody, and holding the small file systems a case mounts in it, unmounted before it goes.
class FaultFolder : public TempFolder {
 public:
  FaultFolder() { ::chmod(path().c_str(), 0777); }
  ~FaultFolder() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
      runCommand("umount -l " + shellQuoted(*it) + " 2>/dev/null");
  }
  FaultFolder(const FaultFolder&) = delete;
  FaultFolder& operator=(const FaultFolder&) = delete;

  // A small tmpfs at `name` (root only); false when it cannot be mounted.
  bool mountTmpfs(const std::string& name, const std::string& options) {
    const std::filesystem::path point = path() / name;
    std::filesystem::create_directories(point);
    if (::geteuid() != 0) return false;
    if (runCommand("mount -t tmpfs -o " + options + " tmpfs " + shellQuoted(point.string()) +
                   " 2>/dev/null")
            .status != 0) {
      return false;
    }
    mounts_.push_back(point.string());
    return true;
  }

 private:
  std::vector<std::string> mounts_;
};

// Every regular file under the folder, by its path relative to it, with its bytes.
using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot snapshotOf(const std::filesystem::path& folder,
                                 const std::set<std::string>& ignored) {
  FolderSnapshot files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error || !it->is_regular_file()) continue;
    const std::string name = std::filesystem::relative(it->path(), folder).string();
    if (ignored.count(name) == 0 && name.find(".sh") == std::string::npos)
      files[name] = fileText(it->path());
  }
  return files;
}

// The names in `after` that were not in `before`, and those in `before` whose bytes changed or
// that are gone: both empty when a failure damaged nothing.
inline std::string changesBetween(const FolderSnapshot& before, const FolderSnapshot& after,
                                  const std::set<std::string>& mayAppear) {
  std::string changes;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end())
      changes += " gone:" + name;
    else if (found->second != bytes)
      changes += " changed:" + name;
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0 && mayAppear.count(name) == 0) changes += " new:" + name;
  }
  return changes;
}

// Who runs the program: the tests' own user, or nobody (for permission failures as root).
enum class RunAs { tester, nobody };
// What a case needs beyond a folder: root for mounting a small file system.
enum class Needs { nothing, root, nobody };

inline bool available(Needs needs) {
  switch (needs) {
    case Needs::nothing: return true;
    case Needs::root: return ::geteuid() == 0;
    case Needs::nobody: return canRunAsNobody();
  }
  return false;
}

// A tmpfs with no room left: mounted small and filled to the last block.
inline bool mountFullFileSystem(FaultFolder& scratch, const std::string& name) {
  if (!scratch.mountTmpfs(name, "size=64k")) return false;
  runCommand("dd if=/dev/zero of=" + shellQuoted((scratch / name / "fyll").string()) +
             " bs=4096 2>/dev/null");
  return true;
}

// A tmpfs holding `files`, then made read-only.
inline bool mountReadOnlyFileSystem(FaultFolder& scratch, const std::string& name,
                                    const std::map<std::string, std::string>& files) {
  if (!scratch.mountTmpfs(name, "size=1m")) return false;
  for (const auto& [file, bytes] : files) writeFile(scratch / name / file, bytes);
  return runCommand("mount -o remount,ro " + shellQuoted((scratch / name).string())).status == 0;
}

// A file owned by root that nobody may only do what `mode` allows.
inline void makeRootFile(const std::filesystem::path& path, const std::string& bytes,
                         std::filesystem::perms mode) {
  writeFile(path, bytes);
  std::filesystem::permissions(path, mode);
}

// The lowest descriptor number the process `pid` has free: with its limit set to it, the next
// file it opens is one too many.
inline int lowestFreeDescriptor(const std::string& pid) {
  std::set<int> used;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/fd")) {
    used.insert(std::stoi(entry.path().filename().string()));
  }
  int free = 0;
  while (used.count(free) != 0) ++free;
  return free;
}

// The sanitizers' runtime opens files of its own while it checks a process (its memory map),
// so a sanitized program without a free descriptor fails inside the checker, not in its own
// code: the cases that take every descriptor away run only in an ordinary build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
inline constexpr const char* sanitizerNeedsDescriptors =
    "the sanitizer runtime needs descriptors of its own";

// Leaves the running program `pid` no room for another open file.
inline bool exhaustDescriptors(const std::filesystem::path& folder) {
  if (!eventually([&] { return std::filesystem::exists(folder / "pid.txt"); }, longDeadline))
    return false;
  const std::string pid = std::to_string(std::atoi(fileText(folder / "pid.txt").c_str()));
  const std::string limit = std::to_string(lowestFreeDescriptor(pid));
  return runCommand("prlimit --pid " + pid + " --nofile=" + limit + ":" + limit).status == 0;
}

}  // namespace tavo::reliability
