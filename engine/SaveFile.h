// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Writing a whole file so that it stays the file it was: the same hard links, owner, group, mode,
// ACL and extended attributes. Shared by the window's save and the command line's -o.

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace zeilomat {

struct AttributesKept {
  bool owner = false;     // owner and group as the old file's
  bool extended = false;  // every extended attribute (the ACL among them) copied
};

// Gives file `to` the owner, group, extended attributes and mode of the file at `fromPath`, whose
// status is `from`. Call it after the last write: a write may clear set-user-ID bits and
// capabilities. A file system without extended attributes has none to copy.
AttributesKept CopyFileAttributes(const std::string& fromPath, const struct stat& from, int to);

// Test seams of SaveWholeFile.
struct SaveHooks {
  // Called when a write in place has failed, before the old content is put back.
  std::function<void()> beforeRestore;
};

// Writes bytes as the whole content of the file at path (through symbolic links; a dangling or
// looping link is refused). A new file, and an existing one whose owner the program can give, is
// written beside it and renamed over it once it is on the disk. A file that cannot be replaced so
// (its folder is not writable, it has other hard links, its owner cannot be given, an attribute
// cannot be copied) is written in place: its old content is copied to the user's runtime or cache
// folder first and put back should the write fail part-way. `fullPath` names the file in the
// messages. Throws FileError: the create message when nothing was written, the write message
// otherwise.
void SaveWholeFile(const std::string& path, std::string_view fullPath, std::string_view bytes,
                   const SaveHooks& hooks = {});

// Writes the whole content of the file `contentFd` over the file at path as SaveWholeFile writes a
// file it cannot replace: in place, its old content copied aside first and put back should the
// write fail. For a file whose other hard links are to see the new content.
void OverwriteInPlace(const std::string& path, std::string_view fullPath, int contentFd, const SaveHooks& hooks = {});

}  // namespace zeilomat
