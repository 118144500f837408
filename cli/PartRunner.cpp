// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "cli/PartRunner.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "engine/Cp1252.h"
#include "engine/Locale.h"
#include "engine/Parallel.h"
#include "engine/SortOrder.h"
#include "engine/TextFormat.h"
#include "engine/Utf8Chars.h"

namespace zeilomat::cli {

namespace {

// Outputs smaller than this are gathered into one piece, so that a filter that keeps little does
// not write in crumbs.
constexpr std::size_t SmallPieceBytes = std::size_t{32} << 10;
// A worker's stack: the engine's calls need little of it.
constexpr std::size_t WorkerStackBytes = std::size_t{2} << 20;
// The writer wakes for this much output of the slot it writes, or for the slot's end.
constexpr std::size_t WakeBytes = std::size_t{256} << 10;

// A UTF-8 line whose first MaxLineLength characters take more than this (thousands of combining
// marks on a letter) ends here, whether it comes from a file or a pipe.
constexpr std::size_t MaxUtf8LineBytes = (std::size_t{1} << 18) - 1;

// The line cut to MaxUtf8LineBytes, not inside a character's bytes.
std::string_view CapUtf8Line(std::string_view line) {
  if (line.size() <= MaxUtf8LineBytes) return line;
  std::size_t n = MaxUtf8LineBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80; ++back) --n;
  return line.substr(0, n);
}

// How much of the start of a line (no break in it, more may follow) the line model can need:
// MaxLineLength bytes of code page text, MaxLineLength characters of UTF-8 and one more, since
// where a character ends is known only by what follows it.
std::size_t KeptOfLine(std::string_view head, bool clusters) {
  if (head.size() <= MaxLineLength) return head.size();
  if (!clusters) return MaxLineLength;
  return FirstChars(CapUtf8Line(head), MaxLineLength + 1).size();
}

// SplitLines for a text in `encoding`, with the same cap on long UTF-8 lines as the sources keep.
std::vector<std::string_view> SplitLinesIn(std::string_view text, TextEncoding encoding) {
  if (encoding != TextEncoding::Utf8) return SplitLines(text);
  std::vector<std::string_view> lines = SplitLines(text, encoding);
  for (std::string_view& line : lines)
    if (line.size() > MaxUtf8LineBytes) line = FirstChars(CapUtf8Line(line), MaxLineLength);
  return lines;
}

// The first CR, LF or NUL at or after `from`, or the end of bytes. Searched a window at a time, so
// that a text without breaks costs no scan to its end per part.
std::size_t FindStop(std::string_view bytes, std::size_t from) {
  constexpr std::size_t Window = std::size_t{64} << 10;
  const char* const base = bytes.data();
  while (from < bytes.size()) {
    std::size_t n = std::min(Window, bytes.size() - from);
    for (const char c : {'\n', '\r', '\0'}) {
      if (const void* hit = std::memchr(base + from, c, n))
        n = static_cast<std::size_t>(static_cast<const char*>(hit) - (base + from));
    }
    if (n < std::min(Window, bytes.size() - from)) return from + n;
    from += n;
  }
  return bytes.size();
}

// Just past the break that begins at `at` (a CR or an LF): a CR LF stays whole.
std::size_t AfterBreak(std::string_view bytes, std::size_t at) {
  return bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? at + 2 : at + 1;
}

// Just past the first line break that begins at or after `from`, or the end of bytes.
std::size_t CutAfterBreak(std::string_view bytes, std::size_t from) {
  const std::size_t at = FindStop(bytes, from);
  if (at >= bytes.size()) return bytes.size();
  // A NUL ends the text anyway: cutting behind it keeps the parts whole.
  return bytes[at] == '\0' ? at + 1 : AfterBreak(bytes, at);
}

// Just past the last break that is complete in data[0, size), or 0; data[0, from) is known to hold
// none. A CR at the very end is not complete while more may come: an LF may follow it.
std::size_t LastCompleteBreak(const char* data, std::size_t size, std::size_t from = 0) {
  std::size_t i = size;
  while (i > from) {
    --i;
    if (data[i] == '\n') return i + 1;
    if (data[i] == '\r' && i + 1 < size) return i + 1;
  }
  return 0;
}

// The number of lines the reading rule makes of bytes that hold no NUL: one per break (CR LF, a
// lone CR, a lone LF) and one for a last line without a break.
std::size_t CountLines(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n == 0) return 0;
  // Every CR is a break, and every LF that does not close a CR LF.
  std::size_t cr = 0, lf = 0, pairs = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cr += p[i] == '\r';
    lf += p[i] == '\n';
  }
  for (std::size_t i = 1; i < n; ++i) pairs += (p[i] == '\n') & (p[i - 1] == '\r');
  const bool open = p[n - 1] != '\r' && p[n - 1] != '\n';
  return cr + lf - pairs + (open ? 1 : 0);
}

// A bound of the output one line of `length` bytes gives, CR LF included.
struct LineBound {
  std::size_t factor = 1;
  std::size_t extra = 2;
  std::size_t operator()(std::size_t length) const { return length * factor + extra; }
};

LineBound BoundFor(std::int32_t kind, const OperationParams& params) {
  LineBound bound;
  switch (static_cast<OperationKind>(kind)) {
    case OperationKind::InsertAtStart:
    case OperationKind::InsertAtEnd:
    case OperationKind::InsertBeforeChar:
    case OperationKind::InsertAfterChar:
      bound.extra += params.Text1.size();
      break;
    case OperationKind::ReplaceOncePerLine:
      bound.extra += params.Text2.size();
      break;
    case OperationKind::ReplaceAll:
      // Matches do not overlap and are as long as Text1 (folding keeps the length).
      if (!params.Text1.empty())
        bound.factor = std::max<std::size_t>(1, (params.Text2.size() + params.Text1.size() - 1) / params.Text1.size());
      break;
    case OperationKind::NumberLines:
      bound.extra += params.Text1.size() + 20;
      break;
    default:
      break;
  }
  return bound;
}

// Thrown through a part's work when the run stops before the part is done.
struct RunStopped {};

// Where the work on a range of a part's bytes has got to: the next line begins at byte `at` and
// has number `line`. Work cut short (by memory, or by enough output) goes on from here.
struct PartProgress {
  std::size_t at = 0;
  std::int64_t line = 1;
  bool ended = false;  // a NUL ended the text
};

// Just past the first `count` lines of bytes that hold no NUL, by the reading rule.
std::size_t AfterLines(std::string_view bytes, std::size_t count) {
  std::size_t at = 0;
  for (; count > 0 && at < bytes.size(); --count) {
    const std::size_t stop = FindStop(bytes, at);
    at = stop < bytes.size() ? AfterBreak(bytes, stop) : stop;
  }
  return at;
}

// Gathers small outputs into pieces of a useful size before they are handed on.
class PieceSink {
 public:
  explicit PieceSink(std::function<void(std::string&&)> put) : put_(std::move(put)) {}

