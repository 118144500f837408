#pragma once
// The bytes of the input: a regular file is mapped instead of copied, so a large file costs no
// second buffer; anything else (standard input, pipes, devices) is read as a whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace zeilomat::cli {

class InputFile {
 public:
  // Throws FileError with the same messages as ReadAll.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::string_view Bytes() const { return bytes_; }
  // Gives the memory back once the bytes are no longer needed.
  void Release();

 private:
  void* map_ = nullptr;
  std::size_t mapSize_ = 0;
  std::string buffer_;
  std::string_view bytes_;
};

}  // namespace zeilomat::cli
