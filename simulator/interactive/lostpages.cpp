#include "simulator/interactive/lostpages.h"

#include <sys/mman.h>
#include <unistd.h>

#include "shared/systemcalls.h"

namespace tavo {

// What the handler reads: the list of guarded mappings and the handler it replaced.
struct LostPages {
  static inline std::atomic<GuardedMapping*> first{nullptr};
  static inline struct sigaction previous {};
  static inline bool installed = false;
  static inline std::size_t pageSize = 4096;

  static void passOn(int signal, siginfo_t* info, void* context) {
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
  static void onBusError(int signal, siginfo_t* info, void* context) {
    auto* address = static_cast<std::uint8_t*>(info->si_addr);
    for (GuardedMapping* entry = first.load(); entry != nullptr; entry = entry->next_.load()) {
      std::uint8_t* start = entry->start_;
      if (address < start || address >= start + entry->length_) continue;
      std::uint8_t* page = start + std::size_t(address - start) / pageSize * pageSize;
      if (systemCalls().mmap(page, pageSize, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
        entry->lost_ = 1;
        return;
      }
    }
    passOn(signal, info, context);
  }

  static void install() {
    if (installed) return;
    pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction handler {};
    handler.sa_sigaction = onBusError;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &handler, &previous);
    installed = true;
  }
};

GuardedMapping::GuardedMapping(void* address, std::size_t length)
    : start_(static_cast<std::uint8_t*>(address)), length_(length) {
  LostPages::install();
  // Whole before it is published: the handler may read it from the moment it is first.
  next_.store(LostPages::first.load());
  LostPages::first.store(this);
}

GuardedMapping::~GuardedMapping() {
  std::atomic<GuardedMapping*>* link = &LostPages::first;
  while (link->load() != nullptr && link->load() != this) link = &link->load()->next_;
  if (link->load() == this) link->store(next_.load());
}

}  // namespace tavo