  void Add(std::string&& output) {
    added_ += output.size();
    if (output.empty()) return;
    if (output.size() >= SmallPieceBytes) {
      Flush();
      return put_(std::move(output));
    }
    small_.append(output);
    if (small_.size() >= SmallPieceBytes) Flush();
  }

  // Kept when put throws: the lines are done, their output must not be lost.
  void Flush() {
    if (small_.empty()) return;
    put_(std::move(small_));
    small_.clear();
  }

  // Every byte of output added so far, handed on or not.
  std::size_t Added() const { return added_; }

 private:
  std::function<void(std::string&&)> put_;
  std::string small_;
  std::size_t added_ = 0;
};

// Runs kind over bytes[progress.at, end) (end just past a break, or the end of the input), a chunk
// at a time, and hands the output to sink in order, until the range is done or `enough` says so
// after a call. Throws what the engine, the sink or enough throw, with progress kept.
void RunPart(std::int32_t kind, const OperationParams& params, const LineBound& bound, const RunSizes& sizes,
             std::string_view bytes, std::size_t end, PartProgress& progress, PieceSink& sink,
             const std::function<bool()>& enough = {}) {
  const std::string_view range = bytes.substr(0, end);
  std::string converted;
  while (progress.at < end && !progress.ended) {
    const std::size_t chunkEnd =
        end - progress.at > sizes.chunkBytes ? CutAfterBreak(range, progress.at + sizes.chunkBytes) : end;
    std::string_view chunk = range.substr(progress.at, chunkEnd - progress.at);
    bool ended = false;
    std::string_view text;
    if (const auto asIs = FileBytesAsText(chunk)) {
      // The text before a NUL, which ends it.
      text = *asIs;
      if (text.size() < chunk.size()) {
        chunk = chunk.substr(0, text.size());
        ended = true;
      }
    } else {
      if (const void* nul = std::memchr(chunk.data(), '\0', chunk.size())) {
        chunk = chunk.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.data()));
        ended = true;
      }
      converted = TextFromFileBytes(chunk);
      text = converted;
    }
    const std::vector<std::string_view> lines = SplitLinesIn(text, params.Encoding);
    const std::span<const std::string_view> all(lines);
    // Mostly one call per chunk; only much output per line (a long insert) makes more.
    const bool oneCall = chunk.size() * bound.factor + lines.size() * bound.extra <= sizes.pieceBytes;
    for (std::size_t from = 0; from < lines.size();) {
      std::size_t to = lines.size();
      if (!oneCall) {
        to = from + 1;
        std::size_t sum = bound(lines[from].size());
        while (to < lines.size() && sum + bound(lines[to].size()) <= sizes.pieceBytes) sum += bound(lines[to++].size());
      }
      const std::size_t count = to - from;
      sink.Add(TransformLines(kind, all.subspan(from, count), params, progress.line).OutputLines.TakeText());
      progress.line += static_cast<std::int64_t>(count);
      from = to;
      if (from < lines.size() && enough && enough()) {
        progress.at += AfterLines(chunk, from);
        return;
      }
    }
    progress.at = chunkEnd;
    progress.ended = ended;
    if (enough && enough()) return;
  }
}

// ---- The sort ------------------------------------------------------------------------------------
//
// Sorting needs every line at once: the parts are all read and kept, each line as 8 bytes that say
// where it lies. A long list is cut into runs that are sorted apart (SortOrder on each, a few at a
// time so that their keys fit the memory the run may use), and the runs are merged by key ranges
// on several threads, each range's output written in order as it is done.

// Where a line lies: the stored text, the byte in it, the length (at most MaxLineLength bytes, or
// MaxUtf8LineBytes of UTF-8).
using LineRef = std::uint64_t;
constexpr int LengthBits = 18;
constexpr int OffsetBits = 25;
constexpr std::size_t TextOffsetLimit = std::size_t{1} << OffsetBits;
constexpr std::size_t TextLimit = std::size_t{1} << (64 - OffsetBits - LengthBits);
static_assert(MaxLineLength < (std::size_t{1} << LengthBits) && MaxUtf8LineBytes < (std::size_t{1} << LengthBits));

// A list of line references in blocks, so that growing it never copies what it holds.
class LineTable {
 public:
  void Add(LineRef ref) {
    if ((size_ & BlockMask) == 0) blocks_.push_back(std::make_unique_for_overwrite<LineRef[]>(BlockSize));
    blocks_.back()[size_ & BlockMask] = ref;
    ++size_;
  }
  LineRef& operator[](std::size_t i) { return blocks_[i >> BlockBits][i & BlockMask]; }
  LineRef operator[](std::size_t i) const { return blocks_[i >> BlockBits][i & BlockMask]; }
  std::size_t size() const { return size_; }

 private:
  static constexpr int BlockBits = 16;
  static constexpr std::size_t BlockSize = std::size_t{1} << BlockBits;
  static constexpr std::size_t BlockMask = BlockSize - 1;
  std::vector<std::unique_ptr<LineRef[]>> blocks_;
  std::size_t size_ = 0;
};

// The sort's input: the texts of the parts (as read, or converted by the reading rule) and every
// line's reference into them.
class SortInput {
 public:
  explicit SortInput(TextEncoding encoding) : encoding_(encoding) {}

