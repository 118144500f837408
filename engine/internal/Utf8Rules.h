// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Internal to the engine, not part of its interface (cli/ and ui/ do not include it): the rules
// that count or anchor on characters, for UTF-8 lines. They follow the code page rules' formulas
// with characters (grapheme clusters) for bytes; an anchor is one whole character.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/LineList.h"

namespace zeilomat::detail {

LineList Utf8DeleteCharsAtStart(std::span<const std::string_view> lines, std::int64_t count);
LineList Utf8DeleteCharsAtEnd(std::span<const std::string_view> lines, std::int64_t count);
// DeleteCharsBeforeChar (before) or DeleteCharsAfterChar.
LineList Utf8DeleteCharsAroundChar(std::span<const std::string_view> lines, std::int64_t n, std::string_view anchor,
                                   bool before);
// InsertBeforeChar (after false) or InsertAfterChar.
LineList Utf8InsertAtAnchor(std::span<const std::string_view> lines, std::string_view text, std::string_view anchor,
                            bool after);
// DeleteAllBeforeChar (before) or DeleteAllAfterChar.
LineList Utf8DeleteAllAroundChar(std::span<const std::string_view> lines, std::string_view anchor, bool before);

// True when text is exactly one character.
bool IsOneUtf8Char(std::string_view text);

}  // namespace zeilomat::detail
