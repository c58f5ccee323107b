#include "simulator/core/lostpages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tavo {

namespace {

struct Guarded {
  std::atomic<std::uint8_t*> start{nullptr};
  std::size_t length = 0;
  volatile std::sig_atomic_t* lost = nullptr;
};

// Two database files; a few more for tests. Plain data, so that the handler may read it.
std::array<Guarded, 8> guarded;
struct sigaction previous {};
bool installed = false;
std::size_t pageSize = 4096;

void passOn(int signal, siginfo_t* info, void* context) {
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
      previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Only the faulting page is replaced: a page of zeros over a range that is still in the file
// would hide its bytes, and a later fault must not wipe what was written to an earlier one.
void onBusError(int signal, siginfo_t* info, void* context) {
  auto* address = static_cast<std::uint8_t*>(info->si_addr);
  for (Guarded& entry : guarded) {
    std::uint8_t* start = entry.start.load();
    if (start == nullptr || address < start || address >= start + entry.length) continue;
    std::uint8_t* page = start + std::size_t(address - start) / pageSize * pageSize;
    if (::mmap(page, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
               0) != MAP_FAILED) {
      *entry.lost = 1;
      return;
    }
  }
  passOn(signal, info, context);
}

void install() {
  if (installed) return;
  pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction handler {};
  handler.sa_sigaction = onBusError;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_SIGINFO;
  ::sigaction(SIGBUS, &handler, &previous);
  installed = true;
}

}  // namespace

void guardMapping(void* address, std::size_t length, volatile std::sig_atomic_t* lost) {
  install();
  for (Guarded& entry : guarded) {
    if (entry.start.load() != nullptr) continue;
    entry.length = length;
    entry.lost = lost;
    entry.start.store(static_cast<std::uint8_t*>(address));
    return;
  }
}

void unguardMapping(void* address) {
  for (Guarded& entry : guarded) {
    if (entry.start.load() == address) entry.start.store(nullptr);
  }
}

}  // namespace tavo