  // False once the text has ended (the input did, or a NUL in this part).
  bool Add(InputPart&& part) {
    std::string_view bytes = part.bytes;
    bool ended = part.last;
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
      bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
      ended = true;
    }
    if (encoding_ == TextEncoding::Utf8) {
      // Split once the whole text is known to fit the code page, or not.
      Pending& pending = pending_.emplace_back();
      if (const auto asIs = FileBytesAsText(bytes)) {
        pending.text = *asIs;
        pending.part = std::move(part);
      } else {
        pending.owned = TextFromFileBytes(bytes);
        pending.text = pending.owned;
      }
      pending.original = pending.text;
      return !ended;
    }
    std::string_view text;
    if (const auto asIs = FileBytesAsText(bytes)) {
      text = *asIs;
      parts_.push_back(std::move(part));
    } else {
      // The converted text replaces the bytes it was made from.
      converted_.push_back(TextFromFileBytes(bytes));
      text = converted_.back();
    }
    Split(text, encoding_);
    return !ended;
  }

  // Once every part is in. A UTF-8 text all of whose characters the code page has is held as code
  // page text, which sorts in the same order on every thread (SortComparison) and is written back
  // as UTF-8: true then. Each part is converted on its own, the UTF-8 let go at once, and put back
  // should one part not fit.
  bool Finish(std::size_t threads) {
    if (encoding_ != TextEncoding::Utf8) return false;
    std::atomic<bool> fits = true;
    std::vector<char> converted(pending_.size(), 0);
    // A few threads: each holds a part's conversion, which counts in the sort's memory.
    const std::size_t slices = std::clamp<std::size_t>(pending_.size(), 1, std::min<std::size_t>(threads, 4));
    RunSlices(slices, [&](std::size_t t) {
      for (std::size_t i = t; i < pending_.size() && fits.load(std::memory_order_relaxed); i += slices) {
        Pending& pending = pending_[i];
        std::string cp;
        cp.reserve(pending.text.size());
        if (!AppendAsCp1252(pending.text, cp)) {
          fits = false;
          return;
        }
        // Never longer than the UTF-8 it was made from, so it takes that one's room where it has
        // some of its own: the UTF-8 and the code page text are not held side by side.
        if (char* room = Room(pending)) {
          std::memcpy(room, cp.data(), cp.size());
          pending.text = std::string_view(room, cp.size());
        } else {
          pending.owned = std::move(cp);
          pending.text = pending.owned;
        }
        converted[i] = 1;
      }
    });
    if (!fits) {
      RunSlices(slices, [&](std::size_t t) {
        for (std::size_t i = t; i < pending_.size(); i += slices) {
          if (!converted[i]) continue;
          Pending& pending = pending_[i];
          const std::string utf8 = Cp1252ToUtf8(pending.text);
          if (char* room = Room(pending)) {
            std::memcpy(room, utf8.data(), utf8.size());
            pending.text = std::string_view(room, utf8.size());
          } else {
            // Mapped: the bytes are there still.
            pending.owned.clear();
            pending.owned.shrink_to_fit();
            pending.text = pending.original;
          }
        }
      });
    }
    for (const Pending& pending : pending_) Split(pending.text, fits ? TextEncoding::Cp1252 : TextEncoding::Utf8);
    return fits;
  }

  std::string_view Line(LineRef ref) const {
    return {texts_[ref >> (OffsetBits + LengthBits)] + ((ref >> LengthBits) & (TextOffsetLimit - 1)),
            static_cast<std::size_t>(ref & ((LineRef{1} << LengthBits) - 1))};
  }

  LineTable& Lines() { return lines_; }
  std::size_t OutputBytes() const { return outputBytes_; }

 private:
  struct Pending {
    InputPart part;
    std::string owned;
    std::string_view original;  // the UTF-8 text
    std::string_view text;
  };

  // Where the part's own bytes can be written over, or nothing for a mapped part.
  static char* Room(Pending& pending) {
    if (pending.part.storage)
      return pending.part.storage.get() + (pending.original.data() - pending.part.storage.get());
    if (!pending.owned.empty() && pending.owned.data() == pending.original.data()) return pending.owned.data();
    return nullptr;
  }

  void Split(std::string_view text, TextEncoding encoding) {
    const char* base = nullptr;
    for (const std::string_view line : SplitLinesIn(text, encoding)) {
      // A text longer than a reference reaches is kept as several, each beginning at a line.
      if (!base || static_cast<std::size_t>(line.data() - base) >= TextOffsetLimit) {
        // A reference names at most this many texts (a part each, or 32 MiB of one): past that
        // the sort cannot hold the input, which is said, never sorted wrongly.
        if (texts_.size() == TextLimit) throw std::bad_alloc();
        base = line.data();
        texts_.push_back(base);
      }
      lines_.Add(static_cast<LineRef>(texts_.size() - 1) << (OffsetBits + LengthBits) |
                 static_cast<LineRef>(line.data() - base) << LengthBits | line.size());
      outputBytes_ += line.size() + 2;
    }
  }

  const TextEncoding encoding_;
  std::deque<Pending> pending_;  // UTF-8 parts until Finish
  std::vector<InputPart> parts_;
  std::deque<std::string> converted_;  // stays where it is as it grows: the texts point into it
  std::vector<const char*> texts_;
  LineTable lines_;
  std::size_t outputBytes_ = 0;
};

// Starts `count` workers with small stacks; their number once started (fewer when the system
// gives fewer, none too).
class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { Join(); }

  std::size_t Start(std::size_t count, std::function<void()> work) {
    work_ = std::move(work);
    try {
      threads_.reserve(count);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    pthread_attr_t attributes;
    const bool sized = ::pthread_attr_init(&attributes) == 0;
    if (sized) (void)::pthread_attr_setstacksize(&attributes, WorkerStackBytes);
    const auto run = [](void* self) -> void* {
      static_cast<Workers*>(self)->work_();
      return nullptr;
    };
    for (std::size_t t = 0; t < count; ++t) {
      pthread_t thread;
      if (::pthread_create(&thread, sized ? &attributes : nullptr, run, this) != 0) break;
      threads_.push_back(thread);
    }
    if (sized) ::pthread_attr_destroy(&attributes);
    return threads_.size();
  }

  void Join() {
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
    threads_.clear();
  }

 private:
  std::function<void()> work_;
  std::vector<pthread_t> threads_;
};

// Makes pieces 0 to count - 1 with make, on workers, and hands them to emit in order on the calling
// thread, no more than `window` ahead of the last one handed on. An exception from make or emit
// ends it and is rethrown once every worker has stopped.
void MakeInOrder(std::size_t count, std::size_t workers, std::size_t window,
                 const std::function<std::string(std::size_t)>& make, const EmitFunction& emit) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<std::string>> ready(window);
  std::vector<std::exception_ptr> failed(window);
  std::size_t next = 0, handed = 0;
  bool stop = false;
  Workers pool;
  const std::size_t started = workers == 0 ? 0 : pool.Start(workers, [&] {
    for (;;) {
      std::size_t j = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < handed + window; });
        if (stop || next >= count) return;
        j = next++;
      }
      std::optional<std::string> piece;
      std::exception_ptr error;
      try {
        piece = make(j);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      ready[j % window] = std::move(piece);
      failed[j % window] = error;
      changed.notify_all();
    }
  });
  const auto halt = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    pool.Join();
  };
  try {
    for (std::size_t j = 0; j < count; ++j) {
      std::string piece;
      if (started == 0) {
        piece = make(j);
      } else {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready[j % window].has_value() || failed[j % window]; });
        if (failed[j % window]) std::rethrow_exception(failed[j % window]);
        piece = std::move(*ready[j % window]);
        ready[j % window].reset();
        ++handed;
        changed.notify_all();
      }
      if (!piece.empty()) emit(std::span<const std::string>(&piece, 1));
    }
  } catch (...) {
    halt();
    throw;
  }
  halt();
}

// Merges the sorted runs of `lines` into output by key ranges. A run is [bounds[r], bounds[r + 1]).
class RunMerge {
 public:
  // toUtf8: the lines are code page text standing in for UTF-8, which is what is written.
  RunMerge(const SortInput& input, const LineTable& lines, std::vector<std::size_t> bounds, bool toUtf8)
      : input_(input), lines_(lines), bounds_(std::move(bounds)), runs_(bounds_.size() - 1), toUtf8_(toUtf8) {}

