// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Where a run's output goes: standard output, or a file that replaces its target only once all
// of it is written and on the disk. Until then the target stays as it was, and a failed or
// interrupted run leaves no temporary file behind: it has no name at all where the file system
// allows that, and is otherwise removed on every signal that ends the program and can be caught.

#include <sys/stat.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zeilomat::cli {

class OutputFile {
 public:
  // No path: standard output; so are "-" and /dev/stdout, and /dev/fd/N is descriptor N, written
  // in place whatever it is. Throws FileError when the target cannot be written. Without
  // allowAnonymous the temporary file has a name from the start, as on file systems that
  // have no anonymous files.
  explicit OutputFile(std::optional<std::string> path, bool allowAnonymous = true);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Throws FileError ("Stream-Schreibfehler").
  void Write(std::string_view data);
  void Write(std::span<const std::string> pieces);
  // Puts the written file in place of the target. Without it, the target stays as it was.
  void Commit();

 private:
  void Discard();

  std::optional<std::string> path_;  // as the user gave it
  std::string target_;               // the file that gets replaced (through links)
  int fd_ = -1;
  bool inPlace_ = false;    // a device or pipe, written as it is
  bool ownsFd_ = true;      // false for a descriptor the program was given (standard output)
  bool anonymous_ = false;  // O_TMPFILE: the file gets its name only at the end
  std::string tempPath_;    // the named temporary file otherwise
  // The target's status, whose attributes the new file gets.
  std::optional<struct stat> replaced_;
};

}  // namespace zeilomat::cli
