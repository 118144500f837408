// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Characters of UTF-8 text: extended grapheme clusters by ICU's break data, and each maximal
// ill-formed subpart a character of its own that joins no neighbour. Positions are byte offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeilomat {

// The boundary after the character that starts at pos (pos < text.size(), itself a boundary).
std::size_t NextCharBoundary(std::string_view text, std::size_t pos);

// The boundary before pos (0 < pos <= text.size(), itself a boundary).
std::size_t PreviousCharBoundary(std::string_view text, std::size_t pos);

// The boundary n characters after pos (the end when fewer follow), pos itself a boundary; a
// single walk through the code points that asks ICU only where a boundary is not certain.
std::size_t SkipChars(std::string_view text, std::size_t pos, std::size_t n);

// The boundary n characters before pos (0 when fewer precede), pos itself a boundary.
std::size_t BackChars(std::string_view text, std::size_t pos, std::size_t n);

// True when pos is a boundary between characters (0 and text.size() are).
bool IsCharBoundary(std::string_view text, std::size_t pos);

// The offset of the first occurrence of ch from `from` on that is whole characters (for ch one
// character: that character), or npos.
std::size_t FindChar(std::string_view text, std::string_view ch, std::size_t from = 0);

// Every boundary of text in order: 0, each character's end; one entry for the empty text.
void CharBoundaries(std::string_view text, std::vector<std::uint32_t>& out);

// The number of characters; count stops at `limit`.
std::size_t CharCount(std::string_view text, std::size_t limit = SIZE_MAX);

// The first n characters of text (all of it when it holds fewer).
std::string_view FirstChars(std::string_view text, std::size_t n);

// True when no byte is from 0x80 on and no CR is there, the text whose characters are its bytes.
bool IsPlainAscii(std::string_view text);

// The text as UTF-16, each ill-formed subpart U+FFFD.
void Utf8ToUtf16(std::string_view text, std::u16string& out);

// The text in code page 1252 when it is valid UTF-8 of that repertoire, appended to out; false
// (out then undefined) otherwise.
bool AppendAsCp1252(std::string_view text, std::string& out);
// The same into out, which has room for text.size() bytes: the end of what was written, or
// nullptr.
char* CopyAsCp1252(std::string_view text, char* out);

}  // namespace zeilomat
