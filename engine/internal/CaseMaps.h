// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Internal to the engine, not part of its interface (cli/ and ui/ do not include it): the byte
// maps of ToUpperCase, ToLowerCase and CapitalizeWords over a block of n bytes from src to dst,
// many bytes at a time (SSE2, and AVX2 where the processor has it). They keep CR and LF and the
// first byte, so MapRuns can run them over whole runs of lines.

#include <cstddef>

namespace zeilomat::detail {

// a-z to A-Z; every other byte unchanged.
void UpperAsciiBlock(const char* src, std::size_t n, char* dst);
// A-Z to a-z; every other byte unchanged.
void LowerAsciiBlock(const char* src, std::size_t n, char* dst);
// Raises a-z after a word separator (WordSeparators); the first byte has no predecessor and
// stays. n must be at least 1.
void CapitalizeBlock(const char* src, std::size_t n, char* dst);

}  // namespace zeilomat::detail
