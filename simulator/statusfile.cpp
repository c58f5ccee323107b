#include "simulator/statusfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "shared/failures.h"
#include "shared/posixfile.h"

namespace tavo {

std::optional<SavedWorld> readStatusFile(const std::string& path) {
  PosixFile file(path, OpenMode::readOnly);
  // Only a plain file can be a status file; a device or a pipe is never read (it might not end).
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) throwErrno(errno, path);
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  std::vector<std::uint8_t> bytes(statusImageLength);
  bytes.resize(file.readAt(bytes, 0));
  file.close();
  return decodeStatus(bytes);
}

}  // namespace tavo