  void Write(std::size_t outputBytes, std::size_t workers, const EmitFunction& emit) {
    // Ranges of about a part's output each, and several per worker for an even load.
    const std::size_t ranges = std::clamp<std::size_t>(outputBytes / DefaultPartBytes, 4 * workers + 1, 1 << 16);
    const std::vector<Key> splitters = Splitters(ranges);
    // cuts[j][r]: where range j begins in run r.
    std::vector<std::vector<std::size_t>> cuts(splitters.size() + 2, std::vector<std::size_t>(runs_));
    for (std::size_t r = 0; r < runs_; ++r) {
      cuts.front()[r] = bounds_[r];
      cuts.back()[r] = bounds_[r + 1];
    }
    RunSlices(std::min(std::max<std::size_t>(workers, 1), splitters.size() + 1), [&](std::size_t t) {
      const std::size_t slices = std::min(std::max<std::size_t>(workers, 1), splitters.size() + 1);
      for (std::size_t j = t; j < splitters.size(); j += slices)
        for (std::size_t r = 0; r < runs_; ++r) cuts[j + 1][r] = Before(r, splitters[j]);
    });
    MakeInOrder(
        cuts.size() - 1, workers, workers + 2,
        [&](std::size_t j) {
          std::string out = Merge(cuts[j], cuts[j + 1]);
          return toUtf8_ ? Cp1252ToUtf8(out) : out;
        },
        emit);
  }

 private:
  // A line of a run, and its place in the sort's total order: equal lines by input order, which is
  // the order of the runs and of the places in them.
  struct Key {
    std::size_t run;
    std::size_t at;
  };

  std::string_view Line(std::size_t at) const { return input_.Line(lines_[at]); }

  bool Less(const Key& a, const Key& b) const {
    if (const int c = compare_(Line(a.at), Line(b.at))) return c < 0;
    return a.at < b.at;
  }

  // The same with the splitter's key worked out beforehand.
  bool Less(const Key& a, const Key& b, const SortComparison::Key& bKey) const {
    if (const int c = compare_(compare_.KeyOf(Line(a.at)), bKey)) return c < 0;
    return a.at < b.at;
  }

  std::vector<Key> Splitters(std::size_t ranges) const {
    std::vector<Key> samples;
    for (std::size_t r = 0; r < runs_; ++r) {
      const std::size_t size = bounds_[r + 1] - bounds_[r];
      for (std::size_t k = 1; k < ranges; ++k) samples.push_back({r, bounds_[r] + size * k / ranges});
    }
    std::sort(samples.begin(), samples.end(), [&](const Key& a, const Key& b) { return Less(a, b); });
    std::vector<Key> splitters;
    for (std::size_t k = 1; k < ranges; ++k) splitters.push_back(samples[samples.size() * k / ranges]);
    return splitters;
  }

  // The first place in run r whose line comes after the splitter.
  std::size_t Before(std::size_t r, const Key& splitter) const {
    if (r == splitter.run) return splitter.at;
    const SortComparison::Key key = compare_.KeyOf(Line(splitter.at));
    std::size_t low = bounds_[r], high = bounds_[r + 1];
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (Less({r, middle}, splitter, key))
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }

  // The lines of [from[r], to[r]) of every run r, merged, each followed by CR LF. A tree of losers
  // over the runs: each line costs a comparison per level.
  std::string Merge(const std::vector<std::size_t>& from, const std::vector<std::size_t>& to) const {
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < runs_; ++r)
      for (std::size_t i = from[r]; i < to[r]; ++i) bytes += (lines_[i] & ((LineRef{1} << LengthBits) - 1)) + 2;
    std::string out;
    out.reserve(bytes);
    std::vector<std::size_t> at(from);
    const std::size_t k = runs_;
    // Each run's first line not yet written, with its key.
    std::vector<SortComparison::Key> heads(k);
    for (std::size_t r = 0; r < k; ++r)
      if (at[r] < to[r]) heads[r] = compare_.KeyOf(Line(at[r]));
    const auto less = [&](std::size_t a, std::size_t b) {
      if (at[a] == to[a]) return false;
      if (at[b] == to[b]) return true;
      if (const int c = compare_(heads[a], heads[b])) return c < 0;
      return a < b;
    };
    std::vector<std::size_t> tree(k);  // tree[0]: the winner; tree[n]: the loser at node n
    {
      std::vector<std::size_t> winner(2 * k);
      for (std::size_t i = 0; i < k; ++i) winner[k + i] = i;
      for (std::size_t n = k - 1; n >= 1; --n) {
        const std::size_t a = winner[2 * n], b = winner[2 * n + 1];
        const bool first = less(a, b);
        winner[n] = first ? a : b;
        tree[n] = first ? b : a;
      }
      tree[0] = k == 1 ? 0 : winner[1];
    }
    for (;;) {
      const std::size_t w = tree[0];
      if (at[w] == to[w]) break;
      out.append(heads[w].line);
      out.append("\r\n", 2);
      if (++at[w] < to[w]) heads[w] = compare_.KeyOf(Line(at[w]));
      std::size_t winner = w;
      for (std::size_t n = (w + k) / 2; n >= 1; n /= 2)
        if (less(tree[n], winner)) std::swap(tree[n], winner);
      tree[0] = winner;
    }
    return out;
  }

  const SortInput& input_;
  const LineTable& lines_;
  const std::vector<std::size_t> bounds_;
  const std::size_t runs_;
  const bool toUtf8_;
  const SortComparison compare_;
};

