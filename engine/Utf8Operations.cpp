// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <cstring>
#include <vector>

#include "engine/TextPrimitives.h"
#include "engine/Utf8Chars.h"
#include "engine/internal/OutputWriter.h"
#include "engine/internal/Utf8Rules.h"

namespace zeilomat::detail {

namespace {

// One line as characters. A plain ASCII line is its bytes; any other is read once into its
// character boundaries.
class LineChars {
 public:
  LineChars(std::string_view line, std::vector<std::uint32_t>& bounds)
      : line_(line), plain_(IsPlainAscii(line)), b_(bounds) {
    if (!plain_) CharBoundaries(line, b_);
  }
  std::int64_t Count() const { return plain_ ? static_cast<std::int64_t>(line_.size()) : std::ssize(b_) - 1; }
  // The byte offset of character k (0 <= k <= Count()).
  std::size_t Offset(std::int64_t k) const { return plain_ ? static_cast<std::size_t>(k) : b_[k]; }
  // SubView's clamping, counted in characters.
  std::string_view Sub(std::int64_t start, std::int64_t count) const {
    const std::int64_t len = Count();
    if (len == 0) return {};
    if (start < 1) start = 1;
    if (start > len || count < 0) return {};
    if (count > len - start + 1) count = len - start + 1;
    const std::size_t from = Offset(start - 1);
    return line_.substr(from, Offset(start - 1 + count) - from);
  }
  // The index (from 0) of the first character that is anchor, or -1.
  std::int64_t Find(std::string_view anchor) const {
    if (plain_) {
      if (anchor.size() != 1 || line_.empty()) return -1;
      const void* hit = std::memchr(line_.data(), anchor[0], line_.size());
      return hit ? static_cast<const char*>(hit) - line_.data() : -1;
    }
    for (std::size_t k = 0; k + 1 < b_.size(); ++k) {
      if (b_[k + 1] - b_[k] == anchor.size() && std::memcmp(line_.data() + b_[k], anchor.data(), anchor.size()) == 0)
        return static_cast<std::int64_t>(k);
    }
    return -1;
  }

 private:
  std::string_view line_;
  bool plain_;
  std::vector<std::uint32_t>& b_;
};

// An ASCII anchor that is no CR cannot be in a line without it: memchr decides most lines.
bool MayHold(std::string_view line, std::string_view anchor) {
  if (anchor.size() != 1 || line.empty()) return true;
  return std::memchr(line.data(), anchor[0], line.size()) != nullptr;
}

// FindChar, with a one-byte anchor looked for by memchr (most lines lack it) and an ASCII one
// between ASCII neighbours (most hits) taken at once.
std::size_t FindAnchor(std::string_view line, std::string_view anchor) {
  if (anchor.size() == 1) {
    const void* hit = line.empty() ? nullptr : std::memchr(line.data(), anchor[0], line.size());
    if (!hit) return std::string_view::npos;
    const auto h = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
    if (static_cast<unsigned char>(anchor[0]) < 0x80 && anchor[0] != '\r') {
      const bool before = h == 0 || (static_cast<unsigned char>(line[h - 1]) < 0x80 && line[h - 1] != '\r');
      const bool after = h + 1 == line.size() || static_cast<unsigned char>(line[h + 1]) < 0x80;
      if (before && after) return h;
    }
    return FindChar(line, anchor, h);
  }
  return FindChar(line, anchor);
}

}  // namespace

bool IsOneUtf8Char(std::string_view text) { return !text.empty() && NextCharBoundary(text, 0) == text.size(); }

// True when bytes [from, to) are ASCII and none before `last` is a CR: every boundary between
// them is then certain, a CR being the only ASCII byte that joins its neighbour.
inline bool PlainBytes(const char* from, const char* to, const char* last) {
  for (const char* p = from; p < to; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0x80 || (b == '\r' && p < last)) return false;
  }
  return true;
}

LineList Utf8DeleteCharsAtStart(std::span<const std::string_view> lines, std::int64_t count) {
  const auto n = static_cast<std::size_t>(count);
  return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
    // A line of at most n bytes has at most n characters.
    if (line.size() <= n) return;
    const char* const s = line.data();
    if (PlainBytes(s, s + n + 1, s + n)) return o.Put(line.substr(n));
    o.Put(line.substr(SkipChars(line, 0, n)));
  });
}

LineList Utf8DeleteCharsAtEnd(std::span<const std::string_view> lines, std::int64_t count) {
  const auto n = static_cast<std::size_t>(count);
  return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
    if (line.size() <= n) return;
    const char* const e = line.data() + line.size();
    if (PlainBytes(e - n - 1, e, e - 1)) return o.Put(line.substr(0, line.size() - n));
    o.Put(line.substr(0, BackChars(line, line.size(), n)));
  });
}

LineList Utf8DeleteCharsAroundChar(std::span<const std::string_view> lines, std::int64_t n, std::string_view anchor,
                                   bool before) {
  std::vector<std::uint32_t> bounds;
  const std::size_t bound = n < 0 ? 2 * TotalBytes(lines) : TotalBytes(lines);
  return MapLines(lines, bound, [&](std::string_view line, Writer& out) {
    if (n >= 0) {
      // n characters next to the anchor are found from it, without reading the whole line.
      const std::size_t h = FindAnchor(line, anchor);
      if (h == std::string_view::npos) return out.Put(line);
      const auto count = static_cast<std::size_t>(n);
      if (before) {
        // Fewer than n characters before the anchor: the walk ends at 0 and all of them go.
        out.Put(line.substr(0, BackChars(line, h, count)));
        return out.Put(line.substr(h));
      }
      const std::size_t at = h + anchor.size();
      out.Put(line.substr(0, at));
      return out.Put(line.substr(SkipChars(line, at, count)));
    }
    if (!MayHold(line, anchor)) return out.Put(line);
    const LineChars chars(line, bounds);
    const std::int64_t at = chars.Find(anchor);
    if (at < 0) return out.Put(line);
    const std::int64_t p = at + 1;
    const std::int64_t len = chars.Count();
    if (before) {
      out.Put(chars.Sub(1, p - n - 1));
      out.Put(chars.Sub(p, len - p + 1));
    } else {
      out.Put(chars.Sub(1, p));
      out.Put(chars.Sub(p + n + 1, len - n - 1));
    }
  });
}

LineList Utf8InsertAtAnchor(std::span<const std::string_view> lines, std::string_view text, std::string_view anchor,
                            bool after) {
  return MapLines(lines, TotalBytes(lines) + lines.size() * text.size(), [&](std::string_view line, Writer& o) {
    std::size_t cut = 0;  // a line without the anchor gets the text in front
    const std::size_t h = FindAnchor(line, anchor);
    if (h != std::string_view::npos) cut = h + (after ? anchor.size() : 0);
    o.Put(line.substr(0, cut));
    o.Put(text);
    o.Put(line.substr(cut));
  });
}

LineList Utf8DeleteAllAroundChar(std::span<const std::string_view> lines, std::string_view anchor, bool before) {
  return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
    const std::size_t h = FindAnchor(line, anchor);
    if (h == std::string_view::npos) return o.Put(line);
    const std::size_t cut = h + anchor.size();
    o.Put(before ? line.substr(cut) : line.substr(0, cut));
  });
}

}  // namespace zeilomat::detail
