// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "cli/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/CliFiles.h"
#include "engine/SaveFile.h"

namespace zeilomat::cli {

namespace {

// The named temporary file, for the handlers that remove it when the program is ended.
char tempToRemove[PATH_MAX + 1];

void OnEndSignal(int signal) {
  if (tempToRemove[0]) ::unlink(tempToRemove);
  // Then end as that signal would have ended the program.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Every signal whose default action ends the program and that a handler can catch (SIGXFSZ is
// ignored, so that a size limit fails a write instead).
constexpr int EndSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGUSR1, SIGUSR2};

// Blocks the ending signals while it lives, so that the handlers never see a half-set name and
// the file is never left between getting its name and replacing the target.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : EndSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~EndSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

void RemoveOnEndSignals(const std::string& path) {
  EndSignalsBlocked blocked;
  if (path.size() >= sizeof tempToRemove) return;  // cannot occur: mkstemp takes no longer names
  std::memcpy(tempToRemove, path.c_str(), path.size() + 1);
  for (const int s : EndSignals) {
    struct sigaction current {};
    ::sigaction(s, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // whoever started us wants it ignored
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  }
}

void ForgetTemp() {
  EndSignalsBlocked blocked;
  tempToRemove[0] = '\0';
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target, short enough for the file system's limit.
std::string TempName(const std::string& target, const std::string& suffix) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = Folder(target);
  return (dir == "/" ? "" : dir) + "/." + target.substr(slash == std::string::npos ? 0 : slash + 1, 200) +
         ".zeilomat-" + suffix;
}

bool CanLinkAnonymousFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

// The descriptor that "-", /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names, or -1.
// Such a name is written through the descriptor the program was given: opened again by name a
// pipe's or a socket's node does not exist, and a file would be replaced instead of written.
int NamedDescriptor(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix) || path.size() == prefix.size() || path.size() > prefix.size() + 9) continue;
    int fd = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

}  // namespace

OutputFile::OutputFile(std::optional<std::string> name, bool allowAnonymous) : path_(std::move(name)) {
  if (!path_) {
    fd_ = STDOUT_FILENO;
    inPlace_ = true;
    ownsFd_ = false;
    return;
  }
  const std::string& path = *path_;
  if (const int fd = NamedDescriptor(path); fd >= 0) {
    // Named as given: resolved, /dev/fd/0 would name whatever standard input is.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
      throw FileError(CreateFailedMessage(path, GermanErrorText(flags < 0 ? errno : EBADF)));
    fd_ = fd;
    inPlace_ = true;
    ownsFd_ = false;
    if (fd == STDOUT_FILENO) path_.reset();  // a write error names standard output
    return;
  }
  struct stat st {};
  bool exists = false;
  target_ = path;
  if (::lstat(path.c_str(), &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      // Written through to the file the link names; a dangling or looping link is refused
      // rather than replaced by a file of its own.
      char* resolved = realpath(path.c_str(), nullptr);
      if (!resolved) CreateFailed(path, errno);
      target_ = resolved;
      std::free(resolved);
      if (::stat(target_.c_str(), &st) != 0) CreateFailed(path, errno);
    }
  } else if (errno != ENOENT) {
    CreateFailed(path, errno);
  }
  if (exists && S_ISDIR(st.st_mode)) CreateFailed(path, EISDIR);

  // A device or pipe (/dev/null, a FIFO) is written in place: a rename would replace the node.
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) CreateFailed(path, errno);
    inPlace_ = true;
    return;
  }
  // A write-protected file stays, also for a user whom the system would let write anyway.
  if (exists) {
    int error = 0;
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      error = errno;
    else if ((st.st_mode & 0222) == 0)
      error = EACCES;
    if (error) CreateFailed(path, error);
  }

  const std::string dir = Folder(target_);
  if (allowAnonymous && CanLinkAnonymousFiles()) {
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);  // read back for a hard-linked target
    anonymous_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    // The file system has no anonymous files: a named one, removed should the program be ended.
    tempPath_ = TempName(target_, "XXXXXX");
    EndSignalsBlocked blocked;
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) CreateFailed(path, errno);
    RemoveOnEndSignals(tempPath_);
  }

  // A new file gets the usual permissions; a replaced one gets the old one's in Commit(), after
  // the last write, which could clear some of them.
  if (exists) {
    replaced_ = st;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd_, 0666 & ~mask);  // some file systems keep no modes; that is no reason to fail
  }
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (!ownsFd_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    ForgetTemp();
    tempPath_.clear();
  }
}

void OutputFile::Write(std::string_view data) {
  if (!WriteAll(fd_, data)) WriteFailed(path_, errno);
}

void OutputFile::Write(std::span<const std::string> pieces) {
  if (!WriteAll(fd_, pieces)) WriteFailed(path_, errno);
}

void OutputFile::Commit() {
  if (!ownsFd_) return;
  if (inPlace_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) WriteFailed(path_, errno);
    return;
  }
  if (replaced_ && replaced_->st_nlink > 1) {
    // Its other names are to see the new content too: the complete output is written over the
    // file itself, whose old content is copied aside until then.
    EndSignalsBlocked blocked;
    OverwriteInPlace(target_, FullPath(*path_), fd_);
    Discard();
    return;
  }
  // Mode, owner and group where the system allows (not ours to give: ours then), ACL and extended
  // attributes, on the disk with the content.
  if (replaced_) (void)CopyFileAttributes(target_, *replaced_, fd_);
  if (::fsync(fd_) != 0) WriteFailed(path_, errno);
  const std::string& path = *path_;
  EndSignalsBlocked blocked;
  if (anonymous_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (unsigned n = 0;; ++n) {
      std::string name = TempName(target_, std::to_string(::getpid()) + "-" + std::to_string(n));
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        tempPath_ = std::move(name);
        break;
      }
      if (errno != EEXIST || n > 100) CreateFailed(path, errno);
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) WriteFailed(path_, errno);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    ::unlink(tempPath_.c_str());
    ForgetTemp();
    tempPath_.clear();
    CreateFailed(path, error);
  }
  ForgetTemp();
  tempPath_.clear();
  // The new name is on the disk too once its folder is.
  const int dirFd = ::open(Folder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace zeilomat::cli