void SortParts(const OperationParams& params, PartSource& source, const EmitFunction& emit, std::size_t workers) {
  SortInput input(params.Encoding);
  while (auto part = source.Next())
    if (!input.Add(std::move(*part))) break;
  const std::size_t threads = workers == 0 ? 1 : std::max(workers, HardwareThreads());
  const bool toUtf8 = input.Finish(threads);
  const TextEncoding order = toUtf8 ? TextEncoding::Cp1252 : params.Encoding;
  LineTable& lines = input.Lines();
  const std::size_t count = lines.size();
  if (count == 0) return;
  const auto Emit = [&](const std::string& piece) {
    if (!toUtf8) return emit(std::span<const std::string>(&piece, 1));
    const std::string utf8 = Cp1252ToUtf8(piece);
    emit(std::span<const std::string>(&utf8, 1));
  };
  const auto emitInPieces = [&](const std::vector<std::uint32_t>& sorted, std::size_t base) {
    std::string piece;
    piece.reserve(DefaultPartBytes + MaxLineLength + 2);
    for (const std::uint32_t i : sorted) {
      piece.append(input.Line(lines[base + i]));
      piece.append("\r\n", 2);
      if (piece.size() >= DefaultPartBytes) {
        Emit(piece);
        piece.clear();
      }
    }
    if (!piece.empty()) Emit(piece);
  };
  const auto views = [&](std::size_t from, std::size_t to) {
    std::vector<std::string_view> v(to - from);
    for (std::size_t i = from; i < to; ++i) v[i - from] = input.Line(lines[i]);
    return v;
  };
  // While a run is sorted its lines take about 64 bytes each (views, keys, order); the runs sorted
  // at a time may take half of what the list may beyond its references (24 bytes a line in all).
  constexpr std::size_t SortingBytesPerLine = 64;
  const std::size_t budget = std::max<std::size_t>(count * 12, std::size_t{32} << 20);
  // Four runs for every thread, so that several fit the budget at a time and the sort of each ends
  // soon (the last steps of a sort use few threads); and enough of them that one alone fits it.
  constexpr std::size_t MinRunLines = 1 << 14;
  const std::size_t runs =
      std::max(std::min(4 * threads, count / MinRunLines), (count * SortingBytesPerLine + budget - 1) / budget);
  // A short list, or one the code page's order does not describe, is sorted at once.
  if (runs < 2 || order != TextEncoding::Cp1252) {
    emitInPieces(SortOrder(views(0, count), order), 0);
    return;
  }
  std::vector<std::size_t> bounds(runs + 1);
  for (std::size_t r = 0; r <= runs; ++r) bounds[r] = count * r / runs;
  const std::size_t runLines = (count + runs - 1) / runs;
  const std::size_t together = std::clamp<std::size_t>(budget / (runLines * SortingBytesPerLine), 1, runs);
  RunSlices(together, [&](std::size_t t) {
    for (std::size_t r = t; r < runs; r += together) {
      const std::vector<std::uint32_t> order = SortOrder(views(bounds[r], bounds[r + 1]));
      std::vector<LineRef> sorted(order.size());
      for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = lines[bounds[r] + order[k]];
      for (std::size_t k = 0; k < order.size(); ++k) lines[bounds[r] + k] = sorted[k];
    }
  });
  RunMerge(input, lines, std::move(bounds), toUtf8).Write(input.OutputBytes(), threads, emit);
}

void RunOnCallingThread(std::int32_t kind, const OperationParams& params, PartSource& source, const EmitFunction& emit,
                        const RunSizes& sizes) {
  const LineBound bound = BoundFor(kind, params);
  PieceSink sink([&](std::string&& piece) { emit(std::span<const std::string>(&piece, 1)); });
  std::int64_t line = 1;
  while (auto part = source.Next()) {
    PartProgress progress;
    progress.line = line;
    RunPart(kind, params, bound, sizes, part->bytes, part->bytes.size(), progress, sink);
    // Each part's output goes out before the next is read: a slow writer sees its lines at once.
    sink.Flush();
    line = progress.line;
    if (part->last || progress.ended) break;
  }
}

// Parts are taken from the source one worker at a time, in order, each into a slot of its own; the
// slots' output goes to the calling thread in pieces as it is made, and is written in input order.
// A part whose output grows past RunSizes::slotBytes ends its slot there, and the rest of it becomes a slot
// of its own right behind, which any worker takes: every slot holds a bounded output, and a part
// that makes much output still runs on every worker.
class ThreadedRun {
 public:
  ThreadedRun(std::int32_t kind, const OperationParams& params, PartSource& source, const RunSizes& sizes)
      : kind_(kind),
        sizes_(sizes),
        params_(params),
        source_(source),
        bound_(BoundFor(kind, params)),
        numbered_(kind == static_cast<std::int32_t>(OperationKind::NumberLines)) {}

  // False when not one worker could be started.
  bool Start(std::size_t workers) {
    try {
      threads_.reserve(workers);  // so that a thread once running is always joined
    } catch (const std::bad_alloc&) {
      return false;
    }
    {
      std::lock_guard lock(mutex_);
      active_ = workers;
    }
    // Stacks of their own size: the default (the stack limit, often 8 MiB) reserves more address
    // space per worker than it uses, which a small address-space limit then lacks for the heap.
    pthread_attr_t attributes;
    const bool sized = ::pthread_attr_init(&attributes) == 0;
    if (sized) (void)::pthread_attr_setstacksize(&attributes, WorkerStackBytes);
    const auto run = [](void* self) -> void* {
      static_cast<ThreadedRun*>(self)->Work();
      return nullptr;
    };
    for (std::size_t t = 0; t < workers; ++t) {
      // Counted before it runs: a worker that retires at once must find itself in the count.
      {
        std::lock_guard lock(mutex_);
        ++running_;
      }
      pthread_t thread;
      if (::pthread_create(&thread, sized ? &attributes : nullptr, run, this) != 0) {
        std::lock_guard lock(mutex_);
        --running_;
        break;  // fewer workers, as many as the system gives
      }
      threads_.push_back(thread);
    }
    if (sized) ::pthread_attr_destroy(&attributes);
    {
      std::lock_guard lock(mutex_);
      active_ = std::min(active_, std::max<std::size_t>(threads_.size(), 1));
    }
    workerWake_.notify_all();
    return !threads_.empty();
  }

  void Write(const EmitFunction& emit) {
    try {
      std::vector<std::string> batch;
      for (bool finished = false; !finished;) {
        batch.clear();
        std::exception_ptr error;
        bool popped = false;
        {
          std::unique_lock lock(mutex_);
          writerWake_.wait(lock, [&] {
            if (fatal_) return true;
            if (slots_.empty()) return sourceDone_ && busy_ == 0;
            return slots_.front().done || !slots_.front().pieces.empty();
          });
          if (fatal_) std::rethrow_exception(fatal_);
          // Every piece that is ready, of the first slot and of the done slots after it.
          while (!slots_.empty()) {
            Slot& front = slots_.front();
            for (std::string& piece : front.pieces) batch.push_back(std::move(piece));
            front.pieces.clear();
            if (!front.done) break;
            error = front.error;
            finished = front.last || error;
            slots_.pop_front();
            popped = true;
            if (finished) break;
          }
          if (slots_.empty() && sourceDone_ && busy_ == 0) finished = true;
        }
        if (popped) workerWake_.notify_all();
        if (!batch.empty()) emit(batch);
        if (error) std::rethrow_exception(error);
      }
    } catch (...) {
      // A worker may be waiting for input that does not come; the failure ends the run now.
      source_.Interrupt();
      Stop();
      throw;
    }
    Stop();
  }

 private:
  struct Slot {
    std::vector<std::string> pieces;  // made and not yet written
    bool done = false;
    bool last = false;  // nothing after this slot is written
    std::exception_ptr error;
    // The work: the part's bytes from where progress stands up to end.
    std::shared_ptr<char[]> storage;
    std::string_view bytes;
    std::size_t end = 0;
    PartProgress progress;
    std::size_t part = 0;  // the input part it belongs to, counted from 0
    bool fresh = true;     // the part's first slot, whose lines are not yet counted
    bool pending = false;  // the rest of a part, waiting for a worker
    bool starved = false;  // memory ran short for it once
  };
  using SlotRef = std::list<Slot>::iterator;

