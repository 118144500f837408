// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "engine/FileMessages.h"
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

[[noreturn]] void CreateFailed(const QString& path, const QString& description) {
  Throw(CreateFailedMessage(FullPath(path).toStdString(), description.toStdString()));
}

}  // namespace

std::string LoadTextFile(const QString& path, qsizetype capacity) {
  if (QFileInfo(path).isDir()) OpenFailed(path, GermanErrorDescription(EISDIR));
  // Opened here rather than by QFile, whose reasons are English whatever the user reads.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) OpenFailed(path, GermanErrorDescription(errno));
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    OpenFailed(path, file.errorString());
  }
  try {
    // A text longer than the capacity is refused anyway, so never read much more than that.
    const qint64 size = file.size();
    const qint64 limit = capacity + 1;
    errno = 0;
    QByteArray bytes = file.read(size > 0 ? std::min(size, limit) : limit);
    if (file.error() != QFileDevice::NoError) OpenFailed(path, GermanErrorDescription(errno != 0 ? errno : EIO));
    const bool more = !file.atEnd() && bytes.size() == limit;
    std::string text = TextFromFileBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const bool cutAtNul = bytes.contains('\0');
    bytes.clear();
    if (static_cast<qsizetype>(text.size()) > capacity || (more && !cutAtNul)) Throw(std::string(MsgMemoCapacity));
    return text;
  } catch (const std::bad_alloc&) {
    Throw(std::string(MsgOutOfMemory));
  }
}

void SaveTextFile(const QString& path, std::string_view bytes) {
  const QFileInfo target(path);
  if (target.isDir()) CreateFailed(path, GermanErrorDescription(EISDIR));
  // A device or pipe would be replaced by a file of its own (/dev/null, for root), or block.
  if (target.exists() && !target.isFile()) CreateFailed(path, QStringLiteral("Keine gewöhnliche Datei"));
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    const int error = errno;
    CreateFailed(path, error != 0 ? GermanErrorDescription(error) : file.errorString());
  }
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size) {
    file.cancelWriting();
    Throw(std::string(MsgStreamWrite));
  }
  if (!file.commit()) Throw(std::string(MsgStreamWrite));
}

}  // namespace zeilomat::ui
