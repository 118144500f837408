#include "CliFiles.h"

#include "FileMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zeilomat::cli {

namespace {


std::string FullPath(const std::string& path) {
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    std::string full(resolved);
    std::free(resolved);
    return full;
  }
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(PATH_MAX);
  if (getcwd(cwd.data(), cwd.size())) return std::string(cwd.data()) + "/" + path;
  return path;
}

[[noreturn]] void OpenFailed(const std::string& path, int error) {
  throw FileError(OpenFailedMessage(FullPath(path), std::strerror(error)));
}

[[noreturn]] void CreateFailed(const std::string& path, int error) {
  throw FileError(CreateFailedMessage(FullPath(path), std::strerror(error)));
}

[[noreturn]] void WriteFailed() { throw FileError(std::string(MsgStreamWrite)); }

bool WriteAllTo(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), std::min<std::size_t>(data.size(), 1u << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ReadFd(int fd, const std::string& path) {
  std::string data;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t chunk = 1 << 20;
  for (;;) {
    if (data.capacity() - data.size() < chunk) data.reserve(data.size() + chunk * 4);
    const std::size_t at = data.size();
    data.resize(data.capacity());
    const ssize_t n = ::read(fd, data.data() + at, data.size() - at);
    if (n < 0) {
      data.resize(at);
      if (errno == EINTR) continue;
      OpenFailed(path, errno);
    }
    data.resize(at + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return data;
}

}  // namespace

std::string ReadAll(const std::string& path) {
  if (path == "-") return ReadFd(STDIN_FILENO, "-");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) OpenFailed(path, errno);
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    OpenFailed(path, EISDIR);
  }
  try {
    std::string data = ReadFd(fd, path);
    ::close(fd);
    return data;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void WriteFileReplacing(const std::string& path, std::string_view data) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) CreateFailed(path, EISDIR);

  // A device or pipe (/dev/null, /dev/stdout) is written in place: a rename would replace the node.
  if (exists && !S_ISREG(existing.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) CreateFailed(path, errno);
    const bool ok = WriteAllTo(fd, data);
    if (::close(fd) != 0 || !ok) WriteFailed();
    return;
  }

  // Through a symbolic link the file it names is replaced, not the link.
  const std::string target = exists ? FullPath(path) : path;
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  // The name is shortened so that the temporary name stays within the file system's limit.
  std::string temp = (dir == "/" ? "" : dir) + "/." +
                     target.substr(slash == std::string::npos ? 0 : slash + 1, 200) + ".zeilomat-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) CreateFailed(path, errno);

  // A new file gets the usual permissions; a replaced one keeps its own.
  mode_t mode = 0666;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  (void)::fchmod(fd, mode);  // some file systems keep no modes; that is no reason to fail
  const bool ok = WriteAllTo(fd, data) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!ok || !closed) {
    ::unlink(temp.c_str());
    WriteFailed();
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    CreateFailed(path, error);
  }
}

void WriteStdout(std::string_view data) {
  if (!WriteAllTo(STDOUT_FILENO, data)) WriteFailed();
}

}  // namespace zeilomat::cli
