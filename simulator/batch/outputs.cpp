#include "simulator/batch/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "shared/failures.h"
#include "shared/filenamed.h"

namespace tavo {

namespace {

namespace fs = std::filesystem;

// A name a pattern stands for, with `number` for each "{cycle}".
std::string snapshotLike(const std::string& pattern, const std::string& number) {
  std::string name = pattern;
  for (std::size_t at = name.find("{cycle}"); at != std::string::npos;
       at = name.find("{cycle}", at + number.size()))
    name.replace(at, 7, number);
  return name;
}

}  // namespace

bool mayBeNamed(const std::string& pattern, const std::string& name) {
  static constexpr std::string_view placeholder = "{cycle}";
  const std::size_t at = pattern.find(placeholder);
  if (at == std::string::npos) return pattern == name;
  if (name.compare(0, at, pattern, 0, at) != 0) return false;
  const std::string rest = pattern.substr(at + placeholder.size());
  for (std::size_t end = at; end < name.size() && name[end] >= '0' && name[end] <= '9';) {
    ++end;
    if (mayBeNamed(rest, name.substr(end))) return true;
  }
  return false;
}

namespace {

bool numbered(const std::string& path) { return path.find("{cycle}") != std::string::npos; }

// One name the other may stand for: a pattern against a name, or two patterns by a name of one.
bool oneName(const std::string& first, const std::string& second) {
  const std::string sample = "1";
  return mayBeNamed(first, second) || mayBeNamed(second, first) ||
         (numbered(first) && numbered(second) &&
          (mayBeNamed(first, snapshotLike(second, sample)) ||
           mayBeNamed(second, snapshotLike(first, sample))));
}

// A file named twice: by one text once the links and the folder are followed, or as one file
// (hard links) where both names stand for a plain file.
struct NamedFile {
  std::string name;
  std::optional<struct stat> status;
};

NamedFile namedFile(const std::string& path) {
  const std::string name = fileNamedBy(path);
  return {name, numbered(path) ? std::nullopt : statusOf(name)};
}

bool sameNamedFile(const NamedFile& a, const NamedFile& b) {
  const bool regular = a.status && S_ISREG(a.status->st_mode);
  return oneName(a.name, b.name) || (regular && b.status && sameFile(*a.status, *b.status));
}

bool mayBeOneFile(const BatchOutput& a, const BatchOutput& b) {
  return (a.content == Content::log && b.content == Content::log) ||
         (a.content == Content::worldSavedByEvent && b.content == Content::worldSavedByEvent);
}

bool mayWriteOver(const BatchOutput& output, const BatchInput& input) {
  return input.world &&
         (output.content == Content::worldSaved || output.content == Content::worldSavedByEvent);
}

}  // namespace

void refuseSharedFiles(const std::vector<BatchOutput>& outputs,
                       const std::vector<BatchInput>& inputs) {
  std::vector<NamedFile> written;
  for (const BatchOutput& output : outputs) written.push_back(namedFile(output.path));
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (!mayBeOneFile(outputs[a], outputs[b]) && sameNamedFile(written[a], written[b])) {
        throw Refusal{outputs[b].path,
                      outputs[a].option + " and " + outputs[b].option + " are one file", 2};
      }
    }
  }
  for (const BatchInput& input : inputs) {
    const NamedFile read = namedFile(input.path);
    for (std::size_t a = 0; a < outputs.size(); ++a) {
      if (!mayWriteOver(outputs[a], input) && sameNamedFile(written[a], read)) {
        throw Refusal{outputs[a].path, outputs[a].option + " and " + input.option + " are one file",
                      2};
      }
    }
  }
}

void requireWritableOutput(const BatchOutput& output) {
  const std::string target = fileNamedBy(output.path);
  if (const std::optional<struct stat> status = statusOf(target)) {
    if (S_ISDIR(status->st_mode)) throwErrno(EISDIR, output.path);
    if (!S_ISREG(status->st_mode)) return;  // a device or a pipe is written as it is
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      throwErrno(errno, output.path);
    if (output.kind == OutputKind::appended) return;
  }
  // A new file is made in the folder, and a replaced one is renamed there.
  const std::string folder = fs::path(target).parent_path().string();
  const std::optional<struct stat> folderStatus = statusOf(folder);
  if (!folderStatus || !S_ISDIR(folderStatus->st_mode)) throwErrno(ENOTDIR, output.path);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    throwErrno(errno, output.path);
}

}  // namespace tavo
