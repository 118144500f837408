// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "cli/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cli/CliFiles.h"

namespace zeilomat::cli {

namespace {

// The one mapped input, for the bus-error handler: a file that shrinks while mapped raises
// SIGBUS on the pages past its new end.
std::atomic<char*> mapBegin{nullptr};
std::atomic<char*> mapEnd{nullptr};
std::atomic<bool> cutShort{false};
std::size_t pageSize = 4096;

void OnBusError(int, siginfo_t* info, void*) {
  char* const at = static_cast<char*>(info->si_addr);
  char* const begin = mapBegin.load();
  char* const end = mapEnd.load();
  if (begin && at >= begin && at < end) {
    // Zero pages in place of the lost ones let the faulting read go on: a NUL ends the text.
    char* const page = begin + (static_cast<std::size_t>(at - begin) & ~(pageSize - 1));
    if (::mmap(page, static_cast<std::size_t>(end - page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      cutShort.store(true);
      return;
    }
  }
  // Not ours: the fault repeats under the default action.
  ::signal(SIGBUS, SIG_DFL);
}

}  // namespace

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  if (path_ == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) OpenFailed(path_, errno);
    ownsFd_ = true;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    if (ownsFd_) ::close(fd_);
    OpenFailed(path_, error);
  }
  if (S_ISDIR(st.st_mode)) {
    if (ownsFd_) ::close(fd_);
    OpenFailed(path_, EISDIR);
  }
  if (S_ISFIFO(st.st_mode)) {
    // A pipe that holds a part wakes the reader once a part rather than every 64 KiB.
    (void)::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
  }
  // Files of the system's own kind (/proc) say size 0 and are read as streams.
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
    // Without it a read waits for the writer alone, as before; reads are not interruptible then.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return;
  }
  // Standard input may have been read from already by whoever handed it over.
  off_t offset = 0;
  if (!ownsFd_) {
    offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset < 0) return;
  }
  if (offset >= st.st_size) {
    isMapped_ = true;
    return;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
  // Not populated up front: the text ends at its first NUL, and the pages past it (of a sparse
  // file of 4 GiB, say) are never read. MemorySource advises the kernel part by part instead.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (map == MAP_FAILED) return;  // read as a stream instead
  map_ = map;
  mapSize_ = size;
  mapBegin.store(static_cast<char*>(map));
  mapEnd.store(static_cast<char*>(map) + ((size + pageSize - 1) & ~(pageSize - 1)));
  mapped_ = std::string_view(static_cast<const char*>(map) + offset, size - static_cast<std::size_t>(offset));
  isMapped_ = true;
}

InputFile::~InputFile() {
  if (map_) {
    mapEnd.store(nullptr);
    mapBegin.store(nullptr);
    ::munmap(map_, mapSize_);
  }
  if (ownsFd_) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::optional<std::string_view> InputFile::Mapped() const {
  if (!isMapped_) return std::nullopt;
  return mapped_;
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    // Waiting in poll rather than in read: a failed write must end the run while the writer of
    // the input is silent (tail -f), and the wait on a non-blocking descriptor is the same.
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(p, wakeFd_ >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      ReadFailed(path_, errno);
    }
    if (p[1].revents != 0) throw ReadInterrupted();
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) ReadFailed(path_, errno);
  }
}

void InputFile::Interrupt() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);  // a full counter is raised already
}

bool InputFile::WouldWait() const {
  // A writer that keeps up refills the pipe within this time; one that does not (a person, a
  // slow program) sees the lines that are complete go through.
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 20) == 0;
}

void InputFile::CheckComplete() const {
  if (cutShort.load()) ReadFailed(path_, MsgCutShort);
}

}  // namespace zeilomat::cli
