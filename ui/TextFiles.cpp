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

#include "engine/Cp1252.h"
#include "engine/FileMessages.h"
#include "engine/SaveFile.h"
#include "engine/TextEncoding.h"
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
    qint64 got = 0;
    if (expected > 0) {
      if (const int error = ReadFileBytes(fd, static_cast<std::size_t>(expected), bytes))
        OpenFailed(path, GermanErrorDescription(error));
      got = static_cast<qint64>(bytes.size());
    } else {
      bytes.resize(static_cast<std::size_t>(std::min<qint64>(64 * 1024, limit)));
      for (;;) {
        if (got == static_cast<qint64>(bytes.size())) {
          if (got == limit) break;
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
    }
    bytes.resize(static_cast<std::size_t>(got));
    bool cutAtNul = false;
    std::string text = TextFromFileBuffer(std::move(bytes), cutAtNul);
    // Short of the size it had, because it shrank meanwhile: what came is not the file. Its text
    // is whole when it ended before the cut.
    struct stat now {};
    if (got < expected && !cutAtNul && ::fstat(fd, &now) == 0 && now.st_size < expected)
      OpenFailed(path, FromMessage(MsgCutShort));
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

LoadedText ReadLoadedText(std::string text, EncodingChoice choice) {
  LoadedText loaded;
  loaded.encoding = choice == EncodingChoice::Utf8     ? TextEncoding::Utf8
                    : choice == EncodingChoice::Cp1252 ? TextEncoding::Cp1252
                                                       : DetectEncoding(text, false).encoding;
  if (loaded.encoding == TextEncoding::Utf8 && StripUtf8Bom(text).bom) {
    text.erase(0, Utf8Bom.size());
    loaded.bom = true;
  }
  loaded.text = std::move(text);
  return loaded;
}

void SaveTextFile(const QString& path, std::string_view text, TextEncoding from, bool bom, TextEncoding to) {
  std::string converted;
  try {
    if (from != to)
      converted = to == TextEncoding::Cp1252 ? Utf8ToCp1252Bytes(text) : Cp1252ToUtf8(text);
    else if (to == TextEncoding::Utf8 && bom)
      converted = WithUtf8Bom(text, true);
    else
      return SaveTextFile(path, text);
  } catch (const std::bad_alloc&) {
    Throw(std::string(MsgOutOfMemory));
  }
  SaveTextFile(path, converted);
}

}  // namespace zeilomat::ui
