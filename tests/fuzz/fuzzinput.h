#pragma once
// Helpers shared by the fuzz targets: a file that holds the input without touching the disk,
// and a check that stops the run loudly when a property does not hold.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavo::fuzzing {

// Aborts, so that libFuzzer keeps the input that broke the property.
inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// A file in memory whose path the readers open by name, as they open any file.
class MemoryFile {
 public:
  MemoryFile() : descriptor_(::memfd_create("tavo-fuzz", MFD_CLOEXEC)) {
    check(descriptor_ >= 0, "memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
  }
  ~MemoryFile() { ::close(descriptor_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the file hold exactly `bytes`; gives its path.
  const std::string& hold(const std::uint8_t* bytes, std::size_t size) {
    check(::ftruncate(descriptor_, 0) == 0, "ftruncate");
    for (std::size_t done = 0; done < size;) {
      const ssize_t put =
          ::pwrite(descriptor_, bytes + done, size - done, static_cast<off_t>(done));
      check(put > 0, "pwrite");
      done += static_cast<std::size_t>(put);
    }
    return path_;
  }

 private:
  int descriptor_ = -1;
  std::string path_;
};

}  // namespace tavo::fuzzing
