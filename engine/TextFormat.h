// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The text formats both front ends share: the line model and the text-file reading rule.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextEncoding.h"

namespace zeilomat {

inline constexpr std::size_t MaxLineLength = 4096;

// Splits at CR LF, drops one trailing empty piece and cuts each line to MaxLineLength bytes.
// The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// Every line followed by CR LF.
std::string JoinLines(std::span<const std::string_view> lines);

// A loaded file's bytes as text: everything from the first NUL on is dropped; CR LF, lone CR and
// lone LF each become CR LF (LF CR is two breaks).
std::string TextFromFileBytes(std::string_view bytes);

// The text of a loaded file without a copy, when the reading rule leaves the bytes before the
// first NUL as they are (every line break already CR LF); empty otherwise.
std::optional<std::string_view> FileBytesAsText(std::string_view bytes);

// A whole file's bytes made its text as TextFromFileBytes does, for the window's load of up to a
// gigabyte: the buffer is taken over when it needs no change but the cut at a NUL, and it is
// scanned and converted in slices on threads. cutAtNul tells whether a NUL ended the text early.
std::string TextFromFileBuffer(std::string bytes, bool& cutAtNul);

// Reads the first `size` bytes of the regular file fd into bytes, in slices on threads for a
// large file and without zero-filling the buffer first. Returns 0, or the errno of a failed read;
// fewer bytes than asked when the file was shorter.
int ReadFileBytes(int fd, std::size_t size, std::string& bytes);

// The UTF-8 byte-order mark is no part of a UTF-8 text: it comes off on load and goes back on
// save when the text had one. Code page text keeps it as three characters.
inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
struct BomSplit {
  std::string_view text;  // the bytes after the mark
  bool bom;
};
BomSplit StripUtf8Bom(std::string_view bytes);
std::string WithUtf8Bom(std::string_view text, bool bom);

// SplitLines for a text in `encoding`: a UTF-8 line is cut to its first MaxLineLength characters
// (grapheme clusters), never inside one.
std::vector<std::string_view> SplitLines(std::string_view text, TextEncoding encoding);

}  // namespace zeilomat
