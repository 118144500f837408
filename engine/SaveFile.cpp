// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/SaveFile.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/FileMessages.h"

namespace zeilomat {

namespace {

[[noreturn]] void CreateFailed(std::string_view fullPath, int error) {
  throw FileError(CreateFailedMessage(fullPath, GermanErrorText(error)));
}

[[noreturn]] void WriteFailed(std::string_view fullPath, int error) {
  throw FileError(WriteFailedMessage(fullPath, GermanErrorText(error)));
}

bool WriteAllAt(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), std::min<std::size_t>(data.size(), 1u << 30), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// The whole content of `from` into `to`, both from their start.
bool CopyContent(int from, int to) {
  std::vector<char> buffer(std::size_t{1} << 20);
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAllAt(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)), at)) return false;
    at += n;
  }
}

// Asks for a list or value whose size may change between the two calls.
template <typename Get>
std::optional<std::vector<char>> Sized(Get get) {
  std::vector<char> data;
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return std::nullopt;
    data.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(data.data(), data.size());
    if (got >= 0) {
      data.resize(static_cast<std::size_t>(got));
      return data;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

// Every extended attribute; the POSIX ACL is one of them ("system.posix_acl_access").
bool CopyExtendedAttributes(const std::string& from, int to) {
  const auto names = Sized([&](char* buffer, std::size_t size) { return ::listxattr(from.c_str(), buffer, size); });
  if (!names) return errno == ENOTSUP;
  bool all = true;
  for (std::size_t at = 0; at < names->size();) {
    const char* name = names->data() + at;
    at += std::strlen(name) + 1;
    const auto value =
        Sized([&](char* buffer, std::size_t size) { return ::getxattr(from.c_str(), name, buffer, size); });
    if (!value) {
      if (errno != ENODATA) all = false;  // gone meanwhile: nothing to keep
      continue;
    }
    if (::fsetxattr(to, name, value->data(), value->size(), 0) != 0 && errno != ENOTSUP) all = false;
  }
  return all;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path, std::size_t most) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1, most);
}

// A hidden name beside the target, short enough for the file system's limit.
std::string TempName(const std::string& target, const std::string& suffix) {
  const std::string dir = Folder(target);
  return (dir == "/" ? "" : dir) + "/." + BaseName(target, 200) + ".zeilomat-" + suffix;
}

// A file and, while it has one, the name that goes with it when it is not kept.
struct OwnedFile {
  int fd = -1;
  std::string name;

  OwnedFile() = default;
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  }
};

struct Target {
  std::string path;  // the file itself, its links followed
  bool exists = false;
  struct stat st {};
};

Target Resolve(const std::string& path, std::string_view fullPath) {
  Target target;
  target.path = path;
  if (::lstat(path.c_str(), &target.st) != 0) {
    if (errno != ENOENT) CreateFailed(fullPath, errno);
    return target;
  }
  if (S_ISLNK(target.st.st_mode)) {
    // Written through to the file the link names; a dangling or looping link is refused rather
    // than replaced by a file of its own, as on the command line.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) CreateFailed(fullPath, errno);
    target.path = resolved;
    std::free(resolved);
    if (::stat(target.path.c_str(), &target.st) != 0) CreateFailed(fullPath, errno);
  }
  target.exists = true;
  return target;
}

// Writes a file beside the target and renames it over it. False, before anything of the target
// changed, where that would not keep the file what it is.
bool ReplaceBeside(const Target& target, std::string_view fullPath, std::string_view bytes) {
  if (target.exists && target.st.st_nlink > 1) return false;
  OwnedFile temp;
  const std::string dir = Folder(target.path);
  // The kernel applies the umask and a default ACL to a new file's mode.
  if (::access("/proc/self/fd", X_OK) == 0)
    temp.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, target.exists ? 0600 : 0666);
  const bool anonymous = temp.fd >= 0;
  if (!anonymous) {
    std::string name = TempName(target.path, "XXXXXX");
    temp.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (temp.fd < 0) {
      if (target.exists) return false;  // a folder the user may not write: the file itself may be
      CreateFailed(fullPath, errno);
    }
    temp.name = std::move(name);
    if (!target.exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      (void)::fchmod(temp.fd, 0666 & ~mask);
    }
  }
  if (target.exists) {
    struct stat own {};
    const bool same = ::fstat(temp.fd, &own) == 0 && own.st_uid == target.st.st_uid && own.st_gid == target.st.st_gid;
    // Asked before the write: a file whose owner cannot be given is not written twice.
    if (!same && ::fchown(temp.fd, target.st.st_uid, target.st.st_gid) != 0) return false;
  }
  if (!WriteAllAt(temp.fd, bytes, 0)) WriteFailed(fullPath, errno);
  if (target.exists) {
    const AttributesKept kept = CopyFileAttributes(target.path, target.st, temp.fd);
    if (!kept.owner || !kept.extended) return false;
  }
  if (::fsync(temp.fd) != 0) WriteFailed(fullPath, errno);
  if (anonymous) {
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
    for (unsigned n = 0;; ++n) {
      std::string name = TempName(target.path, std::to_string(::getpid()) + "-" + std::to_string(n));
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp.name = std::move(name);
        break;
      }
      if (errno != EEXIST || n > 100) {
        if (target.exists) return false;
        CreateFailed(fullPath, errno);
      }
    }
  }
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) WriteFailed(fullPath, errno);
  if (::rename(temp.name.c_str(), target.path.c_str()) != 0) {
    if (target.exists) return false;  // a file that is a mount point, say
    CreateFailed(fullPath, errno);
  }
  temp.name.clear();
  // The new name is on the disk too once its folder is.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

