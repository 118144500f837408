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
#include "engine/TextEncoding.h"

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

// What the "Kodierung:" drop-downs offer; Auto only when loading.
enum class EncodingChoice { Auto, Utf8, Cp1252 };

struct LoadedText {
  std::string text;  // in UTF-8 without the byte-order mark
  TextEncoding encoding = TextEncoding::Cp1252;
  bool bom = false;
};
// A loaded file's text (LoadTextFile) read in `choice`. Auto takes UTF-8 for a byte-order mark or
// for valid UTF-8 with a byte from 0x80 on, else code page 1252: an ASCII file stays in the
// window's own code page whatever the locale says. In code page 1252 a mark is three characters.
LoadedText ReadLoadedText(std::string text, EncodingChoice choice);

// Saves a text of encoding `from` as a file in `to`. In its own encoding its bytes are written as
// they are, a UTF-8 text's mark put back when it had one. UTF-8 to code page 1252 makes '?' of
// each character the code page lacks and keeps an ill-formed byte as it is (most often it is a
// code page byte read as UTF-8); code page 1252 to UTF-8 loses nothing.
void SaveTextFile(const QString& path, std::string_view text, TextEncoding from, bool bom, TextEncoding to);

}  // namespace zeilomat::ui
