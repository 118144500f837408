// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/store/WidestLine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zeilomat {

void WidestLine::SetMetrics(const std::array<std::int32_t, 256>& advances, std::int32_t tabStop) {
  advances_ = advances;
  tabStop_ = std::max<std::int32_t>(1, tabStop);
  maxAdvance_ = tabStop_;
  for (std::size_t b = 0; b < 256; ++b)
    if (b != '\t') maxAdvance_ = std::max(maxAdvance_, advances_[b]);
}

WidestLine::Width WidestLine::LineWidth(std::string_view line) const {
  if (measure_ && std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return measure_->LineWidth(line);
  return XOf(line, line.size());
}

WidestLine::Width WidestLine::XOf(std::string_view line, std::size_t column) const {
  column = std::min(column, line.size());
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  Width x = 0;
  for (std::size_t i = 0; i < column;) {
    // The bytes up to the next tab add up in any order: four sums, so the additions overlap.
    const auto* tab = static_cast<const unsigned char*>(std::memchr(p + i, '\t', column - i));
    const std::size_t end = tab ? static_cast<std::size_t>(tab - p) : column;
    Width sums[4] = {0, 0, 0, 0};
    std::size_t k = i;
    for (; k + 4 <= end; k += 4) {
      sums[0] += advances_[p[k]];
      sums[1] += advances_[p[k + 1]];
      sums[2] += advances_[p[k + 2]];
      sums[3] += advances_[p[k + 3]];
    }
    for (; k < end; ++k) sums[0] += advances_[p[k]];
    x += sums[0] + sums[1] + sums[2] + sums[3];
    if (!tab) break;
    x = (x / tabStop_ + 1) * tabStop_;
    i = end + 1;
  }
  return x;
}

void WidestLine::MeasureLines(const TextStore& store, std::size_t first, std::size_t last) {
  std::string scratch;
  last = std::min(last, store.LineCount() - 1);
  for (std::size_t line = first; line <= last; ++line) {
    // No byte is wider than maxAdvance_, so a line this short cannot win. A character of several
    // bytes is no wider than that many tab stops (eight blanks a byte) either.
    if (static_cast<Width>(store.LineLength(line)) * maxAdvance_ <= best_) continue;
    const Width width = LineWidth(store.Line(line, scratch));
    if (width > best_) {
      best_ = width;
      bestLine_ = line;
    }
  }
}

void WidestLine::MeasureChanged(const TextStore& store, const std::vector<TextChange>& changes) {
  const std::size_t size = store.Size();
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Where what change i made lies after the changes that came after it.
    std::size_t from = changes[i].pos, to = changes[i].pos + changes[i].inserted;
    for (std::size_t j = i + 1; j < changes.size(); ++j) {
      const TextChange& later = changes[j];
      if (later.pos + later.removed <= from) {
        from = from - later.removed + later.inserted;
        to = to - later.removed + later.inserted;
      } else if (later.pos < to) {
        from = std::min(from, later.pos);
        to = std::max(to + later.inserted - std::min(to, later.removed), later.pos + later.inserted);
      }
    }
    MeasureLines(store, store.LineOf(std::min(from, size)), store.LineOf(std::min(to, size)));
  }
}

void WidestLine::Measure(const TextStore& store) {
  if (store.Size() > MeasureAtOnce) {
    // A big text is shown at once and measured in slices; the lines in sight at its start first.
    StartRefine(0);
    MeasureLines(store, 0, std::min<std::size_t>(store.LineCount(), 256) - 1);
    return;
  }
  best_ = 0;
  bestLine_ = 0;
  pending_ = false;
  MeasureLines(store, 0, store.LineCount() - 1);
}

void WidestLine::StartRefine(Width held) {
  held_ = held;
  pending_ = true;
  best_ = 0;
  bestLine_ = 0;
  next_ = 0;
}

void WidestLine::Edited(const TextStore& store, const std::vector<TextChange>& changes) {
  if (changes.empty()) return;
  const TextChange& c = changes.front();
  if (pending_ || changes.size() != 1 || c.removedText.size() != c.removed) {
    // Lines moved in ways one change does not tell, or a count under way may have passed lines
    // that have now moved: count again, a slice at a time, from the lines just edited on.
    StartRefine(Widest());
    MeasureChanged(store, changes);
    return;
  }
  const std::size_t first = store.LineOf(c.pos);
  const std::size_t last = store.LineOf(c.pos + c.inserted);
  const auto removedBreaks = static_cast<std::size_t>(std::count(c.removedText.begin(), c.removedText.end(), '\n'));
  if (bestLine_ < first || bestLine_ > first + removedBreaks) {
    if (bestLine_ > first + removedBreaks) bestLine_ = bestLine_ - removedBreaks + (last - first);
    MeasureLines(store, first, last);
    return;
  }
  // The widest line was edited: it may have grown, or shrunk below another line.
  const Width before = best_;
  best_ = 0;
  MeasureLines(store, first, last);
  if (best_ >= before) return;
  const Width edited = best_;
  const std::size_t editedLine = bestLine_;
  StartRefine(before);
  best_ = edited;
  bestLine_ = editedLine;
}

bool WidestLine::Refine(const TextStore& store, std::size_t lines) {
  if (!pending_) return true;
  const std::size_t count = store.LineCount();
  const std::size_t end = std::min(count, next_ + std::max<std::size_t>(1, lines));
  if (next_ < end) MeasureLines(store, next_, end - 1);
  next_ = end;
  if (next_ < count) return false;
  pending_ = false;
  return true;
}

}  // namespace zeilomat
