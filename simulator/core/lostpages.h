#pragma once
// A file mapped shared can be shortened by another program while it is mapped; touching a page
// beyond the new end then raises SIGBUS, which would kill the simulator. A guarded mapping has
// such a page replaced by a page of zeros (bytes beyond the end of a file read as 0), and its
// flag set, so that the program can report the shortened file instead of dying. Faults
// anywhere else go on to the handler that was there before.

#include <csignal>
#include <cstddef>

namespace tavo {

void guardMapping(void* address, std::size_t length, volatile std::sig_atomic_t* lost);
void unguardMapping(void* address);

}  // namespace tavo
