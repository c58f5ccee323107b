#pragma once
// What a test asks of the files in a folder: their names, the temporary files a save leaves,
// a file's own status (a link's, not its target's).

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace tavo::testing {

inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The whole-file writer's temporary files in the folder and below it.
inline int temporaryFiles(const std::filesystem::path& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".tavo-save-", 0) == 0) ++count;
  }
  return count;
}

inline struct stat statusOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

}  // namespace tavo::testing
