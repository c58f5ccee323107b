#pragma once
// Reading what watched runs left in the folder tavowatch was given, and nothing else: the folder
// itself when it holds a run's state, and its subfolders that do (a sweep's runs). Every name it
// opens is one it found there itself; symbolic links are never followed (a link is as if
// nothing stood there), so nothing outside the folder is ever read. It only reads.

#include <optional>
#include <string>
#include <vector>

namespace tavo::watch {

class RunFolder {
 public:
  // Fails (std::runtime_error naming the folder) when it cannot be opened as a folder.
  explicit RunFolder(const std::string& path);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // The subfolders that hold a run's state, in order of name.
  std::vector<std::string> runs() const;
  // Whether the folder itself holds a run's state.
  bool isRun() const;

  // The bytes of `file` of the run in subfolder `run` (empty: the folder itself). Nothing when
  // `run` is not one of runs(), the file is missing, a link or not a plain file.
  std::optional<std::string> read(const std::string& run, const std::string& file) const;

  // {"here":true|false,"runs":[{"name":NAME,"state":{...}|null},...]}: what the page's table
  // shows, each run's state as its file holds it.
  std::string runsJson() const;

 private:
  // `run` being a name runs() found.
  std::optional<std::string> readFound(const std::string& run, const std::string& file) const;

  int descriptor_ = -1;
};

}  // namespace tavo::watch
