// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/store/TextStore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if ZEILOMAT_SIMD_X86
#include <emmintrin.h>
#endif

namespace zeilomat {

namespace {

// In libstdc++ a short string (kept in place) assigned to one that holds memory keeps that memory;
// swapped, the old memory goes with the temporary.
void Assign(std::string& s, std::string with) { s.swap(with); }

using Pos = TextStore::Pos;

// Huge pages for a large buffer about to be written: a few faults instead of one per 4 KiB.
void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t huge = std::size_t{2} << 20;
  const std::size_t lead = (huge - reinterpret_cast<std::uintptr_t>(data) % huge) % huge;
  if (size >= 2 * huge + lead) ::madvise(static_cast<char*>(data) + lead, (size - lead) / huge * huge, MADV_HUGEPAGE);
#endif
}

// Slices of a large text scanned side by side; below this a slice is not worth a thread.
constexpr std::size_t SliceMin = std::size_t{1} << 20;
// An edit next to a patch this small joins it, so that typing down a page makes one patch.
constexpr std::size_t PatchJoinMax = std::size_t{64} << 10;
// Past this many patches the overlay is merged, so that a lookup stays a short search.
constexpr std::size_t PatchMax = 4096;
// A patch would copy its bytes again on every key typed into it: one larger than this (a long
// paste, a very long line) goes into the buffer instead, which costs one sweep.
constexpr std::size_t PatchBig = std::size_t{1} << 20;
// Past this many lines an edit does not look for the longest line among those it removes, but
// counts it anew when asked.
constexpr std::size_t LongestLookMax = 4096;

std::size_t Threads() {
  static const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  return threads;
}

// f(t) for t in [0, count), side by side; a thread that cannot start leaves its slice to this one.
// The first exception of a slice is rethrown once all are done.
template <typename F>
void RunSlices(std::size_t count, F&& f) {
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t t) noexcept {
    try {
      f(t);
    } catch (...) {
      errors[t] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(count);
  std::size_t started = 1;
  try {
    for (; started < count; ++started) workers.emplace_back(run, started);
  } catch (const std::system_error&) {
  }
  run(0);
  for (std::size_t t = started; t < count; ++t) run(t);
  for (auto& worker : workers) worker.join();
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

// The gaps grow by a share of what they hold, bounded so that a big text wastes little.
std::size_t GapExtra(std::size_t size) { return std::clamp<std::size_t>(size / 16, 16, std::size_t{4} << 20); }
std::size_t LineGapExtra(std::size_t lines) { return std::clamp<std::size_t>(lines / 8, 4, std::size_t{1} << 19); }

#if ZEILOMAT_SIMD_X86
__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
unsigned Mask(__m128i v, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
#endif

// Appends the start of every line after the first that lies in (from, to]. False at the first
// lone CR or LF, with starts then incomplete: the one scan both indexes a clean text and finds out
// whether it is clean. A CR at to - 1 is checked by the slice after it, from its LF.
template <typename Starts>
bool IndexLines(std::string_view text, std::size_t from, std::size_t to, Starts& starts) {
  const char* p = text.data();
  const std::size_t n = to;
  std::size_t i = from;
  unsigned afterCr = from > 0 && p[from - 1] == '\r';  // the byte before i is a CR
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
  return afterCr == 0 || to < text.size();
}

// The LFs in [p, p + n): a bound on the starts IndexLines finds there, exact for a clean text.
std::size_t CountLfs(const char* p, std::size_t n) {
  std::size_t count = 0, i = 0;
#if ZEILOMAT_SIMD_X86
  // Byte-wise counters (a match subtracts -1), summed before 255 rounds can overflow them.
  while (i + 16 <= n) {
    __m128i counters = _mm_setzero_si128();
    for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16)
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(Load(p + i), _mm_set1_epi8('\n')));
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  return count + static_cast<std::size_t>(std::count(p + i, p + n, '\n'));
}

// Where IndexLines writes a slice's starts: straight into the index.
struct WriteStarts {
  std::size_t* at;
  void push_back(std::size_t start) { *at++ = start; }
};

// IndexLines over the whole text, in slices on threads when it is large: the slices count their
// LFs first and then write their starts to their place, so the index is never built twice. A
// slice writes no more starts than it has LFs, also when it stops at a lone break.
template <typename Starts>
bool IndexLines(std::string_view text, Starts& starts) {
  const std::size_t n = text.size();
  const std::size_t slices = std::min(Threads(), n / SliceMin);
  if (slices < 2) return IndexLines(text, 0, n, starts);
  const auto from = [&](std::size_t t) { return n * t / slices; };
  std::vector<std::size_t> at(slices + 1, 0);
  RunSlices(slices, [&](std::size_t t) { at[t + 1] = CountLfs(text.data() + from(t), from(t + 1) - from(t)); });
  at[0] = starts.size();
  for (std::size_t t = 0; t < slices; ++t) at[t + 1] += at[t];
  starts.reserve(at.back() + LineGapExtra(at.back()));
  starts.resize(at.back());
  AdviseHugePages(starts.data(), starts.capacity() * sizeof(std::size_t));
  std::vector<char> clean(slices);
  RunSlices(slices, [&](std::size_t t) {
    WriteStarts to{starts.data() + at[t]};
    clean[t] = IndexLines(text, from(t), from(t + 1), to);
  });
  return std::find(clean.begin(), clean.end(), 0) == clean.end();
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
template <typename Starts>
std::string WithCrLf(std::string_view text, std::size_t spare, Starts* starts) {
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
  patches_.clear();
  segments_.clear();
}

void TextStore::SetText(std::string bytes) {
  Starts starts{0};
  if (!IndexLines(bytes, starts)) {
    starts.resize(1);
    bytes = WithCrLf(bytes, GapExtra(bytes.size()), &starts);
  }
  const std::size_t size = bytes.size();
  // Zero-filling a huge spare capacity would cost more than it saves.
  bytes.resize(std::min(bytes.capacity(), size + GapExtra(size)));
  Assign(buffer_, std::move(bytes));
  Assign(extension_, {});
  gapStart_ = size;
  gapEnd_ = buffer_.size();
  lines_ = std::move(starts);
  lineGapStart_ = lines_.size();
  lines_.resize(lines_.capacity());
  lineGapEnd_ = lines_.size();
  patches_.clear();
  segments_.clear();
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
  const std::size_t undoBytes = undoBytes_, undoLimit = undoLimit_, farEdit = farEdit_;
  std::string removed = Take();
  *this = std::move(fresh);
  undo_ = std::move(undo);
  undoLimit_ = undoLimit;
  farEdit_ = farEdit;
  undo_.push_back(Step{0, std::move(removed), Size(), {}, false});
  undoBytes_ = undoBytes + Held(undo_.back());
  TrimUndo();
  return Size();
}

std::size_t TextStore::HeldBytes() const {
  return buffer_.capacity() + extension_.capacity() + lines_.capacity() * sizeof(lines_[0]);
}

std::string TextStore::Text() const {
  if (!patches_.empty()) return Mid(0, Size());
  std::string text;
  text.reserve(Size());
  AppendBytes(text, 0, gapStart_);
  AppendBytes(text, gapEnd_, End() - gapEnd_);
  return text;
}

std::string TextStore::Take() {
  Flatten();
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
  Assign(buffer_, {});
  Assign(extension_, {});
  gapStart_ = gapEnd_ = 0;
  ResetLines();
  ClearUndo();
  return text;
}

std::pair<std::string_view, std::string_view> TextStore::Runs() const {
  // A store is const here only by the caller's view: edits made the overlay, so it can be merged.
  if (!patches_.empty()) const_cast<TextStore*>(this)->Flatten();
  // The seam must lie in the gap, or one run would be in two pieces.
  const std::size_t seam = Seam();
  if (!extension_.empty() && gapStart_ > seam) MoveGap(seam);
  if (!extension_.empty() && gapEnd_ < seam) MoveGap(seam - (gapEnd_ - gapStart_));
  return {std::string_view(buffer_.data(), gapStart_), std::string_view(Byte(gapEnd_), End() - gapEnd_)};
}

std::string_view TextStore::Contiguous() {
  Flatten();
  if (Size() > Seam()) MakeOneBuffer(0);
  MoveGap(Size());
  return {buffer_.data(), Size()};
}

// ---- Lines and bytes, of the base alone and through the overlay ------------------------------

std::size_t TextStore::SegmentAt(Pos pos) const {
  const auto it =
      std::upper_bound(segments_.begin(), segments_.end(), pos, [](Pos p, const Segment& s) { return p < s.pos; });
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

std::size_t TextStore::SegmentOfLine(std::size_t line) const {
  const auto it = std::upper_bound(segments_.begin(), segments_.end(), line,
                                   [](std::size_t l, const Segment& s) { return l < s.line; });
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

TextStore::Pos TextStore::LineStart(std::size_t line) const {
  if (line >= LineCount()) return Size();
  if (patches_.empty()) return StartOf(line);
  const Segment& s = segments_[SegmentOfLine(line)];
  const std::size_t j = line - s.line;
  if (s.base) return s.pos + (StartOf(s.baseLine + j) - s.baseFrom);
  return s.pos + (j == 0 ? 0 : patches_[s.patch].breaks[j - 1]);
}

std::size_t TextStore::BaseLengthOf(std::size_t line) const {
  const Pos end = line + 1 < BaseLineCount() ? StartOf(line + 1) - 2 : BaseSize();
  return end - StartOf(line);
}

std::size_t TextStore::LengthOf(std::size_t line) const {
  if (patches_.empty()) return BaseLengthOf(line);
  const Pos end = line + 1 < LineCount() ? LineStart(line + 1) - 2 : Size();
  return end - LineStart(line);
}

std::size_t TextStore::LineLength(std::size_t line) const { return line < LineCount() ? LengthOf(line) : 0; }

std::size_t TextStore::BaseLineOf(Pos pos) const {
  const std::size_t size = BaseSize();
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

std::size_t TextStore::LineOf(Pos pos) const {
  if (patches_.empty()) return BaseLineOf(pos);
  pos = std::min(pos, Size());
  const Segment& s = segments_[SegmentAt(pos)];
  if (s.base) return s.line + BaseLineOf(s.baseFrom + (pos - s.pos)) - s.baseLine;
  const std::vector<std::size_t>& breaks = patches_[s.patch].breaks;
  return s.line +
         static_cast<std::size_t>(std::upper_bound(breaks.begin(), breaks.end(), pos - s.pos) - breaks.begin());
}

std::string_view TextStore::BaseLine(std::size_t line, std::string& scratch) const {
  const Pos start = line < BaseLineCount() ? StartOf(line) : BaseSize();
  const std::size_t length = line < BaseLineCount() ? BaseLengthOf(line) : 0;
  const bool acrossGap = start < gapStart_ && start + length > gapStart_;
  const std::size_t at = Place(start);
  if (!acrossGap && (at >= Seam() || at + length <= Seam())) return {Byte(at), length};
  scratch.clear();
  BaseAppend(scratch, start, length);
  return scratch;
}

std::string_view TextStore::Line(std::size_t line, std::string& scratch) const {
  if (patches_.empty() || line >= LineCount()) return BaseLine(patches_.empty() ? line : BaseLineCount(), scratch);
  const Segment& s = segments_[SegmentOfLine(line)];
  const std::size_t j = line - s.line;
  // The last line may start where the last segment ends, after what an edit removed.
  if (s.base)
    return StartOf(s.baseLine + j) - s.baseFrom < s.size ? BaseLine(s.baseLine + j, scratch) : std::string_view();
  const Patch& patch = patches_[s.patch];
  const std::size_t start = j == 0 ? 0 : patch.breaks[j - 1];
  const std::size_t end = j < patch.breaks.size() ? patch.breaks[j] - 2 : patch.bytes.size();
  return std::string_view(patch.bytes).substr(start, end - start);
}

std::size_t TextStore::BaseLongest(std::size_t from, std::size_t to) const {
  std::size_t longest = 0;
  for (std::size_t line = from; line < to; ++line) longest = std::max(longest, StartOf(line + 1) - 2 - StartOf(line));
  return longest;
}

std::size_t TextStore::CountLongest() const {
  if (!patches_.empty()) {
    std::size_t longest = 0;
    for (const Segment& s : segments_) {
      if (s.base) {
        longest = std::max(longest, BaseLongest(s.baseLine, s.baseLine + s.breaks));
        continue;
      }
      std::size_t previous = 0;
      for (const std::size_t end : patches_[s.patch].breaks) {
        longest = std::max(longest, end - 2 - previous);
        previous = end;
      }
    }
    return std::max(longest, Size() - LineStart(LineCount() - 1));
  }
  const std::size_t size = BaseSize();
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

char TextStore::At(Pos pos) const {
  if (pos >= Size()) return '\0';
  if (patches_.empty()) return *Byte(Place(pos));
  const Segment& s = segments_[SegmentAt(pos)];
  return s.base ? *Byte(Place(s.baseFrom + (pos - s.pos))) : patches_[s.patch].bytes[pos - s.pos];
}

void TextStore::BaseAppend(std::string& out, Pos pos, std::size_t length) const {
  if (pos < gapStart_) {
    const std::size_t before = std::min(length, gapStart_ - pos);
    AppendBytes(out, pos, before);
    pos += before;
    length -= before;
  }
  AppendBytes(out, Place(pos), length);
}

std::string TextStore::Mid(Pos pos, std::size_t length) const {
  pos = std::min(pos, Size());
  length = std::min(length, Size() - pos);
  std::string text;
  text.reserve(length);
  if (patches_.empty()) {
    BaseAppend(text, pos, length);
    return text;
  }
  for (std::size_t k = SegmentAt(pos); length > 0; ++k) {
    const Segment& s = segments_[k];
    const std::size_t piece = std::min(length, s.pos + s.size - pos);
    if (s.base)
      BaseAppend(text, s.baseFrom + (pos - s.pos), piece);
    else
      text.append(patches_[s.patch].bytes, pos - s.pos, piece);
    pos += piece;
    length -= piece;
  }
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
    normalised = WithCrLf(bytes, 0, static_cast<std::vector<std::size_t>*>(nullptr));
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

void TextStore::Apply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed) {
  if (patches_.size() >= PatchMax) Flatten();
  const std::size_t distance = pos > gapStart_ ? pos - gapStart_ : gapStart_ - pos;
  if (patches_.empty() && distance <= farEdit_) return BaseApply(pos, removeLength, inserted, removed);
  OverlayApply(pos, removeLength, inserted, removed);
}

void TextStore::BuildSegments(std::vector<Segment>& out, const std::vector<Patch>& patches) const {
  out.clear();
  Pos pos = 0;
  std::size_t line = 0;
  const auto addBase = [&](Pos from, Pos to, std::size_t patchesBefore) {
    if (to <= from) return;
    const std::size_t baseLine = BaseLineOf(from);
    // Both ends are line starts (or the end), so the lines between are the breaks inside.
    const std::size_t breaks = BaseLineOf(to) - baseLine;
    out.push_back({pos, line, to - from, breaks, patchesBefore, true, from, baseLine});
    pos += to - from;
    line += breaks;
  };
  Pos cursor = 0;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const Patch& patch = patches[i];
    addBase(cursor, patch.from, i);
    if (!patch.bytes.empty()) {
      out.push_back({pos, line, patch.bytes.size(), patch.breaks.size(), i, false, 0, 0});
      pos += patch.bytes.size();
      line += patch.breaks.size();
    }
    cursor = patch.to;
  }
  addBase(cursor, BaseSize(), patches.size());
}

// The lines the edit touches become a patch of their own, together with any patch they reach
// into and a small one right beside them; the base is not touched.
void TextStore::OverlayApply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed) {
  if (patches_.empty()) {
    segments_.clear();
    BuildSegments(segments_, patches_);
    if (segments_.empty()) return BaseApply(pos, removeLength, inserted, removed);
  }
  const Pos from = pos, to = pos + removeLength;
  const std::size_t firstLine = LineOf(from), lastLine = LineOf(to);
  std::size_t k0 = SegmentOfLine(firstLine), k1 = SegmentOfLine(lastLine);
  Pos textFrom = LineStart(firstLine);
  Pos textTo = lastLine + 1 < LineCount() ? LineStart(lastLine + 1) : Size();
  if (segments_[k0].base && textFrom == segments_[k0].pos && k0 > 0 && !segments_[k0 - 1].base &&
      segments_[k0 - 1].size <= PatchJoinMax)
    --k0;
  if (segments_[k1].base && textTo == segments_[k1].pos + segments_[k1].size && k1 + 1 < segments_.size() &&
      !segments_[k1 + 1].base && segments_[k1 + 1].size <= PatchJoinMax)
    ++k1;
  const Segment& s0 = segments_[k0];
  const Segment& s1 = segments_[k1];
  if (!s0.base) textFrom = s0.pos;
  if (!s1.base) textTo = s1.pos + s1.size;
  // The patches taken in: [first, last), the empty ones between included.
  const std::size_t first = s0.patch;
  const std::size_t last = s1.base ? s1.patch : s1.patch + 1;
  if (textTo - textFrom - removeLength + inserted.size() > PatchBig) {
    Flatten();
    return BaseApply(pos, removeLength, inserted, removed);
  }

  Patch patch;
  patch.from = s0.base ? s0.baseFrom + (textFrom - s0.pos) : patches_[first].from;
  patch.to = s1.base ? s1.baseFrom + (textTo - s1.pos) : patches_[last - 1].to;
  patch.bytes.reserve(textTo - textFrom - removeLength + inserted.size());
  patch.bytes.append(Mid(textFrom, from - textFrom));
  patch.bytes.append(inserted);
  patch.bytes.append(Mid(to, textTo - to));
  ForEachLf(patch.bytes, [&](std::size_t after) { patch.breaks.push_back(after); });
  std::string removedBytes = removed ? Mid(from, removeLength) : std::string();
  const bool keep = !(patch.bytes.empty() && patch.from == patch.to);
  std::vector<Patch> patches;
  patches.reserve(patches_.size() - (last - first) + 1);
  std::vector<Segment> segments;
  segments.reserve(2 * (patches_.size() - (last - first) + 1) + 1);

  bool hadLongest = lastLine - firstLine > LongestLookMax;
  for (std::size_t i = firstLine; !longestStale_ && !hadLongest && i <= lastLine; ++i)
    hadLongest = LengthOf(i) == longest_;

  // Nothing fails from here on.
  for (std::size_t i = 0; i < first; ++i) patches.push_back(std::move(patches_[i]));
  if (keep) patches.push_back(std::move(patch));
  for (std::size_t i = last; i < patches_.size(); ++i) patches.push_back(std::move(patches_[i]));
  patches_ = std::move(patches);
  BuildSegments(segments, patches_);
  segments_ = std::move(segments);
  overlaySize_ = segments_.empty() ? 0 : segments_.back().pos + segments_.back().size;
  overlayLines_ = 1 + (segments_.empty() ? 0 : segments_.back().line + segments_.back().breaks);
  if (removed) *removed = std::move(removedBytes);
  // An empty text, or one whose patches came to nothing, is the base's alone.
  if (segments_.empty() && !patches_.empty()) Flatten();

  if (longestStale_) return;
  std::size_t breaks = 0;
  ForEachLf(inserted, [&](std::size_t) { ++breaks; });
  std::size_t longest = 0;
  for (std::size_t i = firstLine; i <= firstLine + breaks; ++i) longest = std::max(longest, LengthOf(i));
  if (longest >= longest_)
    longest_ = longest;
  else if (hadLongest)
    longestStale_ = true;
}

// From the last patch to the first, so that each one's base positions still hold when it is
// applied and the gap sweeps the text once.
void TextStore::Flatten() {
  if (patches_.empty()) return;
  const std::size_t longest = longest_;
  const bool stale = longestStale_;
  try {
    while (!patches_.empty()) {
      const Patch& patch = patches_.back();
      BaseApply(patch.from, patch.to - patch.from, patch.bytes, nullptr);
      patches_.pop_back();
    }
  } catch (...) {
    BuildSegments(segments_, patches_);  // fewer than before: fits in what it holds
    longest_ = longest;
    longestStale_ = stale;
    throw;
  }
  segments_.clear();
  longest_ = longest;
  longestStale_ = stale;
}

// Everything that can fail to allocate comes before the first change, so a failed edit leaves
// the store as it was.
void TextStore::BaseApply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed) {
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
  while (lineGapEnd_ + gone < lines_.size() && BaseSize() - lines_[lineGapEnd_ + gone] <= removeEnd) ++gone;
  bool hadLongest = false;
  for (std::size_t i = line; !longestStale_ && !hadLongest && i <= line + gone; ++i)
    hadLongest = BaseLengthOf(i) == longest_;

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
  for (std::size_t i = line; i <= line + breaks; ++i) longest = std::max(longest, BaseLengthOf(i));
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
  const std::size_t size = BaseSize();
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
  grown.reserve(BaseSize() + gap);
  AppendBytes(grown, 0, gapStart_);
  grown.append(gap, '\0');
  AppendBytes(grown, gapEnd_, End() - gapEnd_);
  Assign(buffer_, std::move(grown));
  Assign(extension_, {});
  gapEnd_ = gapStart_ + gap;
}

void TextStore::MoveLineGap(Pos pos) {
  const std::size_t size = BaseSize();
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
  const std::size_t gap = count + LineGapExtra(BaseLineCount() + count);
  Starts grown;
  grown.reserve(BaseLineCount() + gap);
  grown.assign(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lineGapStart_));
  grown.resize(lineGapStart_ + gap);
  grown.insert(grown.end(), lines_.begin() + static_cast<std::ptrdiff_t>(lineGapEnd_), lines_.end());
  lines_ = std::move(grown);
  lineGapEnd_ = lineGapStart_ + gap;
}

}  // namespace zeilomat
