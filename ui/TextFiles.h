// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Loading and saving text files for the window. Failures throw FileError with the German message.

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>
#include "engine/FileMessages.h"

namespace zeilomat::ui {

using zeilomat::FileError;

// Characters the input area holds at most (a 100 MB file fits with room to spare).
inline constexpr qsizetype MemoCapacity = qsizetype{128} * 1024 * 1024;

// The file's bytes by the text-file reading rule (CR LF breaks, ending before the first NUL), for
// the input area. Throws the open message, "Zu wenig Arbeitsspeicher" or "Text überschreitet
// Memo-Kapazität".
std::string LoadTextFile(const QString& path, qsizetype capacity = MemoCapacity);

// Writes the bytes (engine text, CR LF breaks) through a temporary file that replaces path only
// when everything is written, so a failure leaves an existing file as it was.
// Throws the create message or "Stream-Schreibfehler".
void SaveTextFile(const QString& path, std::string_view bytes);

}  // namespace zeilomat::ui