  // A worker's pieces for its slot, handed to the writer a good amount at a time: one lock for
  // several pieces, and the writer woken once for them.
  struct Outbox {
    std::vector<std::string> pieces;
    std::size_t bytes = 0;
  };

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    workerWake_.notify_all();
    writerWake_.notify_one();
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
    threads_.clear();
  }

  // A slot is worked on only with fewer slots that hold output before it than there are workers
  // and two ready to be written; the rest waits where the writer is to reach it first.
  std::size_t Ahead() const { return active_ + 2; }
  bool Retiring() const { return running_ > active_; }

  // The next slot to work on: the rest of a part, or a new part from the source. Nothing when the
  // worker is to end; `retired` is set when it leaves the run's count of workers.
  std::optional<SlotRef> Take(bool& retired) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stop_) return std::nullopt;
      if (Retiring()) {
        --running_;
        retired = true;
        return std::nullopt;
      }
      // The waiting slot nearest to the writer, if it is near enough. One that found no memory
      // is tried again only first in line with every other worker idle: then it has all there is.
      auto chosen = slots_.end();
      std::size_t before = 0;
      auto it = slots_.begin();
      for (; it != slots_.end() && before < Ahead(); ++it) {
        if (it->pending && (!it->starved || (it == slots_.begin() && busy_ == 0))) {
          chosen = it;
          break;
        }
        ++before;
      }
      if (chosen != slots_.end()) {
        chosen->pending = false;
        --pending_;
        ++busy_;
        return chosen;
      }
      const bool mayRead = it == slots_.end() && before < Ahead() && !sourceDone_ && !reading_ &&
                           (!readStarved_ || (slots_.empty() && busy_ == 0));
      if (!mayRead) {
        // Done once nothing is left to read and no worker can leave a rest behind.
        if (sourceDone_ && pending_ == 0 && busy_ == 0) return std::nullopt;
        workerWake_.wait(lock);
        continue;
      }
      // Reading in turn keeps the parts in input order.
      reading_ = true;
      ++busy_;
      const bool lastTry = readStarved_;
      const std::size_t index = parts_;
      lock.unlock();
      std::optional<InputPart> part;
      std::exception_ptr error;
      bool starved = false;
      try {
        part = source_.Next();
      } catch (const std::bad_alloc&) {
        // The source is as it was: read again once the rest is written, by fewer workers.
        starved = !lastTry;
        if (!starved) error = std::current_exception();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      reading_ = false;
      if (starved) {
        readStarved_ = true;
        active_ = std::max<std::size_t>(active_ / 2, 1);
        --busy_;
        workerWake_.notify_all();
        continue;
      }
      readStarved_ = false;
      if (!part && !error) {
        sourceDone_ = true;
        --busy_;
        workerWake_.notify_all();
        writerWake_.notify_one();
        continue;
      }
      ++parts_;
      const SlotRef slot = slots_.emplace(slots_.end());
      slot->part = index;
      if (error || part->last) sourceDone_ = true;
      if (error) {
        slot->error = error;
        slot->done = true;
        failedAt_ = std::min(failedAt_, index);
        --busy_;
        workerWake_.notify_all();
        writerWake_.notify_one();
        return std::nullopt;
      }
      slot->last = part->last;
      slot->bytes = part->bytes;
      slot->end = part->bytes.size();
      slot->storage = std::move(part->storage);
      workerWake_.notify_all();
      return slot;
    }
  }

  void Work() {
    bool retired = false;
    try {
      WorkOnSlots(retired);
    } catch (...) {
      // Only the bookkeeping can get here (memory for a slot): the run fails with it.
      std::lock_guard lock(mutex_);
      if (!fatal_) fatal_ = std::current_exception();
      writerWake_.notify_one();
    }
    // However it ends, the others count one worker less, or the last of them could retire too.
    std::lock_guard lock(mutex_);
    if (!retired) --running_;
    workerWake_.notify_all();
  }

  void WorkOnSlots(bool& retired) {
    while (const auto taken = Take(retired)) {
      Slot& slot = **taken;
      const std::size_t begin = slot.progress.at;
      std::exception_ptr error;
      Outbox outbox;
      PieceSink sink([&](std::string&& piece) { Put(slot, outbox, std::move(piece)); });
      try {
        if (numbered_ && slot.fresh &&
            !Number(slot.part, CountLines(slot.bytes.substr(0, slot.end)), slot.progress.line)) {
          Finish(*taken, outbox, nullptr, begin, 0, true, retired);
          break;
        }
        slot.fresh = false;
        const auto enough = [&] {
          if (stop_.load(std::memory_order_relaxed)) throw RunStopped{};
          return sink.Added() >= sizes_.slotBytes;
        };
        try {
          RunPart(kind_, params_, bound_, sizes_, slot.bytes, slot.end, slot.progress, sink, enough);
          sink.Flush();
        } catch (const std::bad_alloc&) {
          if (Requeue(slot, sink, outbox)) continue;
          throw;
        }
      } catch (const RunStopped&) {
        Finish(*taken, outbox, nullptr, begin, 0, true, retired);
        break;
      } catch (...) {
        error = std::current_exception();
      }
      if (!Finish(*taken, outbox, error, begin, sink.Added(), false, retired)) break;
    }
  }

  // Ends the work on a slot that began at byte `begin` and made `added` bytes: done, or done up to
  // where it made enough, and the rest cut into slots of their own, each sized by the output this
  // one made for its input.
  // False when the worker is to end.
  bool Finish(SlotRef slot, Outbox& outbox, std::exception_ptr error, std::size_t begin, std::size_t added,
              bool stopped, bool& retired) {
    // The rest's ranges and first line numbers, found before the lock is taken.
    struct Range {
      std::size_t from, to;
      std::int64_t line;
    };
    std::vector<Range> rest;
    const std::size_t at = slot->progress.at;
    if (!stopped && !error && at < slot->end && !slot->progress.ended) {
      const std::string_view range = slot->bytes.substr(0, slot->end);
      const std::size_t made = std::max<std::size_t>(added, 1);
      const std::size_t share = std::max<std::size_t>((at - begin) * (sizes_.slotBytes / 4 * 3) / made, 1);
      std::int64_t line = slot->progress.line;
      for (std::size_t from = at; from < slot->end;) {
        const std::size_t to = slot->end - from > share ? CutAfterBreak(range, from + share) : slot->end;
        rest.push_back({from, to, line});
        if (numbered_) line += static_cast<std::int64_t>(CountLines(range.substr(from, to - from)));
        from = to;
      }
    }
    bool retire = false;
    {
      std::lock_guard lock(mutex_);
      --busy_;
      if (!stopped) {
        if (!error) Publish(*slot, outbox);
        SlotRef after = slot;
        for (const Range& r : rest) {
          after = slots_.emplace(std::next(after));
          after->storage = slot->storage;
          after->bytes = slot->bytes;
          after->end = r.to;
          after->progress.at = r.from;
          after->progress.line = r.line;
          after->part = slot->part;
          after->fresh = false;
          after->pending = true;
          ++pending_;
        }
        if (!rest.empty()) {
          after->last = slot->last;
          slot->last = false;
        } else if (slot->progress.ended && !error) {
          // The text ended in this slot: the slots after it are not written, and no more are read.
          slot->last = true;
          sourceDone_ = true;
        }
        slot->error = error;
        slot->done = true;
        // The input stays as long as a slot of it is left.
        slot->storage.reset();
      }
      workerWake_.notify_all();
      writerWake_.notify_one();
      if (!stopped && Retiring()) {
        --running_;
        retired = retire = true;
      }
    }
    return !stopped && !retire;
  }

  // Memory ran short for `slot`: it waits, with what it made and where it got to, until it can be
  // tried again with every other worker idle, and the run goes on with fewer workers. False when
  // it had that try already, or its last output could not be kept.
  bool Requeue(Slot& slot, PieceSink& sink, Outbox& outbox) {
    std::lock_guard lock(mutex_);
    try {
      sink.Flush();
      Publish(slot, outbox);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (slot.starved) return false;
    slot.starved = true;
    slot.pending = true;
    ++pending_;
    --busy_;
    active_ = std::max<std::size_t>(active_ / 2, 1);
    workerWake_.notify_all();
    writerWake_.notify_one();
    return true;
  }

  void Put(Slot& slot, Outbox& outbox, std::string&& piece) {
    const std::size_t size = piece.size();
    outbox.pieces.push_back(std::move(piece));
    outbox.bytes += size;
    if (outbox.bytes >= WakeBytes) {
      std::lock_guard lock(mutex_);
      Publish(slot, outbox);
    }
  }

  // Under the lock. Moves nothing unless it can move everything.
  void Publish(Slot& slot, Outbox& outbox) {
    if (outbox.pieces.empty()) return;
    if (slot.pieces.empty()) {
      slot.pieces.swap(outbox.pieces);
    } else {
      slot.pieces.reserve(slot.pieces.size() + outbox.pieces.size());
      for (std::string& piece : outbox.pieces) slot.pieces.push_back(std::move(piece));
      outbox.pieces.clear();
    }
    outbox.bytes = 0;
    if (&slots_.front() == &slot) writerWake_.notify_one();
  }

  // Line numbers go on from the parts before; each part's count is known soon after it is taken.
  // False when the run stops first, or a part before this one failed.
  bool Number(std::size_t index, std::size_t lineCount, std::int64_t& firstLine) {
    std::unique_lock lock(mutex_);
    workerWake_.wait(lock, [&] { return stop_ || failedAt_ < index || counted_ == index; });
    if (counted_ != index) return false;
    firstLine = linesBefore_ + 1;
    linesBefore_ += static_cast<std::int64_t>(lineCount);
    counted_ = index + 1;
    workerWake_.notify_all();
    return true;
  }

  const std::int32_t kind_;
  const RunSizes sizes_;
  const OperationParams& params_;
  PartSource& source_;
  const LineBound bound_;
  const bool numbered_;
  std::vector<pthread_t> threads_;

  std::mutex mutex_;
  std::condition_variable writerWake_;  // the writer waits for output of the first slot
  std::condition_variable workerWake_;  // workers wait for work, room and line counts
  std::list<Slot> slots_;               // not yet written, in output order; references stay valid
  std::size_t pending_ = 0;             // slots that wait for a worker
  std::size_t parts_ = 0;               // parts read so far
  std::size_t busy_ = 0;                // workers reading or working on a slot
  std::size_t active_ = 0;              // the workers the run may use; fewer once memory ran short
  std::size_t running_ = 0;             // the workers still at work
  bool reading_ = false;
  bool readStarved_ = false;  // memory ran short for the last read
  bool sourceDone_ = false;
  std::atomic<bool> stop_ = false;
  std::exception_ptr fatal_;  // what ended a worker outside a slot's work
  std::size_t failedAt_ = SIZE_MAX;
  std::size_t counted_ = 0;
  std::int64_t linesBefore_ = 0;
};

