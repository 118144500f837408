// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The one place where Qt text meets engine text: code page 1252 bytes, or UTF-8 bytes in which an
// ill-formed subpart is kept as it is and read as U+FFFD.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

#include "ui/store/TextStore.h"

namespace zeilomat::ui {

// A character the code page lacks becomes '?' (a surrogate pair one '?'); CR LF, a lone CR, a
// lone LF and the paragraph separator U+2029 each become CR LF.
std::string ToEngineText(QStringView text);

// Text that comes whole from elsewhere (a paste, a drop) ends before its first NUL, as a loaded
// file's text does: saved and loaded again, it is the text it was.
std::string_view BeforeNul(std::string_view bytes);
std::string ToPastedText(QStringView text);

// CR LF becomes one line break; every other byte its character.
QString FromEngineText(std::string_view bytes);
// Every byte its character, CR LF kept: the text as the clipboard gets it.
QString FromEngineBytes(std::string_view bytes);
// The same characters as UTF-8, made straight from the bytes: what another program reads of the
// clipboard, without the characters in between.
QByteArray Utf8OfEngineBytes(std::string_view bytes);
// The bytes Utf8OfEngineBytes made that UTF-8 of, exactly (every one of the 256 byte values comes
// back); only for UTF-8 that it made.
std::string EngineBytesOfUtf8(std::string_view utf8);

// ---- UTF-8 text: the same rules for breaks and NULs; what UTF-16 cannot hold (a lone
// surrogate) becomes U+FFFD.
std::string ToUtf8AreaText(QStringView text);
std::string ToUtf8PastedText(QStringView text);
// CR LF becomes one line break (FromUtf8Text) or stays (FromUtf8Bytes); each ill-formed subpart
// is U+FFFD.
QString FromUtf8Text(std::string_view bytes);
QString FromUtf8Bytes(std::string_view bytes);
// Well-formed UTF-8 for another program: the bytes, each ill-formed subpart as U+FFFD.
QByteArray WellFormedUtf8(std::string_view bytes);
bool IsWellFormedUtf8(std::string_view bytes);
// Between the encodings: code page to UTF-8 loses nothing; UTF-8 to the code page gives '?' for
// each character the code page lacks and keeps an ill-formed subpart's bytes as they are (they are
// most often code page text taken for UTF-8, and no conversion destroys bytes).
std::string Cp1252ToUtf8Bytes(std::string_view bytes);
std::string Utf8ToCp1252Bytes(std::string_view bytes);

// One step through UTF-8: a well-formed sequence, or the maximal ill-formed subpart there.
struct Utf8Step {
  std::size_t length;
  char32_t code;  // U+FFFD for an ill-formed subpart
  bool valid;
};
Utf8Step NextUtf8(const char* p, const char* end);
// How many UTF-16 units FromUtf8Bytes makes of the bytes.
std::size_t Utf16Length(std::string_view bytes);

// The character a byte stands for in the areas' code page.
char16_t CharOfByte(unsigned char byte);

// The lines the line model makes of a store's text (text: the store's bytes in one piece): its
// breaks are CR LF only, the empty piece after a last break is dropped and each line is cut to the
// model's length.
std::vector<std::string_view> ModelLines(const TextStore& store, std::string_view text);

}  // namespace zeilomat::ui
