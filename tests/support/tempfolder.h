#pragma once
// A fresh folder under the system's temporary folder for one test (or one benchmark), removed
// with everything in it when the object goes, so that tests running side by side never share a
// file. The programs open their databases under fixed names in the current folder; for them the
// folder can be made the current one while it lives.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace tavo::testing {

// The whole content of a file, or an empty text when it does not exist.
inline std::string fileText(const std::filesystem::path& path) {
  // Read in one piece: the killed-save tests compare files of megabytes many times over, and
  // a character at a time is slow, under the sanitizers above all.
  std::string text;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return text;
  text.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The same as bytes, for the binary databases.
inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  const std::string text = fileText(path);
  return {text.begin(), text.end()};
}

// Writes `bytes` as the whole content of the file at `path`.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFileBytes(const std::filesystem::path& path,
                           const std::vector<std::uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

using tavo::bytesOf;

enum class MakeCurrent { no, yes };

class TempFolder {
 public:
  explicit TempFolder(MakeCurrent current = MakeCurrent::no) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (current == MakeCurrent::yes) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    // A test may have taken the owner's rights away to make a file fail to open.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

  // Writes `bytes` as the whole content of the file `name` in this folder; gives its path.
  std::string make(const std::string& name, const std::string& bytes) const {
    std::string path = file(name);
    writeFile(path, bytes);
    return path;
  }
  std::string read(const std::string& name) const { return fileText(path_ / name); }
  static std::string contents(const std::string& path) { return fileText(path); }

 private:
  std::filesystem::path path_;
  // Where the test was before, when the folder was made the current one.
  std::filesystem::path previous_;
};

}  // namespace tavo::testing