// Asks the kernel to read the pages of [data, data + size) ahead; a hint only.
void AdviseWillNeed(const char* data, std::size_t size) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  if (size > 0) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_WILLNEED);
}

}  // namespace

MemorySource::MemorySource(std::string_view bytes, std::size_t partBytes, TextEncoding encoding)
    : bytes_(bytes), partBytes_(std::max<std::size_t>(partBytes, 1)), clusters_(encoding == TextEncoding::Utf8) {}

std::optional<InputPart> MemorySource::Next() {
  if (at_ >= bytes_.size()) return std::nullopt;
  InputPart part;
  std::size_t end = bytes_.size();
  std::size_t next = end;
  if (bytes_.size() - at_ > partBytes_) {
    const std::size_t reach = at_ + partBytes_;
    const std::size_t stop = FindStop(bytes_, reach);
    if (stop == bytes_.size() || bytes_[stop] == '\0') {
      end = next = stop;
      part.last = true;
    } else {
      end = next = AfterBreak(bytes_, stop);
    }
    if (stop - reach > MaxLineLength) {
      // The line at the cut is longer than the line model keeps: the rest of it is never read.
      std::size_t lineStart = reach;
      while (lineStart > at_ && bytes_[lineStart - 1] != '\n' && bytes_[lineStart - 1] != '\r') --lineStart;
      if (const std::size_t kept = KeptOfLine(bytes_.substr(lineStart, stop - lineStart), clusters_);
          kept < stop - lineStart)
        end = lineStart + kept;
    }
  }
  part.bytes = bytes_.substr(at_, end - at_);
  AdviseWillNeed(part.bytes.data(), part.bytes.size());
  at_ = part.last ? bytes_.size() : next;
  part.last = part.last || at_ >= bytes_.size();
  return part;
}

StreamSource::StreamSource(ReadFunction read, std::size_t partBytes, std::function<bool()> wouldWait,
                           std::function<void()> interrupt)
    : read_(std::move(read)),
      wouldWait_(std::move(wouldWait)),
      interrupt_(std::move(interrupt)),
      partBytes_(std::max<std::size_t>(partBytes, 1)),
      // Room beyond a part for the longest line the line model keeps and a pipe's read.
      capacity_(partBytes_ + MaxLineLength + (std::size_t{64} << 10)) {
  // Held from the start: past the read, keeping the rest must not fail for memory.
  carry_.reserve(capacity_);
}

