// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/store/TextStore.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if ZEILOMAT_SIMD_X86
#include <emmintrin.h>
#endif

namespace zeilomat {

namespace {

using Pos = TextStore::Pos;

// The gaps grow by a share of what they hold, bounded so that a big text wastes little.
std::size_t GapExtra(std::size_t size) { return std::clamp<std::size_t>(size / 16, 16, std::size_t{4} << 20); }
std::size_t LineGapExtra(std::size_t lines) { return std::clamp<std::size_t>(lines / 8, 4, std::size_t{1} << 19); }

#if ZEILOMAT_SIMD_X86
__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
unsigned Mask(__m128i v, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
#endif

// Appends the start of every line after the first. False at the first lone CR or LF, with starts
// then incomplete: the one scan both indexes a clean text and finds out whether it is clean.
bool IndexLines(std::string_view text, std::vector<std::size_t>& starts) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  unsigned afterCr = 0;  // the byte before i is a CR
#if ZEILOMAT_SIMD_X86
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load(p + i);
    const unsigned cr = Mask(v, '\r');
    unsigned lf = Mask(v, '\n');
    // Every LF right after a CR and nowhere else.
    if (lf != (((cr << 1) | afterCr) & 0xFFFF)) return false;
    afterCr = cr >> 15;
    for (; lf != 0; lf &= lf - 1) starts.push_back(i + static_cast<std::size_t>(std::countr_zero(lf)) + 1);
  }
#endif
  for (; i < n; ++i) {
    const bool lf = p[i] == '\n';
    if (lf != (afterCr != 0)) return false;
    afterCr = p[i] == '\r';
    if (lf) starts.push_back(i + 1);
  }
  return afterCr == 0;
}

struct BreakCounts {
  std::size_t bytes = 0;  // CRs and LFs
  std::size_t pairs = 0;  // CR LFs
  std::size_t Lone() const { return bytes - 2 * pairs; }
  std::size_t Breaks() const { return bytes - pairs; }  // once the lone ones are CR LF
};

BreakCounts CountBreaks(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t breaks = 0, pairs = 0;
  const auto count = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      breaks += p[i] == '\r' || p[i] == '\n';
      pairs += p[i] == '\n' && i > 0 && p[i - 1] == '\r';
    }
  };
  std::size_t i = 0;
#if ZEILOMAT_SIMD_X86
  // Byte-wise counters (a match subtracts -1), summed before 255 rounds can overflow them; no
  // popcount, which the baseline instruction set lacks.
  const auto sum = [](__m128i counters) {
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  };
  if (n > 16) {
    count(0, 1);
    for (i = 1; i + 16 <= n;) {
      __m128i breakCounts = _mm_setzero_si128(), pairCounts = _mm_setzero_si128();
      for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
        const __m128i v = Load(p + i);
        const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
        const __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
        const __m128i crBefore = _mm_cmpeq_epi8(Load(p + i - 1), _mm_set1_epi8('\r'));
        breakCounts = _mm_sub_epi8(breakCounts, _mm_or_si128(lf, cr));
        pairCounts = _mm_sub_epi8(pairCounts, _mm_and_si128(lf, crBefore));
      }
      breaks += sum(breakCounts);
      pairs += sum(pairCounts);
    }
  }
#endif
  count(i, n);
  return {breaks, pairs};
}

std::size_t FindBreakByte(const char* p, std::size_t i, std::size_t n) {
#if ZEILOMAT_SIMD_X86
  for (; i + 16 <= n; i += 16) {
    const __m128i v = Load(p + i);
    if (const unsigned any = Mask(v, '\r') | Mask(v, '\n')) return i + static_cast<std::size_t>(std::countr_zero(any));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n') return i;
  return n;
}

// The text with every lone CR and LF made into CR LF, with spare capacity for a gap; appends the
// start of every line after the first to starts if given.
std::string WithCrLf(std::string_view text, std::size_t spare, std::vector<std::size_t>* starts) {
  const char* p = text.data();
  const std::size_t n = text.size();
  const BreakCounts counts = CountBreaks(text);
  const std::size_t size = n + counts.Lone();
  if (starts) starts->reserve(starts->size() + counts.Breaks() + LineGapExtra(counts.Breaks()));
  std::string out;
  out.reserve(size + spare);
  out.resize(size);
  char* const begin = out.data();
  char* q = begin;
  for (std::size_t i = 0; i < n;) {
    const std::size_t at = FindBreakByte(p, i, n);
    std::memcpy(q, p + i, at - i);
    q += at - i;
    if (at == n) break;
    *q++ = '\r';
    *q++ = '\n';
    if (starts) starts->push_back(static_cast<std::size_t>(q - begin));
    i = at + (p[at] == '\r' && at + 1 < n && p[at + 1] == '\n' ? 2 : 1);
  }
  return out;
}

// The position after each LF, in order; for an empty text nothing (memchr wants a pointer).
template <typename Visit>
void ForEachLf(std::string_view text, Visit visit) {
  if (text.empty()) return;
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));)
    visit(static_cast<std::size_t>(++p - text.data()));
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Typing steps end where a word begins after blanks or a break.
bool IsWordStart(char left, char right) { return IsSeparator(left) && !IsSeparator(right); }

}  // namespace

