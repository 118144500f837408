// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Internal to the engine, not part of its interface (cli/ and ui/ do not include it): the letter
// case fold of replace ignoring case in UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace zeilomat::detail {

// Each code point to its simple upper case where that capital has the same UTF-8 length, else
// itself; ill-formed bytes stay. The length and every character's place are kept, so a match in
// the folded bytes is a match at the same offsets in the original.
void Utf8UpperFold(const char* src, std::size_t n, char* dst);
std::string Utf8UpperFolded(std::string_view text);

}  // namespace zeilomat::detail
