// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/FileMessages.h"
#include "engine/SaveFile.h"
#include "engine/TextFormat.h"
#include "ui/German.h"
#include "ui/TextBridge.h"

namespace zeilomat::ui {

namespace {

QString FullPath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

[[noreturn]] void Throw(const std::string& message) { throw FileError(message); }

[[noreturn]] void OpenFailed(const QString& path, const QString& description) {
  Throw(OpenFailedMessage(FullPath(path).toStdString(), description.toStdString()));
}

QString FromMessage(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string LoadTextFile(const QString& path, qsizetype capacity, const std::function<void()>& sized) {
  // Opened here rather than by QFile, whose reasons are English whatever the user reads; without
  // blocking, as a FIFO without a writer would hold the window in open() until one comes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) OpenFailed(path, GermanErrorDescription(errno));
  const auto closeFile = qScopeGuard([fd] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) OpenFailed(path, GermanErrorDescription(errno));
  if (S_ISDIR(st.st_mode)) OpenFailed(path, GermanErrorDescription(EISDIR));
  // The one check for the dialog, the command line and a drop: a pipe or a device (/dev/zero)
  // would block the window or never end.
  if (!S_ISREG(st.st_mode)) OpenFailed(path, FromMessage(MsgNotRegularFile));
  if (sized) sized();
  try {
    // A text longer than the capacity is refused anyway, so never read much more than that. Files
    // of the system's own kind (/proc) say size 0 and are read until they end.
    const qint64 limit = capacity + 1;
    const qint64 expected = st.st_size > 0 ? std::min<qint64>(st.st_size, limit) : 0;
    // Read into the string that becomes the text: a file whose breaks are already CR LF is then
    // taken as it is, with no second copy of a text that may be a gigabyte.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(expected > 0 ? expected : std::min<qint64>(64 * 1024, limit)));
    qint64 got = 0;
    for (;;) {
      if (got == static_cast<qint64>(bytes.size())) {
        if (expected > 0 || got == limit) break;
        bytes.resize(static_cast<std::size_t>(std::min<qint64>(limit, got * 2)));
      }
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - static_cast<std::size_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        OpenFailed(path, GermanErrorDescription(errno));
      }
      if (n == 0) break;
      got += n;
    }
    bytes.resize(static_cast<std::size_t>(got));
    const bool cutAtNul = bytes.find('\0') != std::string::npos;
    // Short of the size it had, because it shrank meanwhile: what came is not the file. Its text
    // is whole when it ended before the cut.
    struct stat now {};
    if (got < expected && !cutAtNul && ::fstat(fd, &now) == 0 && now.st_size < expected)
      OpenFailed(path, FromMessage(MsgCutShort));
    std::string text;
    if (const auto asItIs = FileBytesAsText(bytes)) {
      bytes.resize(asItIs->size());
      text = std::move(bytes);
    } else {
      text = TextFromFileBytes(bytes);
    }
    if (static_cast<qsizetype>(text.size()) > capacity || (got == limit && !cutAtNul))
      Throw(std::string(MsgMemoCapacity));
    return text;
  } catch (const std::bad_alloc&) {
    Throw(std::string(MsgOutOfMemory));
  }
}

void SaveTextFile(const QString& path, std::string_view bytes) {
  SaveWholeFile(QFile::encodeName(path).toStdString(), FullPath(path).toStdString(), bytes);
}

}  // namespace zeilomat::ui
