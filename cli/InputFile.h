// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The input of a run. A regular file, named or on standard input, is mapped, so a large file
// costs no second buffer; anything else (pipes, terminals, devices) is read as a stream.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zeilomat::cli {

class InputFile {
 public:
  // path "-" is standard input. Throws FileError when the input cannot be opened.
  explicit InputFile(std::string path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The bytes of a mapped file; nothing for a stream.
  std::optional<std::string_view> Mapped() const;

  // For a stream: up to size bytes into buffer, 0 at its end. A non-blocking descriptor is waited
  // for, never taken as an error. Throws FileError, and ReadInterrupted once Interrupt was called.
  std::size_t Read(char* buffer, std::size_t size);
  // Wakes a Read that waits for the writer of the stream, from any thread, and makes it and every
  // later one throw ReadInterrupted.
  void Interrupt();
  // For a stream: whether nothing has arrived yet to be read, after a short wait.
  bool WouldWait() const;

  // Throws FileError when the mapped file was cut short while it was read. Its missing pages
  // read as NUL bytes meanwhile, which end the text, so nothing crashes before this is asked.
  void CheckComplete() const;

 private:
  std::string path_;
  int fd_ = -1;
  bool ownsFd_ = false;
  int wakeFd_ = -1;  // an eventfd that Interrupt raises
  void* map_ = nullptr;
  std::size_t mapSize_ = 0;
  std::string_view mapped_;
  bool isMapped_ = false;
};

}  // namespace zeilomat::cli
