// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// zeilomat-corpus: writes the benchmark corpus to a file.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Corpus.h"

namespace {

// Reads a line count, a seed and a target path, builds the whole corpus in memory and writes it in
// one call. Options not given keep the defaults of CorpusOptions. ParseCount must consume the
// entire text and takes C prefixes, so 0x10 is 16 and 010 is 8. The exit status is 2 for a usage
// error and 1 for a file error.
bool ParseCount(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 0);
  return errno == 0 && end != text && *end == '\0';
}

int Usage() {
  std::fputs("usage: zeilomat-corpus [--lines N] [--seed S] FILE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zeilomat::bench::CorpusOptions options;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::uint64_t value = 0;
    // An option without a value fails this test and ends in Usage, because the path branch refuses
    // a leading dash.
    if ((arg == "--lines" || arg == "--seed") && i + 1 < argc) {
      if (!ParseCount(argv[++i], value)) return Usage();
      if (arg == "--lines")
        options.lines = static_cast<std::size_t>(value);
      else
        options.seed = value;
    } else if (!path && !arg.starts_with("-")) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (!path) return Usage();

  const std::string corpus = zeilomat::bench::MakeCorpus(options);
  // Binary mode keeps the CR LF breaks as generated on platforms that translate line ends.
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "zeilomat-corpus: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  const bool ok = std::fwrite(corpus.data(), 1, corpus.size(), file) == corpus.size();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports errors that appear only when buffered data is flushed.
  if (std::fclose(file) != 0 || !ok) {
    std::fprintf(stderr, "zeilomat-corpus: %s: write failed\n", path);
    return 1;
  }
  return 0;
}
