#pragma once
// A file descriptor owned by one object. Every call retries when interrupted, loops over short
// reads and writes, and turns any other error into a Failure with its code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace tavo {

enum class OpenMode {
  readOnly,             // the file must exist
  readWriteCreate,      // created if missing, never truncated
  writeCreateTruncate,  // created if missing, emptied if it exists
  appendCreate,         // created if missing, writes go to the end
};

class PosixFile {
 public:
  PosixFile() = default;
  // An empty name is Failure 52; any failure of open() becomes its code.
  PosixFile(const std::string& name, OpenMode mode);
  PosixFile(PosixFile&& other) noexcept;
  PosixFile& operator=(PosixFile&& other) noexcept;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile();

  bool isOpen() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  const std::string& name() const { return name_; }

  // Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
  std::size_t readAt(std::span<std::uint8_t> buffer, off_t offset) const;
  void writeAt(std::span<const std::uint8_t> bytes, off_t offset);
  void append(std::span<const std::uint8_t> bytes);
  off_t length() const;
  // Closes now, reporting a failure of close() (a delayed write error) as its code.
  void close();

 private:
  int descriptor_ = -1;
  std::string name_;
};

}  // namespace tavo
