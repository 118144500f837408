// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// A deterministic German-like text in code page 1252 with CR LF breaks, the input of the
// benchmarks and of the tool comparison. The same options give the same bytes on every machine
// and library version: the generator uses its own PRNG and no standard distributions.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeilomat::bench {

struct CorpusOptions {
  std::size_t lines = 1'000'000;
  std::uint64_t seed = 0x5A65696C6F6D6174u;
};

// `lines` lines of 0 to 200 bytes (about 60 on average), each followed by CR LF.
std::string MakeCorpus(const CorpusOptions& options = {});

// The same corpus converted to UTF-8 (about 4 % more bytes). With `mixed`, every eighth line also
// ends in a word the code page lacks (Cyrillic, Chinese, an emoji with skin tone, a combining
// mark), which takes the sort off the code page's table and the characters through ICU.
std::string MakeUtf8Corpus(const CorpusOptions& options = {}, bool mixed = false);

}  // namespace zeilomat::bench
