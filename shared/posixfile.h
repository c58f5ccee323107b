#pragma once
// A file descriptor owned by one object. Every call loops over short reads and writes and turns
// any error into a Failure with its code. A call interrupted by a signal is retried, unless the
// signal asks the program to end: then it throws Interrupted, so that no read of a pipe or a
// slow device keeps a program that should end.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavo {

enum class OpenMode {
  readOnly,             // the file must exist
  readCreate,           // read; a missing file is created empty (and so may need writing)
  readWriteCreate,      // created if missing, never truncated
  writeCreateTruncate,  // created if missing, emptied if it exists
  appendCreate,         // created if missing, writes go to the end
  writeExisting,        // the file must exist; written where told, never truncated
};

class PosixFile {
 public:
  PosixFile() = default;
  // An empty name is Failure 52; any failure of open() becomes its code. The open never waits:
  // a pipe with no one at the other end, or a device that would block, is opened without
  // waiting and then read or written as usual.
  PosixFile(const std::string& name, OpenMode mode);
  // Takes over a descriptor already open (one that mkostemp made, say) under `name`.
  static PosixFile adopt(int descriptor, std::string name);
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
  // Reads what the next read() gives, up to buffer.size() bytes: 0 only at the end. Works on
  // pipes and devices, which have no offsets.
  std::size_t readSome(std::span<std::uint8_t> buffer);
  // Reads in sequence until the buffer is full or the input ends; returns the bytes read.
  std::size_t read(std::span<std::uint8_t> buffer);
  void writeAt(std::span<const std::uint8_t> bytes, off_t offset);
  void append(std::span<const std::uint8_t> bytes);
  off_t length() const;
  bool isRegularFile() const;
  // Flushes the file's data to the disk. A pipe or a device that cannot be flushed is no failure.
  void sync();
  // Closes now, reporting a failure of close() (a delayed write error) as its code.
  void close();

 private:
  int descriptor_ = -1;
  std::string name_;
};

}  // namespace tavo