struct CopyFolder {
  std::string path;
  bool make = false;  // a cache folder may not exist yet; the runtime folder is the system's to make
};

std::vector<CopyFolder> CopyFolders() {
  std::vector<CopyFolder> folders;
  const auto absolute = [](const char* value) { return value && value[0] == '/'; };
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); absolute(runtime)) folders.push_back({runtime, false});
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); absolute(cache))
    folders.push_back({cache, true});
  else if (const char* home = std::getenv("HOME"); absolute(home))
    folders.push_back({std::string(home) + "/.cache", true});
  return folders;
}

// A copy of the file's content in the first folder that takes all of it.
bool CopyAside(int fd, const std::string& target, OwnedFile& copy) {
  for (const auto& [folder, make] : CopyFolders()) {
    if (make) (void)::mkdir(folder.c_str(), 0700);
    std::string name = folder + "/zeilomat-" + BaseName(target, 100) + "-XXXXXX";
    copy.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (copy.fd < 0) continue;
    copy.name = std::move(name);
    if (CopyContent(fd, copy.fd) && ::fsync(copy.fd) == 0) return true;
    ::close(copy.fd);
    copy.fd = -1;
    ::unlink(copy.name.c_str());
    copy.name.clear();
  }
  return false;
}

// Writes the new content over the file itself, which keeps every name it has: write(fd) puts all of
// it there from the start, false with errno set when that fails.
void WriteInPlace(const Target& target, std::string_view fullPath, const std::function<bool(int fd)>& write,
                  const SaveHooks& hooks) {
  OwnedFile file;
  // A file the user may write but not read can still be written, only not copied first.
  file.fd = ::open(target.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  const bool readable = file.fd >= 0;
  if (!readable && errno == EACCES)
    file.fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (file.fd < 0) CreateFailed(fullPath, errno);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) CreateFailed(fullPath, errno);
  if (!S_ISREG(st.st_mode)) throw FileError(CreateFailedMessage(fullPath, MsgNotRegularFile));
  OwnedFile copy;
  const bool copied = readable && CopyAside(file.fd, target.path, copy);
  if (::ftruncate(file.fd, 0) != 0) WriteFailed(fullPath, errno);
  if (!write(file.fd) || ::fsync(file.fd) != 0) {
    const int error = errno;
    if (hooks.beforeRestore) hooks.beforeRestore();
    std::string message = WriteFailedMessage(fullPath, GermanErrorText(error));
    if (copied && !(::ftruncate(file.fd, 0) == 0 && CopyContent(copy.fd, file.fd) && ::fsync(file.fd) == 0)) {
      message = OldContentKeptMessage(message, copy.name);
      copy.name.clear();
    }
    throw FileError(message);
  }
  // A write clears the set-user-ID and set-group-ID bits; the file keeps its mode.
  struct stat now {};
  if (::fstat(file.fd, &now) == 0 && (now.st_mode & 07777) != (st.st_mode & 07777))
    (void)::fchmod(file.fd, st.st_mode & 07777);
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) WriteFailed(fullPath, errno);
}

}  // namespace

AttributesKept CopyFileAttributes(const std::string& fromPath, const struct stat& from, int to) {
  AttributesKept kept;
  struct stat own {};
  kept.owner = ::fstat(to, &own) == 0 && own.st_uid == from.st_uid && own.st_gid == from.st_gid;
  if (!kept.owner) kept.owner = ::fchown(to, from.st_uid, from.st_gid) == 0;
  kept.extended = CopyExtendedAttributes(fromPath, to);
  // Last, as an ACL just set changes the group bits; some file systems keep no modes, which is no
  // reason to fail.
  (void)::fchmod(to, from.st_mode & 07777);
  return kept;
}

void SaveWholeFile(const std::string& path, std::string_view fullPath, std::string_view bytes, const SaveHooks& hooks) {
  const Target target = Resolve(path, fullPath);
  if (target.exists) {
    if (S_ISDIR(target.st.st_mode)) CreateFailed(fullPath, EISDIR);
    // A device or pipe would be replaced by a file of its own (/dev/null, for root), or block.
    if (!S_ISREG(target.st.st_mode)) throw FileError(CreateFailedMessage(fullPath, MsgNotRegularFile));
    // A write-protected file stays, also for a user whom the system would let write anyway.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) CreateFailed(fullPath, errno);
    if ((target.st.st_mode & 0222) == 0) CreateFailed(fullPath, EACCES);
  }
  if (ReplaceBeside(target, fullPath, bytes)) return;
  WriteInPlace(
      target, fullPath, [&](int fd) { return WriteAllAt(fd, bytes, 0); }, hooks);
}

void OverwriteInPlace(const std::string& path, std::string_view fullPath, int contentFd, const SaveHooks& hooks) {
  const Target target = Resolve(path, fullPath);
  WriteInPlace(
      target, fullPath, [&](int fd) { return CopyContent(contentFd, fd); }, hooks);
}

}  // namespace zeilomat
