// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Internal to the engine, not part of its interface (cli/ and ui/ do not include it): the collator
// that Locale.cpp keeps for CompareTextLocale and SortOrder.

#include <unicode/ucol.h>

#include <cstdint>

namespace zeilomat::detail {

struct SharedCollation {
  const UCollator* collator;  // secondary strength; safe for concurrent const use
  // The same collation with normalisation on, for UTF-8 text, where canonical equivalents
  // (precomposed or with combining marks) must sort as equal.
  const UCollator* normalizing;
  // Counts SetCollationLocale's calls: what is derived from a collator (SortOrder's byte table)
  // is valid for the collator of the same generation only.
  std::uint64_t generation;
};

// The collator of the collation locale, opened on first use, with its generation; both read at
// once.
SharedCollation CurrentCollation();

}  // namespace zeilomat::detail
