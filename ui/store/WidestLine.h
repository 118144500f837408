// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The width of a text's widest line in a font given as one advance per byte, for the horizontal
// scroll range: real widths, tabs at their stops, not bytes times the widest glyph. Measured once
// for a new text (lines that cannot beat the widest so far by their byte count are skipped; a big
// text a slice at a time, so that it shows at once), then kept up to date by each edit in proportion to the edit. When
// an edit narrows the widest line, the others are measured anew a slice at a time (Refine), and until then the old
// width holds, so that no key press waits for a scan of the whole text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/store/EditCore.h"
#include "ui/store/TextStore.h"

namespace zeilomat {

class WidestLine {
 public:
  // Widths in 1/64 pixel, as font advances come.
  using Width = std::int64_t;

  // Widths of lines whose characters may be several bytes (UTF-8): asked for every line with a
  // byte from 0x80 on, the others go by their bytes' advances.
  class LineMeasure {
   public:
    virtual ~LineMeasure() = default;
    virtual Width LineWidth(std::string_view line) const = 0;
  };

  // A tab advances to the next multiple of tabStop; advances[9] is not used.
  void SetMetrics(const std::array<std::int32_t, 256>& advances, std::int32_t tabStop);
  // nullptr: every line by its bytes. The caller measures anew (Measure) after a change.
  void SetLineMeasure(const LineMeasure* measure) { measure_ = measure; }
  Width LineWidth(std::string_view line) const;
  // x of the boundary `column` bytes into line.
  Width XOf(std::string_view line, std::size_t column) const;
  Width Advance(unsigned char byte, Width x) const {
    return byte == '\t' ? (x / tabStop_ + 1) * tabStop_ - x : advances_[byte];
  }

  // A new text measured: now up to MeasureAtOnce bytes, a bigger one a slice at a time (Refine).
  static constexpr std::size_t MeasureAtOnce = std::size_t{1} << 20;
  void Measure(const TextStore& store);
  // After the changes of one command, with the store as they left it.
  void Edited(const TextStore& store, const std::vector<TextChange>& changes);
  // Measures up to `lines` more lines of a pending count; true when none is pending.
  bool Refine(const TextStore& store, std::size_t lines);
  bool Pending() const { return pending_; }

  // The widest line's width: exact, or while a count is pending the width before the edit that
  // started it (never less than any line measured since).
  Width Widest() const { return pending_ ? std::max(held_, best_) : best_; }

 private:
  // Measures lines [first, last] of the store against best_; lines too short to win are skipped.
  void MeasureLines(const TextStore& store, std::size_t first, std::size_t last);
  // Measures the lines that a command's changes made, where they lie in the store now.
  void MeasureChanged(const TextStore& store, const std::vector<TextChange>& changes);
  void StartRefine(Width held);

  const LineMeasure* measure_ = nullptr;
  std::array<std::int32_t, 256> advances_{};
  std::int32_t tabStop_ = 8 * 64;
  std::int32_t maxAdvance_ = 1;  // of any byte, a tab's full stop included

  Width best_ = 0;            // the widest measured line (of all lines unless pending_)
  std::size_t bestLine_ = 0;  // its number
  bool pending_ = false;      // a count of all lines is under way
  Width held_ = 0;            // the width shown meanwhile
  std::size_t next_ = 0;      // the count's next line
};

}  // namespace zeilomat
