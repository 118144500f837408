#include "InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliFiles.h"

namespace zeilomat::cli {

InputFile::InputFile(const std::string& path) {
  if (path != "-") {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const auto size = static_cast<std::size_t>(st.st_size);
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (map != MAP_FAILED) {
        map_ = map;
        mapSize_ = size;
        bytes_ = std::string_view(static_cast<const char*>(map), size);
        ::close(fd);
        return;
      }
    }
    if (fd >= 0) ::close(fd);
  }
  // Every other case, failures included, takes the reading path that reports them.
  buffer_ = ReadAll(path);
  bytes_ = buffer_;
}

InputFile::~InputFile() { Release(); }

void InputFile::Release() {
  if (map_) ::munmap(map_, mapSize_);
  map_ = nullptr;
  mapSize_ = 0;
  std::string().swap(buffer_);
  bytes_ = {};
}

}  // namespace zeilomat::cli
