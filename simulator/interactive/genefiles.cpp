#include "simulator/interactive/genefiles.h"

#include <sys/file.h>
#include <sys/mman.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "shared/failures.h"
#include "shared/posixfile.h"
#include "shared/retry.h"
#include "shared/systemcalls.h"
#include "simulator/interactive/lostpages.h"

namespace tavo {

namespace {

// A second simulator in the same folder must fail before it writes anything, so the lock is
// taken before the file is grown or mapped.
void lockExclusively(const PosixFile& file) {
  const int result =
      retryInterrupted([&] { return systemCalls().flock(file.descriptor(), LOCK_EX | LOCK_NB); });
  if (result == 0) return;
  if (errno == EWOULDBLOCK) throw Failure(failure::fileAlreadyOpen);
  throwErrno(errno, file.name());
}

// Reserving the blocks now makes a full disk a failure at start-up instead of a SIGBUS on
// some later write through the mapping. An existing longer file keeps its length.
void reserveRecords(const PosixFile& file) {
  const int error = retryInterruptedError(
      [&] { return systemCalls().fallocate(file.descriptor(), 0, off_t(databaseBytes)); });
  if (error != 0) throwErrno(error, file.name());
}

// The file's records, mapped shared and guarded against pages lost to a shorter file.
class FileSpace final : public RecordSpace {
 public:
  explicit FileSpace(PosixFile file) : file_(std::move(file)) {
    void* address = systemCalls().mmap(nullptr, databaseBytes, PROT_READ | PROT_WRITE, MAP_SHARED,
                                       file_.descriptor(), 0);
    if (address == MAP_FAILED) throwErrno(errno, file_.name());
    bytes_ = static_cast<std::uint8_t*>(address);
    guard_.emplace(address, databaseBytes);
  }
  ~FileSpace() override {
    guard_.reset();
    systemCalls().munmap(bytes_, databaseBytes);
  }

  std::uint8_t* bytes() override { return bytes_; }
  bool shortened() const override { return guard_->lost(); }

 private:
  PosixFile file_;
  std::uint8_t* bytes_ = nullptr;
  std::optional<GuardedMapping> guard_;
};

}  // namespace

GeneStore openGeneFile(const std::string& name, FileLock lock) {
  PosixFile file(name, OpenMode::readWriteCreate);
  if (lock == FileLock::exclusive) lockExclusively(file);
  reserveRecords(file);
  return GeneStore(std::make_shared<FileSpace>(std::move(file)));
}

void openGeneDatabase(World& world) {
  // The current generation first: its lock keeps a second simulator from touching either file.
  GeneStore current = openGeneFile(currentGenerationFile, FileLock::exclusive);
  useGenerations(world, std::move(current), openGeneFile(nextGenerationFile, FileLock::none));
}

}  // namespace tavo
