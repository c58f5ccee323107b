#include "simulator/runfiles/statusfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "shared/failures.h"
#include "shared/posixfile.h"

namespace tavo {

namespace {

// Whether a plain file stands under the name; nothing when the name is missing.
std::optional<bool> plainFileAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return S_ISREG(status.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  throwErrno(errno, path);
}

}  // namespace

// Only a plain file can be a status file; a device or a pipe is never read (it might not end).
std::optional<SavedWorld> readStatusFile(const std::string& path, MissingFile missing) {
  if (missing == MissingFile::isNoStatusFile) {
    if (path.empty()) throw Failure(failure::badFileNameOrNumber);
    const std::optional<bool> plain = plainFileAt(path);
    if (!plain || !*plain) return std::nullopt;
  }
  PosixFile file(path, OpenMode::readOnly);
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) throwErrno(errno, path);
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  // The lineage after the layout makes the file as long as it needs.
  std::vector<std::uint8_t> bytes(
      std::max<std::size_t>(statusImageLength, std::size_t(status.st_size)));
  bytes.resize(file.readAt(bytes, 0));
  file.close();
  return decodeStatus(bytes);
}

}  // namespace tavo
