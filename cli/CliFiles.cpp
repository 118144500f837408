// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "cli/CliFiles.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/FileMessages.h"

namespace zeilomat::cli {

// realpath resolves only what exists, so the path of a file still to be created is completed by
// hand instead: "neu.txt" in /tmp gives "/tmp/neu.txt", with links and ".." left as they are. If
// the working directory cannot be told, the path comes back as given.
std::string FullPath(const std::string& path) {
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    std::string full(resolved);
    // With a null buffer realpath allocates the result with malloc, so it is ours to free.
    std::free(resolved);
    return full;
  }
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(PATH_MAX);
  if (getcwd(cwd.data(), cwd.size())) return std::string(cwd.data()) + "/" + path;
  return path;
}

void OpenFailed(const std::string& path, int error) {
  // Does not return: the throw below is reached for named files only.
  if (path == "-") ReadFailed(path, error);
  throw FileError(OpenFailedMessage(FullPath(path), GermanErrorText(error)));
}

void ReadFailed(const std::string& path, std::string_view reason) {
  const std::string what = path == "-" ? std::string(StdinName) : "Datei " + FullPath(path);
  throw FileError(what + " kann nicht gelesen werden. " + CleanErrorDescription(reason));
}

void ReadFailed(const std::string& path, int error) { ReadFailed(path, GermanErrorText(error)); }

void CreateFailed(const std::string& path, int error) {
  throw FileError(CreateFailedMessage(FullPath(path), GermanErrorText(error)));
}

void WriteFailed(const std::optional<std::string>& path, int error) {
  // An empty name tells the message that standard output is meant.
  throw FileError(WriteFailedMessage(!path || *path == "-" ? std::string() : FullPath(*path), GermanErrorText(error)));
}

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    // Without a timeout poll never returns 0. An error or hang-up on fd counts as ready too, and
    // the caller's next read or write reports it.
    if (::poll(&p, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// After a failed write: whether to try again, as after an interruption, or on a descriptor that our
// parent made non-blocking (it is shared with the parent: wait instead of failing).
static bool WriteAgain(int fd) {
  if (errno == EINTR) return true;
  // If the wait itself fails, errno is poll's, and that is what the caller of WriteAll gets to
  // see.
  return (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT);
}

bool WriteAll(int fd, std::span<const std::string> pieces) {
  constexpr std::size_t MaxPieces = 64;
  std::size_t next = 0;    // the first piece not yet written whole
  std::size_t offset = 0;  // of which this much is written
  while (next < pieces.size()) {
    iovec io[MaxPieces];
    std::size_t count = 0;
    for (std::size_t i = next; i < pieces.size() && count < MaxPieces; ++i, ++count) {
      // Only the first piece of a call can be partly written already.
      const std::size_t skip = i == next ? offset : 0;
      io[count].iov_base = const_cast<char*>(pieces[i].data() + skip);
      io[count].iov_len = pieces[i].size() - skip;
    }
    ssize_t n = ::writev(fd, io, static_cast<int>(count));
    if (n < 0) {
      if (WriteAgain(fd)) continue;
      return false;
    }
    // Pieces of 5, 0 and 7 bytes with n = 8: the first takes 5, the empty one is passed over, and
    // offset becomes 3 in the third. Empty pieces advance even when n is 0, so the outer loop
    // ends.
    for (auto left = static_cast<std::size_t>(n); next < pieces.size();) {
      const std::size_t rest = pieces[next].size() - offset;
      if (left < rest) {
        offset += left;
        break;
      }
      left -= rest;
      offset = 0;
      ++next;
    }
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // At most 1 GiB a call, which ssize_t can report even with 32 bits; the loop writes the rest.
    const ssize_t n = ::write(fd, data.data(), std::min<std::size_t>(data.size(), 1u << 30));
    if (n < 0) {
      if (WriteAgain(fd)) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zeilomat::cli