TextStore::TextStore() { ResetLines(); }

void TextStore::ResetLines() {
  lines_.assign(1 + LineGapExtra(1), 0);
  lineGapStart_ = 1;
  lineGapEnd_ = lines_.size();
  longest_ = 0;
  longestStale_ = false;
}

void TextStore::SetText(std::string bytes) {
  std::vector<std::size_t> starts{0};
  if (!IndexLines(bytes, starts)) {
    starts.resize(1);
    bytes = WithCrLf(bytes, GapExtra(bytes.size()), &starts);
  }
  const std::size_t size = bytes.size();
  // Zero-filling a huge spare capacity would cost more than it saves.
  bytes.resize(std::min(bytes.capacity(), size + GapExtra(size)));
  buffer_ = std::move(bytes);
  extension_ = std::string();
  gapStart_ = size;
  gapEnd_ = buffer_.size();
  lines_ = std::move(starts);
  lineGapStart_ = lines_.size();
  lines_.resize(lines_.capacity());
  lineGapEnd_ = lines_.size();
  longest_ = CountLongest();
  longestStale_ = false;
  ClearUndo();
}

TextStore::Pos TextStore::ReplaceAll(std::string bytes) {
  if (bytes.empty() && Empty()) return 0;  // changes nothing, like any edit that changes nothing
  // What can fail to allocate comes first, so a failure leaves the text as it was.
  undo_.reserve(undo_.size() + 1);
  TextStore fresh;
  fresh.SetText(std::move(bytes));
  std::vector<Step> undo = std::move(undo_);
  const std::size_t undoBytes = undoBytes_, undoLimit = undoLimit_;
  std::string removed = Take();
  *this = std::move(fresh);
  undo_ = std::move(undo);
  undoLimit_ = undoLimit;
  undo_.push_back(Step{0, std::move(removed), Size(), {}, false});
  undoBytes_ = undoBytes + Held(undo_.back());
  TrimUndo();
  return Size();
}

std::string TextStore::Text() const {
  std::string text;
  text.reserve(Size());
  AppendBytes(text, 0, gapStart_);
  AppendBytes(text, gapEnd_, End() - gapEnd_);
  return text;
}

std::string TextStore::Take() {
  const std::size_t size = Size();
  MoveGap(size);
  std::string text;
  if (size <= Seam()) {
    buffer_.resize(size);
    text = std::move(buffer_);
  } else {
    text.reserve(size);
    AppendBytes(text, 0, size);
  }
  buffer_ = std::string();
  extension_ = std::string();
  gapStart_ = gapEnd_ = 0;
  ResetLines();
  ClearUndo();
  return text;
}

std::pair<std::string_view, std::string_view> TextStore::Runs() const {
  // The seam must lie in the gap, or one run would be in two pieces.
  const std::size_t seam = Seam();
  if (!extension_.empty() && gapStart_ > seam) MoveGap(seam);
  if (!extension_.empty() && gapEnd_ < seam) MoveGap(seam - (gapEnd_ - gapStart_));
  return {std::string_view(buffer_.data(), gapStart_), std::string_view(Byte(gapEnd_), End() - gapEnd_)};
}

std::string_view TextStore::Contiguous() {
  if (Size() > Seam()) MakeOneBuffer(0);
  MoveGap(Size());
  return {buffer_.data(), Size()};
}

TextStore::Pos TextStore::LineStart(std::size_t line) const { return line < LineCount() ? StartOf(line) : Size(); }

std::size_t TextStore::LengthOf(std::size_t line) const {
  const Pos end = line + 1 < LineCount() ? StartOf(line + 1) - 2 : Size();
  return end - StartOf(line);
}

std::size_t TextStore::LineLength(std::size_t line) const { return line < LineCount() ? LengthOf(line) : 0; }

