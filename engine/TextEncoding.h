// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The two encodings a text can have, UTF-8 validation and the choice of an encoding for a file.
// Engine text stays bytes in both; the encoding only says how they form characters.

#include <cstddef>
#include <string_view>

namespace zeilomat {

enum class TextEncoding { Cp1252, Utf8 };

// True when bytes is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// One step through UTF-8: a well-formed sequence (1 to 4 bytes, valid), or else the maximal
// ill-formed subpart there (1 to 3 bytes), which counts as one character of its own.
struct Utf8Unit {
  std::size_t length;
  char32_t code;  // U+FFFD for an ill-formed subpart
  bool valid;
};
Utf8Unit NextUtf8Unit(const char* p, const char* end);

// The start of the unit that ends at q; lineStart is where units start being read.
const char* PreviousUtf8Unit(const char* lineStart, const char* q);

struct DetectedEncoding {
  TextEncoding encoding;
  bool bom;  // the text began with the UTF-8 byte-order mark
};
// A byte-order mark gives UTF-8; so does valid UTF-8 holding a byte from 0x80 on; pure ASCII gives
// UTF-8 only when localeSaysUtf8; anything else is code page 1252. Bytes from the first NUL on
// are not text (the reading rule drops them) and are not judged.
DetectedEncoding DetectEncoding(std::string_view bytes, bool localeSaysUtf8);

// Whether the locale the environment names for characters (LC_ALL, then LC_CTYPE, then LANG; the
// first one set and not empty) has the UTF-8 code set.
bool LocaleNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang);
bool LocaleNamesUtf8();

}  // namespace zeilomat
