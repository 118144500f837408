// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Loading and saving text files for the window. Failures throw FileError with the German message.

#include <QString>

#include <functional>

#include <stdexcept>
#include <string>
#include <string_view>
#include "engine/FileMessages.h"

namespace zeilomat::ui {

using zeilomat::FileError;

// Bytes a text area holds at most: ten million lines fit, and a screen reader's int offsets
// reach every one of them (2 GiB less a byte). Larger texts are for zeilomat-cli.
inline constexpr qsizetype MemoCapacity = 0x7FFFFFFF;

// The file's bytes by the text-file reading rule (CR LF breaks, ending before the first NUL), for
// the input area. Throws the open message (also for anything but a file, and for a file cut short
// while it is read), "Zu wenig Arbeitsspeicher" or "Text überschreitet Memo-Kapazität".
// `sized`, a test seam, runs once the file's size is known, before it is read.
std::string LoadTextFile(const QString& path, qsizetype capacity = MemoCapacity,
                         const std::function<void()>& sized = {});

// Writes the bytes (engine text, CR LF breaks) as the file's whole content, keeping the file what
// it was (SaveWholeFile): a failure leaves an existing file as it was. Throws the create message
// or the write message ("Stream-Schreibfehler: ...").
void SaveTextFile(const QString& path, std::string_view bytes);

}  // namespace zeilomat::ui
