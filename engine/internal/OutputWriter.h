// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Internal to the engine, not part of its interface (cli/ and ui/ do not include it): the writer
// the rules put their output lines through, and the walks over lines and runs of lines that feed
// it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "engine/LineList.h"

namespace zeilomat::detail {

std::size_t TotalBytes(std::span<const std::string_view> lines);

inline const char* EndOf(std::string_view s) { return s.data() + s.size(); }

// Writes the output into space made once for a bound of its size: no capacity check per piece.
class Writer {
 public:
  Writer(LineList& out, std::size_t bytes, std::size_t lines)
      : out_(out), space_(out.Prepare(bytes, lines)), q_(space_.text), e_(space_.ends) {}
  void Put(const char* s, std::size_t n) {
    // Most pieces are short: fixed-size moves that overlap beat a call to memcpy.
    if (n >= 8 && n <= 16) {
      std::memcpy(q_, s, 8);
      std::memcpy(q_ + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(q_, s, 4);
      std::memcpy(q_ + n - 4, s + n - 4, 4);
    } else if (n > 0 && n < 4) {
      q_[0] = s[0];
      q_[n / 2] = s[n / 2];
      q_[n - 1] = s[n - 1];
    } else if (n > 16) {
      std::memcpy(q_, s, n);
    }
    q_ += n;
  }
  void Put(std::string_view s) { Put(s.data(), s.size()); }
  char* Raw(std::size_t n) {
    char* at = q_;
    q_ += n;
    return at;
  }
  void Break() {
    q_[0] = '\r';
    q_[1] = '\n';
    q_ += 2;
  }
  void EndLine() {
    Break();
    *e_++ = Offset();
  }
  // Records the end of a line that was copied as part of a larger block.
  void MarkEnd(std::size_t offset) { *e_++ = offset; }
  std::size_t Offset() const { return static_cast<std::size_t>(q_ - space_.base); }
  void Finish() { out_.Commit(q_, e_); }

 private:
  LineList& out_;
  LineList::Space space_;
  char* q_;
  std::size_t* e_;
};

// Applies rule(line, writer) to every line; each rule writes exactly one line without its break.
// `bytes` bounds the output without the line breaks.
template <typename Rule>
LineList MapLines(std::span<const std::string_view> lines, std::size_t bytes, Rule rule) {
  LineList out;
  Writer w(out, bytes + 2 * lines.size(), lines.size());
  for (auto line : lines) {
    rule(line, w);
    w.EndLine();
  }
  w.Finish();
  return out;
}

// Calls f(a, b) for each run of lines [a, b) that lie back to back in one buffer with CR LF
// between them, as the line model leaves them: a run is searched and copied as one piece, and a
// match cannot reach into the breaks of a pattern that cannot match CR or LF. With join false
// every line is a run of its own.
template <typename F>
void ForEachRun(std::span<const std::string_view> lines, bool join, F f) {
  std::size_t a = 0;
  while (a < lines.size()) {
    std::size_t b = a + 1;
    while (join && b < lines.size()) {
      const char* end = EndOf(lines[b - 1]);
      if (!end || reinterpret_cast<std::uintptr_t>(lines[b].data()) != reinterpret_cast<std::uintptr_t>(end) + 2 ||
          end[0] != '\r' || end[1] != '\n')
        break;
      ++b;
    }
    f(a, b);
    a = b;
  }
}

// Copies lines [a, b) of one run as one block, each followed by its break.
void CopyBlock(std::span<const std::string_view> lines, std::size_t a, std::size_t b, Writer& w);

// Byte maps that keep CR and LF and give a line's first byte unchanged can run over whole runs.
template <typename BlockMap>
LineList MapRuns(std::span<const std::string_view> lines, BlockMap map) {
  LineList out;
  Writer w(out, TotalBytes(lines) + 2 * lines.size(), lines.size());
  ForEachRun(lines, true, [&](std::size_t a, std::size_t b) {
    const char* src = lines[a].data();
    const auto len = static_cast<std::size_t>(EndOf(lines[b - 1]) - src);
    const std::size_t at = w.Offset();
    if (len) map(src, len, w.Raw(len));
    for (std::size_t k = a; k < b; ++k) w.MarkEnd(at + static_cast<std::size_t>(EndOf(lines[k]) - src) + 2);
    w.Break();
  });
  w.Finish();
  return out;
}

}  // namespace zeilomat::detail
