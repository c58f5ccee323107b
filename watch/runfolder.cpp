/*
 * Lists and reads the runs of one folder through a descriptor that the constructor opens and the
 * destructor closes. Later lookups start from that descriptor, so they stay in the same folder
 * even if its path is renamed. A subfolder counts as a run when it holds a regular state.json;
 * read and runsJson both start from that listing. No listing is kept between calls, so each call
 * sees the folder as it is then.
 */
#include "watch/runfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "watch/requestpolicy.h"

namespace tavo::watch {

namespace {

// More than any watched run writes: a file this long is not one of them.
constexpr off_t largestFile = off_t{64} << 20;

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Gives all the bytes or nothing: a missing file, a link, anything but a regular file, one over
// the limit and a failed read all end in nullopt.
std::optional<std::string> readPlainFile(int folder, const char* name) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the check below
  // then turns it away.
  const int descriptor = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status {};
  // Asked of the open descriptor, so type and size belong to the very file that is read.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_size <= largestFile) {
    std::string text;
    char buffer[1 << 16];
    bool whole = true;
    for (;;) {
      const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // What was read before the error is dropped, so a caller never gets part of a file as if it
      // were whole.
      if (got < 0) whole = false;
      if (got <= 0) break;
      text.append(buffer, std::size_t(got));
    }
    if (whole) bytes = std::move(text);
  }
  ::close(descriptor);
  return bytes;
}

bool holdsState(int folder) {
  struct stat status {};
  return ::fstatat(folder, "state.json", &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode);
}

}  // namespace

RunFolder::RunFolder(const std::string& path)
    : descriptor_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // The destructor does not run after a throw here, so it only ever closes a valid descriptor.
  if (descriptor_ < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

RunFolder::~RunFolder() { ::close(descriptor_); }

bool RunFolder::isRun() const { return holdsState(descriptor_); }

std::vector<std::string> RunFolder::runs() const {
  std::vector<std::string> names;
  // Opened anew because closedir closes the descriptor it was given, and because a fresh one
  // starts reading at the first entry; descriptor_ stays usable for the next call.
  const int listing = ::openat(descriptor_, ".", folderFlags);
  if (listing < 0) return names;
  DIR* folder = ::fdopendir(listing);
  // On failure fdopendir has not taken the descriptor over, so it is closed here.
  if (folder == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!isRunName(name)) continue;
    const int run = ::openat(descriptor_, name.c_str(), folderFlags);
    if (run < 0) continue;  // a link, or no folder
    if (holdsState(run)) names.push_back(name);
    ::close(run);
  }
  ::closedir(folder);
  // readdir promises no order; sorting keeps the list steady between calls.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> RunFolder::read(const std::string& run, const std::string& file) const {
  if (!isRunFile(file)) return std::nullopt;
  if (run.empty()) return readPlainFile(descriptor_, file.c_str());
  // The name the listing found, never the request's own text.
  const std::vector<std::string> found = runs();
  const auto known = std::find(found.begin(), found.end(), run);
  if (known == found.end()) return std::nullopt;
  return readFound(*known, file);
}

// Expects a name that runs() has just given. The subfolder may be gone since then, which gives
// nullopt.
std::optional<std::string> RunFolder::readFound(const std::string& run,
                                                const std::string& file) const {
  const int folder = ::openat(descriptor_, run.c_str(), folderFlags);
  if (folder < 0) return std::nullopt;
  std::optional<std::string> bytes = readPlainFile(folder, file.c_str());
  ::close(folder);
  return bytes;
}

std::string RunFolder::runsJson() const {
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (const std::string& name : this->runs()) {
    nlohmann::ordered_json entry;
    entry["name"] = name;
    const std::optional<std::string> state = readFound(name, "state.json");
    // A state caught while the folder changed is shown as none, and next time again.
    entry["state"] = state ? nlohmann::ordered_json::parse(*state, nullptr, false) : nullptr;
    // With exceptions off, a failed parse gives a discarded value, which dump would not write as
    // valid JSON; null takes its place.
    if (entry["state"].is_discarded()) entry["state"] = nullptr;
    runs.push_back(std::move(entry));
  }
  nlohmann::ordered_json document;
  document["here"] = isRun();
  document["runs"] = std::move(runs);
  return document.dump();
}

}  // namespace tavo::watch
