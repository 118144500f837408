// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Code page 1252 <-> Unicode, from tables built once with ICU's windows-1252 converter. The five
// bytes the code page leaves undefined (81 8D 8F 90 9D) map to the C1 controls of the same value,
// so every byte survives bytes -> Unicode -> bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zeilomat {

// Writes bytes.size() UTF-16 units to out.
void Cp1252ToUtf16(std::string_view bytes, char16_t* out);
std::u16string Cp1252ToUtf16(std::string_view bytes);

// A character the code page lacks becomes `replacement` (a surrogate pair counts as one).
std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?');
// Empty when a character is missing from the code page.
std::optional<std::string> Utf16ToCp1252Exact(std::u16string_view text);
// As Utf16ToCp1252 with '?', and CR LF, a lone CR, a lone LF and the paragraph separator U+2029
// each become CR LF: text from an editor or the clipboard as engine lines.
std::string Utf16ToCp1252Lines(std::u16string_view text);

std::string Cp1252ToUtf8(std::string_view bytes);
// Valid UTF-8 is converted (empty result when a character is missing from the code page);
// anything that is not valid UTF-8 is taken byte for byte.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// The Unicode character of one byte; the byte of a character, or -1.
char16_t Cp1252Char(unsigned char byte);
int Cp1252Byte(char16_t ch);

}  // namespace zeilomat