std::size_t TextStore::LineOf(Pos pos) const {
  const std::size_t size = Size();
  pos = std::min(pos, size);
  const auto after = lines_.begin() + static_cast<std::ptrdiff_t>(lineGapEnd_);
  if (after != lines_.end() && size - *after <= pos) {
    // Counted back from the end, the entries fall as the starts rise.
    const auto it = std::partition_point(after, lines_.end(), [&](std::size_t back) { return size - back <= pos; });
    return lineGapStart_ + static_cast<std::size_t>(it - after) - 1;
  }
  const auto it = std::upper_bound(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lineGapStart_), pos);
  return static_cast<std::size_t>(it - lines_.begin()) - 1;
}

std::string_view TextStore::Line(std::size_t line, std::string& scratch) const {
  const Pos start = LineStart(line);
  const std::size_t length = LineLength(line);
  const bool acrossGap = start < gapStart_ && start + length > gapStart_;
  const std::size_t at = Place(start);
  if (!acrossGap && (at >= Seam() || at + length <= Seam())) return {Byte(at), length};
  scratch = Mid(start, length);
  return scratch;
}

std::size_t TextStore::CountLongest() const {
  const std::size_t size = Size();
  std::size_t longest = 0;
  Pos previous = 0;
  for (std::size_t i = 1; i < lineGapStart_; ++i) {
    longest = std::max(longest, lines_[i] - previous - 2);
    previous = lines_[i];
  }
  for (std::size_t i = lineGapEnd_; i < lines_.size(); ++i) {
    const Pos start = size - lines_[i];
    longest = std::max(longest, start - previous - 2);
    previous = start;
  }
  return std::max(longest, size - previous);
}

std::size_t TextStore::LongestLine() const {
  if (longestStale_) {
    longest_ = CountLongest();
    longestStale_ = false;
  }
  return longest_;
}

char TextStore::At(Pos pos) const { return pos < Size() ? *Byte(Place(pos)) : '\0'; }

std::string TextStore::Mid(Pos pos, std::size_t length) const {
  pos = std::min(pos, Size());
  length = std::min(length, Size() - pos);
  std::string text;
  text.reserve(length);
  if (pos < gapStart_) {
    const std::size_t before = std::min(length, gapStart_ - pos);
    AppendBytes(text, pos, before);
    pos += before;
    length -= before;
  }
  AppendBytes(text, Place(pos), length);
  return text;
}

TextStore::Pos TextStore::Clamp(Pos pos) const {
  pos = std::min(pos, Size());
  if (pos > 0 && At(pos - 1) == '\r') --pos;  // never the last byte, so a LF follows
  return pos;
}

TextStore::Pos TextStore::Insert(Pos pos, std::string_view bytes, Merge merge) { return Edit(pos, pos, bytes, merge); }

TextStore::Pos TextStore::Remove(Pos from, Pos to, Merge merge) { return Edit(from, to, {}, merge); }

TextStore::Pos TextStore::Replace(Pos from, Pos to, std::string_view bytes, Merge merge) {
  return Edit(from, to, bytes, merge);
}

TextStore::Pos TextStore::Edit(Pos from, Pos to, std::string_view bytes, Merge merge) {
  from = Clamp(from);
  to = Clamp(to);
  if (from > to) std::swap(from, to);
  std::string normalised;
  if (CountBreaks(bytes).Lone() != 0) {
    normalised = WithCrLf(bytes, 0, nullptr);
    bytes = normalised;
  }
  if (from == to && bytes.empty()) return from;

  redo_.clear();
  const bool typing = merge == Merge::Typing;
  if (!(typing && typingOpen_ && JoinTyping(from, to, bytes))) {
    Step step{from, {}, bytes.size(), {}, merge == Merge::WithPrevious && !undo_.empty()};
    undo_.reserve(undo_.size() + 1);
    Apply(from, to - from, bytes, &step.removed);
    undo_.push_back(std::move(step));
    undoBytes_ += Held(undo_.back());
  }
  typingOpen_ = typing;
  TrimUndo();
  return from + bytes.size();
}

bool TextStore::JoinTyping(Pos from, Pos to, std::string_view bytes) {
  Step& step = undo_.back();
  if (from == to) {
    // The text after the step is as the step left it: the byte before `from` is its last one.
    if (step.insertedLength == 0 || from != step.pos + step.insertedLength || IsWordStart(At(from - 1), bytes.front()))
      return false;
    Apply(from, 0, bytes, nullptr);
    step.insertedLength += bytes.size();
    return true;
  }
  if (!bytes.empty() || step.insertedLength != 0) return false;
  std::string removed;
  if (to == step.pos) {  // Backspace
    if (IsWordStart(At(to - 1), step.removed.front())) return false;
    removed = Mid(from, to - from) + step.removed;
  } else if (from == step.pos) {  // Delete
    if (IsWordStart(step.removed.back(), At(from))) return false;
    removed = step.removed + Mid(from, to - from);
  } else {
    return false;
  }
  Apply(from, to - from, {}, nullptr);
  step.pos = from;
  undoBytes_ += removed.size() - step.removed.size();
  step.removed = std::move(removed);
  return true;
}

