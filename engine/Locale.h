// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The locale-dependent routines: case-folded replace, locale upper-casing and collation (ICU).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SortOrder.h"
#include "engine/TextEncoding.h"  // SortOrder, declared here before it had a unit of its own

namespace zeilomat {

// The 15 characters after which CapitalizeWords raises a letter: space ( ) , . / : < > [ \ ] _ { }
inline constexpr std::string_view WordSeparators = " (),./:<>[\\]_{}";

// Each byte mapped to its capital by Unicode's simple upper-case mapping when that capital exists
// in code page 1252; otherwise the byte stays. Keeps the length.
std::string UpperLocale(std::string_view text);
// The same mapping as a table indexed by byte.
const std::array<unsigned char, 256>& UpperLocaleTable();
void UpperLocaleInPlace(char* data, std::size_t size);

// Replaces the leftmost (or every) non-overlapping occurrence of oldText; with ignoreCase the
// matching is done on UpperLocale of both. An empty oldText returns text unchanged.
// The plain reference fuzz/fuzz_transform.cpp holds the operations' fast Replace to; the program
// never calls it, so a fix made here does not fix the program.
std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText, bool allOccurrences,
                        bool ignoreCase);

// Collation of the chosen locale, letter case ignored, accents significant: <0, 0 or >0.
int CompareTextLocale(std::string_view a, std::string_view b);
// The same for text in `encoding`: UTF-8 is compared as its characters, canonical equivalents
// equal, each ill-formed subpart as U+FFFD.
int CompareTextLocale(std::string_view a, std::string_view b, TextEncoding encoding);

// The collation locale: by default the one the environment names (LC_ALL, LC_COLLATE, LANG);
// none, "C" or "POSIX" give the root collation. An empty name restores that default.
void SetCollationLocale(std::string_view icuLocale);
std::string CollationLocale();

}  // namespace zeilomat
