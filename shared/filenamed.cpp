/*
 * Resolves names to files and compares files by identity. fileNamedBy works on the text of the
 * name, while stillNames sets the status of an open descriptor against what statusOf finds under
 * the path now.
 */
#include "shared/filenamed.h"

#include <cerrno>
#include <filesystem>

#include "shared/failures.h"
#include "shared/systemcalls.h"

namespace tavo {

namespace {

namespace fs = std::filesystem;

constexpr int symbolicLinkLimit = 40;  // as the kernel's own

}  // namespace

std::string fileNamedBy(const std::string& path) {
  fs::path current = path;
  for (int depth = 0; depth < symbolicLinkLimit; ++depth) {
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link is still followed, and a missing
    // name ends the loop.
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    const fs::path link = fs::read_symlink(current, error);
    if (error) break;
    // A relative target counts from the link's own folder: /a/b pointing to c gives /a/c.
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  std::error_code error;
  const fs::path whole = fs::absolute(current, error);
  const fs::path folder = fs::weakly_canonical(whole.parent_path(), error);
  return ((error ? whole.parent_path() : folder) / whole.filename()).string();
}

std::optional<struct stat> statusOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  throwErrno(errno, path);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  // Inode numbers are unique only within one device, so both must match.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool stillNames(const std::string& path, const PosixFile& file) {
  struct stat open {};
  if (systemCalls().fstat(file.descriptor(), &open) != 0) throwErrno(errno, path);
  const std::optional<struct stat> named = statusOf(path);
  return named && sameFile(*named, open);
}

}  // namespace tavo