bool TextStore::Undo(Pos& from, Pos& to, std::vector<Change>* changes, std::size_t textLimit) {
  if (undo_.empty()) return false;
  typingOpen_ = false;
  std::size_t records = 1;
  while (records < undo_.size() && undo_[undo_.size() - records].grouped) ++records;
  redo_.reserve(redo_.size() + records);
  for (; records > 0; --records) {
    Step& step = undo_.back();
    const std::size_t held = Held(step);
    step.inserted = Mid(step.pos, step.insertedLength);
    if (changes)
      changes->push_back({step.pos, step.insertedLength, step.removed.size(),
                          step.insertedLength <= textLimit ? step.inserted : std::string()});
    Apply(step.pos, step.insertedLength, step.removed, nullptr);
    from = step.pos;
    to = step.pos + step.removed.size();
    redo_.push_back(std::move(step));
    undo_.pop_back();
    undoBytes_ -= held;
  }
  return true;
}

bool TextStore::Redo(Pos& from, Pos& to, std::vector<Change>* changes, std::size_t textLimit) {
  if (redo_.empty()) return false;
  typingOpen_ = false;
  // The group's first record is on top, the ones grouped with it below.
  std::size_t records = 1;
  while (records < redo_.size() && redo_[redo_.size() - 1 - records].grouped) ++records;
  undo_.reserve(undo_.size() + records);
  for (; records > 0; --records) {
    Step& step = redo_.back();
    if (changes)
      changes->push_back({step.pos, step.removed.size(), step.insertedLength,
                          step.removed.size() <= textLimit ? step.removed : std::string()});
    Apply(step.pos, step.removed.size(), step.inserted, nullptr);
    from = step.pos;
    to = step.pos + step.insertedLength;
    step.inserted = std::string();
    undo_.push_back(std::move(step));
    undoBytes_ += Held(undo_.back());
    redo_.pop_back();
  }
  return true;
}

void TextStore::ClearUndo() {
  undo_.clear();
  redo_.clear();
  undoBytes_ = 0;
  typingOpen_ = false;
}

void TextStore::SetUndoLimit(std::size_t bytes) {
  undoLimit_ = bytes;
  TrimUndo();
}

void TextStore::TrimUndo() {
  std::size_t drop = 0;  // records, from the oldest
  std::size_t freed = 0;
  while (undoBytes_ - freed > undoLimit_) {
    std::size_t end = drop + 1;  // past the records grouped with the oldest step left
    while (end < undo_.size() && undo_[end].grouped) ++end;
    if (end == undo_.size()) break;  // the newest step stays
    for (; drop < end; ++drop) freed += Held(undo_[drop]);
  }
  if (drop == 0) return;
  undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
  undoBytes_ -= freed;
}

// Everything that can fail to allocate comes before the first change, so a failed edit leaves
// the store as it was.
void TextStore::Apply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed) {
  std::size_t breaks = 0;
  ForEachLf(inserted, [&](std::size_t) { ++breaks; });
  ReserveGap(inserted.size());
  ReserveLineGap(breaks);
  MoveGap(pos);
  MoveLineGap(pos);
  if (removed) {
    removed->clear();
    removed->reserve(removeLength);  // exactly: appending two pieces could double it
    AppendBytes(*removed, gapEnd_, removeLength);
  }

  // The lines that start inside the removed bytes come right after the gap.
  const std::size_t line = lineGapStart_ - 1;
  const Pos removeEnd = pos + removeLength;
  std::size_t gone = 0;
  while (lineGapEnd_ + gone < lines_.size() && Size() - lines_[lineGapEnd_ + gone] <= removeEnd) ++gone;
  bool hadLongest = false;
  for (std::size_t i = line; !longestStale_ && !hadLongest && i <= line + gone; ++i)
    hadLongest = LengthOf(i) == longest_;

  gapEnd_ += removeLength;
  lineGapEnd_ += gone;
  std::size_t at = gapStart_;
  for (std::size_t done = 0; done < inserted.size();) {
    const std::size_t piece = std::min(inserted.size() - done, (at < Seam() ? Seam() : End()) - at);
    std::memcpy(Byte(at), inserted.data() + done, piece);
    at += piece;
    done += piece;
  }
  gapStart_ += inserted.size();
  ForEachLf(inserted, [&](std::size_t after) { lines_[lineGapStart_++] = pos + after; });

  if (longestStale_) return;
  std::size_t longest = 0;
  for (std::size_t i = line; i <= line + breaks; ++i) longest = std::max(longest, LengthOf(i));
  if (longest >= longest_)
    longest_ = longest;
  else if (hadLongest)
    longestStale_ = true;
}

