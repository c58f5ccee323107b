#pragma once
// A file mapped shared can be shortened by another program while it is mapped; touching a page
// beyond the new end then raises SIGBUS, which would kill the simulator. A guarded mapping has
// such a page replaced by a page of zeros (bytes beyond the end of a file read as 0), and its
// flag set, so that the program can report the shortened file instead of dying. Faults
// anywhere else go on to the handler that was there before.
//
// Any number of mappings may be guarded at once. Guarding and unguarding are for one thread;
// the handler runs on the thread whose access faulted.

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace tavo {

class GuardedMapping {
 public:
  // Guards the `length` bytes at `address` from now until this goes.
  GuardedMapping(void* address, std::size_t length);
  ~GuardedMapping();
  GuardedMapping(const GuardedMapping&) = delete;
  GuardedMapping& operator=(const GuardedMapping&) = delete;

  // Whether a page of the mapping was lost and replaced by zeros.
  bool lost() const { return lost_ != 0; }

 private:
  friend struct LostPages;
  std::uint8_t* start_ = nullptr;
  std::size_t length_ = 0;
  volatile std::sig_atomic_t lost_ = 0;
  // The guarded mappings form a list that the handler walks; plain data, so that it may.
  std::atomic<GuardedMapping*> next_{nullptr};
};

}  // namespace tavo