std::optional<InputPart> StreamSource::Next() {
  if (ended_) return std::nullopt;
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity_);
  char* const data = buffer.get();
  std::size_t size = carry_.size();
  std::memcpy(data, carry_.data(), size);
  carry_.clear();
  std::size_t cut = 0;
  std::size_t clean = 0;  // data[0, clean) holds no complete break: a long line is not searched anew per read
  for (;;) {
    if (size >= partBytes_ || size == capacity_ || (size > 0 && wouldWait_ && wouldWait_())) {
      cut = LastCompleteBreak(data, size, std::min(clean, size));
      if (cut > 0) break;
      // Not one break yet: of this unfinished line only what the line model keeps is held.
      if (size > MaxLineLength + 1) {
        const bool pendingCr = data[size - 1] == '\r';
        // Once the line has more than is kept, the rest of it is dropped as it comes.
        if (pendingCr) --size;
        // Characters are counted again only when the line has doubled (or fills the buffer): a
        // line read a few bytes at a time costs no count per read.
        if (kept_ == 0 && (!clusters_ || size >= 2 * counted_ || size + 1 >= capacity_)) {
          counted_ = size;
          if (const std::size_t kept = KeptOfLine(std::string_view(data, size), clusters_); kept < size) kept_ = kept;
        }
        if (kept_ > 0) size = kept_;
        if (pendingCr) data[size++] = '\r';
      }
      clean = data[size - 1] == '\r' ? size - 1 : size;
    }
    const std::size_t n = read_(data + size, capacity_ - size);
    if (n == 0) {
      ended_ = true;
      break;
    }
    if (const void* nul = std::memchr(data + size, '\0', n)) {
      size = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
      ended_ = true;
      break;
    }
    size += n;
  }
  if (kept_ > 0) {
    // What was read of the long line after the part of it that is kept is no part of it.
    std::size_t brk = kept_;
    while (brk < size && data[brk] != '\r' && data[brk] != '\n') ++brk;
    std::memmove(data + kept_, data + brk, size - brk);
    size -= brk - kept_;
    if (cut > 0) cut -= brk - kept_;
    kept_ = 0;
  }
  counted_ = 0;
  if (ended_) {
    cut = size;
    if (size == 0) return std::nullopt;
  } else {
    carry_.assign(data + cut, size - cut);
  }
  InputPart part;
  part.bytes = std::string_view(data, cut);
  part.storage = std::move(buffer);
  part.last = ended_;
  return part;
}

namespace {

// Back from `at` to where a character's bytes begin (at most three steps: no longer run of
// continuation bytes is valid anyway). Cut there, valid UTF-8 splits into two valid halves.
std::size_t StartOfChar(std::string_view bytes, std::size_t at) {
  for (int back = 0; back < 3 && at > 0 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
       ++back)
    --at;
  return at;
}

bool HasHighByte(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return (any & 0x80) != 0;
}

}  // namespace

TextEncoding DetectFileEncoding(std::string_view bytes, bool localeSaysUtf8) {
  if (bytes.starts_with(Utf8Bom)) return TextEncoding::Utf8;
  constexpr std::size_t Block = std::size_t{256} << 10;
  struct Verdict {
    bool nul = false;   // the text ends in this slice
    bool valid = true;  // up to there
    bool high = false;  // a byte from 0x80 on up to there
  };
  const std::size_t slices =
      std::clamp<std::size_t>(bytes.size() / (4 * Block), 1, std::max<std::size_t>(DefaultWorkers(), 1));
  std::vector<std::size_t> bounds(slices + 1, bytes.size());
  bounds[0] = 0;
  for (std::size_t t = 1; t < slices; ++t)
    bounds[t] = std::max(bounds[t - 1], StartOfChar(bytes, bytes.size() / slices * t));
  std::vector<Verdict> verdicts(slices);
  // The first slice that decides the answer (by a NUL or an invalid byte): the slices after it stop.
  std::atomic<std::size_t> decided = slices;
  RunSlices(slices, [&](std::size_t t) {
    Verdict& v = verdicts[t];
    for (std::size_t at = bounds[t]; at < bounds[t + 1];) {
      if (decided.load(std::memory_order_relaxed) < t) return;
      const std::size_t end = bounds[t + 1] - at > Block ? StartOfChar(bytes, at + Block) : bounds[t + 1];
      std::string_view block = bytes.substr(at, end - at);
      if (const void* nul = std::memchr(block.data(), '\0', block.size())) {
        block = block.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - block.data()));
        v.nul = true;
      }
      v.valid = IsValidUtf8(block);
      v.high = v.high || (v.valid && HasHighByte(block));
      if (v.nul || !v.valid) {
        for (std::size_t d = decided.load(); d > t && !decided.compare_exchange_weak(d, t);) {
        }
        return;
      }
      at = end;
    }
  });
  bool high = false;
  for (const Verdict& v : verdicts) {
    if (!v.valid) return TextEncoding::Cp1252;
    high = high || v.high;
    if (v.nul) break;
  }
  return high || localeSaysUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

std::size_t AddressSpaceLeft() {
  rlimit space{}, data{};
  if (::getrlimit(RLIMIT_AS, &space) != 0) space.rlim_cur = RLIM_INFINITY;
  if (::getrlimit(RLIMIT_DATA, &data) != 0) data.rlim_cur = RLIM_INFINITY;
  if (space.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  // Pages: the whole address space, then (sixth) data and stack, which RLIMIT_DATA counts.
  std::size_t total = 0, resident = 0, shared = 0, text = 0, library = 0, dataPages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu %zu %zu %zu %zu %zu", &total, &resident, &shared, &text, &library, &dataPages) != 6)
      total = dataPages = 0;
    std::fclose(statm);
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t left = SIZE_MAX;
  const auto room = [](rlim_t limit, std::size_t used) -> std::size_t {
    if (limit == RLIM_INFINITY) return SIZE_MAX;
    return limit > used ? static_cast<std::size_t>(limit - used) : 0;
  };
  left = std::min(left, room(space.rlim_cur, total * page));
  left = std::min(left, room(data.rlim_cur, dataPages * page));
  return left;
}

std::size_t DefaultWorkers() {
  std::size_t workers = std::min<std::size_t>(HardwareThreads(), 8);
  const std::size_t left = AddressSpaceLeft();
  if (left != SIZE_MAX) {
    // What the calling thread alone needs (a part, its chunk, its output), then per worker its
    // stack, its slot's output and the same buffers: generous, so that a run with workers never
    // fails where one without them would get through.
    constexpr std::size_t Alone = std::size_t{32} << 20;
    constexpr std::size_t PerWorker = std::size_t{8} << 20;
    workers = left > Alone ? std::min(workers, (left - Alone) / PerWorker) : 0;
  }
  return workers;
}

void RunParts(std::int32_t kind, const OperationParams& params, PartSource& source, const EmitFunction& emit,
              std::size_t workers, const RunSizes& sizes) {
  if (kind == static_cast<std::int32_t>(OperationKind::SortLines)) return SortParts(params, source, emit, workers);
  if (workers > 0) {
    ThreadedRun run(kind, params, source, sizes);
    if (run.Start(workers)) return run.Write(emit);
  }
  RunOnCallingThread(kind, params, source, emit, sizes);
}

}  // namespace zeilomat::cli