// memmove within the sequence, in pieces that do not cross the seam.
void TextStore::Shift(std::size_t to, std::size_t from, std::size_t count) const {
  const std::size_t seam = Seam();
  if (to < from) {
    while (count > 0) {
      std::size_t piece = count;
      if (from < seam) piece = std::min(piece, seam - from);
      if (to < seam) piece = std::min(piece, seam - to);
      std::memmove(Byte(to), Byte(from), piece);
      to += piece;
      from += piece;
      count -= piece;
    }
  } else if (to > from) {
    while (count > 0) {
      std::size_t piece = count;
      if (from + count > seam) piece = std::min(piece, from + count - seam);
      if (to + count > seam) piece = std::min(piece, to + count - seam);
      count -= piece;
      std::memmove(Byte(to + count), Byte(from + count), piece);
    }
  }
}

void TextStore::AppendBytes(std::string& out, std::size_t at, std::size_t count) const {
  if (at < Seam() && count > 0) {
    const std::size_t piece = std::min(count, Seam() - at);
    out.append(buffer_.data() + at, piece);
    at += piece;
    count -= piece;
  }
  if (count > 0) out.append(extension_.data() + (at - Seam()), count);
}

void TextStore::MoveGap(Pos pos) const {
  if (pos < gapStart_) {
    const std::size_t count = gapStart_ - pos;
    Shift(gapEnd_ - count, pos, count);
    gapStart_ -= count;
    gapEnd_ -= count;
  } else if (pos > gapStart_) {
    const std::size_t count = pos - gapStart_;
    Shift(gapStart_, gapEnd_, count);
    gapStart_ += count;
    gapEnd_ += count;
  }
}

void TextStore::ReserveGap(std::size_t length) {
  if (gapEnd_ - gapStart_ >= length) return;
  const std::size_t size = Size();
  const std::size_t added = length + GapExtra(size + length);
  if (extension_.empty()) {
    // The bytes after the gap move up by the room added; only the last of them reach new pages.
    extension_.assign(added, '\0');
    Shift(gapEnd_ + added, gapEnd_, End() - added - gapEnd_);
    gapEnd_ += added;
    return;
  }
  MakeOneBuffer(added);
}

void TextStore::MakeOneBuffer(std::size_t addedGap) {
  // A new string of the exact size: growing buffer_ itself could double its capacity.
  const std::size_t gap = gapEnd_ - gapStart_ + addedGap;
  std::string grown;
  grown.reserve(Size() + gap);
  AppendBytes(grown, 0, gapStart_);
  grown.append(gap, '\0');
  AppendBytes(grown, gapEnd_, End() - gapEnd_);
  buffer_ = std::move(grown);
  extension_ = std::string();
  gapEnd_ = gapStart_ + gap;
}

void TextStore::MoveLineGap(Pos pos) {
  const std::size_t size = Size();
  while (lineGapEnd_ < lines_.size() && size - lines_[lineGapEnd_] <= pos)
    lines_[lineGapStart_++] = size - lines_[lineGapEnd_++];
  while (lines_[lineGapStart_ - 1] > pos) {  // line 0 starts at 0 and stays before the gap
    --lineGapStart_;
    --lineGapEnd_;
    lines_[lineGapEnd_] = size - lines_[lineGapStart_];
  }
}

void TextStore::ReserveLineGap(std::size_t count) {
  if (lineGapEnd_ - lineGapStart_ >= count) return;
  const std::size_t gap = count + LineGapExtra(LineCount() + count);
  std::vector<std::size_t> grown;
  grown.reserve(LineCount() + gap);
  grown.assign(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lineGapStart_));
  grown.resize(lineGapStart_ + gap);
  grown.insert(grown.end(), lines_.begin() + static_cast<std::ptrdiff_t>(lineGapEnd_), lines_.end());
  lines_ = std::move(grown);
  lineGapEnd_ = lineGapStart_ + gap;
}

}  // namespace zeilomat
