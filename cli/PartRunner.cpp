// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "cli/PartRunner.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/Locale.h"
#include "engine/Parallel.h"
#include "engine/TextFormat.h"

namespace zeilomat::cli {

namespace {

// Just past the first line break that begins at or after `from`, or the end of bytes. A CR LF
// stays whole, and a CR that ends the bytes is a break of its own, since the input ends there.
std::size_t CutAfterBreak(std::string_view bytes, std::size_t from) {
  // Searched a window at a time, so that a text without any LF costs no scan to its end per part.
  constexpr std::size_t Window = std::size_t{64} << 10;
  const char* const base = bytes.data();
  while (from < bytes.size()) {
    const std::size_t n = std::min(Window, bytes.size() - from);
    const char* lf = static_cast<const char*>(std::memchr(base + from, '\n', n));
    const std::size_t crReach = lf ? static_cast<std::size_t>(lf - (base + from)) : n;
    const char* cr = static_cast<const char*>(std::memchr(base + from, '\r', crReach));
    if (cr) {
      const auto at = static_cast<std::size_t>(cr - base);
      return at + 1 < bytes.size() && base[at + 1] == '\n' ? at + 2 : at + 1;
    }
    if (lf) return static_cast<std::size_t>(lf - base) + 1;
    from += n;
  }
  return bytes.size();
}

// Just past the last break that is complete in data[0, size), or 0. A CR at the very end is not
// complete while more may come: an LF may follow it.
std::size_t LastCompleteBreak(const char* data, std::size_t size) {
  std::size_t i = size;
  while (i > 0) {
    --i;
    if (data[i] == '\n') return i + 1;
    if (data[i] == '\r' && i + 1 < size) return i + 1;
  }
  return 0;
}

// One part's lines, then its output.
struct PartWork {
  std::string converted;
  std::vector<std::string_view> lines;

  void Read(std::string_view bytes) {
    // A part that already has the form the reading rule gives is used where it lies.
    if (const auto asIs = FileBytesAsText(bytes)) {
      lines = SplitLines(*asIs);
    } else {
      converted = TextFromFileBytes(bytes);
      lines = SplitLines(converted);
    }
  }

  std::string Run(std::int32_t kind, const OperationParams& params, std::int64_t firstLine) const {
    return TransformLines(kind, lines, params, firstLine).OutputLines.TakeText();
  }
};

// Sorting needs every line at once: the parts are all read and kept, and the sorted lines are
// written in pieces of about a part each rather than as one more copy of the whole text.
void SortParts(PartSource& source, const std::function<void(std::string&&)>& emit) {
  std::vector<InputPart> parts;
  std::deque<std::string> converted;  // stays where it is as it grows: the lines point into it
  std::vector<std::string_view> lines;
  while (auto part = source.Next()) {
    const bool last = part->last;
    std::string_view text;
    if (const auto asIs = FileBytesAsText(part->bytes)) {
      text = *asIs;
      parts.push_back(std::move(*part));
    } else {
      // The converted text replaces the bytes it was made from.
      converted.push_back(TextFromFileBytes(part->bytes));
      text = converted.back();
    }
    const std::vector<std::string_view> partLines = SplitLines(text);
    lines.insert(lines.end(), partLines.begin(), partLines.end());
    if (last) break;
  }
  if (lines.empty()) return;
  const std::vector<std::uint32_t> order = SortOrder(lines);
  std::string piece;
  piece.reserve(DefaultPartBytes + MaxLineLength + 2);
  for (const std::uint32_t i : order) {
    piece.append(lines[i]);
    piece.append("\r\n", 2);
    if (piece.size() >= DefaultPartBytes) {
      emit(std::move(piece));
      piece = std::string();
      piece.reserve(DefaultPartBytes + MaxLineLength + 2);
    }
  }
  if (!piece.empty()) emit(std::move(piece));
}

void RunOnCallingThread(std::int32_t kind, const OperationParams& params, PartSource& source,
                        const std::function<void(std::string&&)>& emit) {
  std::int64_t firstLine = 1;
  while (auto part = source.Next()) {
    PartWork work;
    work.Read(part->bytes);
    std::string output = work.Run(kind, params, firstLine);
    firstLine += static_cast<std::int64_t>(work.lines.size());
    emit(std::move(output));
    if (part->last) break;
  }
}

// Parts are taken from the source one worker at a time, in order, and written by the calling
// thread in the same order as each is done.
class ThreadedRun {
 public:
  ThreadedRun(std::int32_t kind, const OperationParams& params, PartSource& source, std::size_t workers)
      : kind_(kind),
        params_(params),
        source_(source),
        numbered_(kind == static_cast<std::int32_t>(OperationKind::NumberLines)),
        // Workers stay at most this many parts ahead of the writer, which bounds the memory in use.
        ahead_(workers + 2) {}

  // False when not one worker could be started.
  bool Start(std::size_t workers) {
    for (std::size_t t = 0; t < workers; ++t) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers, as many as the system gives
      }
    }
    return !threads_.empty();
  }

  void Write(const std::function<void(std::string&&)>& emit) {
    try {
      for (;;) {
        Slot slot;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock,
                        [&] { return (!slots_.empty() && slots_.front().done) || (sourceDone_ && slots_.empty()); });
          if (slots_.empty()) break;
          slot = std::move(slots_.front());
          slots_.pop_front();
          ++written_;
        }
        changed_.notify_all();
        if (slot.error) std::rethrow_exception(slot.error);
        emit(std::move(slot.output));
        if (slot.last) break;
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
    bool done = false;
    bool last = false;
    std::string output;
    std::exception_ptr error;
  };

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  void Work() {
    for (;;) {
      std::optional<InputPart> part;
      std::size_t index = 0;
      Slot* slot = nullptr;
      {
        // Reading in turn keeps the parts in input order.
        std::lock_guard reading(sourceMutex_);
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return stop_ || sourceDone_ || taken_ < written_ + ahead_; });
          if (stop_ || sourceDone_) return;
        }
        std::exception_ptr error;
        try {
          part = source_.Next();
        } catch (...) {
          error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        if (!part && !error) {
          sourceDone_ = true;
          changed_.notify_all();
          return;
        }
        index = taken_++;
        slot = &slots_.emplace_back();
        if (error || part->last) sourceDone_ = true;
        if (error) {
          slot->error = error;
          slot->done = true;
          failedAt_ = std::min(failedAt_, index);
          changed_.notify_all();
          return;
        }
        slot->last = part->last;
      }
      std::string output;
      std::exception_ptr error;
      try {
        PartWork work;
        work.Read(part->bytes);
        std::int64_t firstLine = 1;
        if (numbered_ && !Number(index, work.lines.size(), firstLine)) return;
        output = work.Run(kind_, params_, firstLine);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex_);
      slot->output = std::move(output);
      slot->error = error;
      slot->done = true;
      if (error) failedAt_ = std::min(failedAt_, index);
      changed_.notify_all();
    }
  }

  // Line numbers go on from the parts before; each part's count is known soon after it is taken.
  // False when the run stops first, or a part before this one failed.
  bool Number(std::size_t index, std::size_t lineCount, std::int64_t& firstLine) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || failedAt_ < index || counted_ == index; });
    if (counted_ != index) return false;
    firstLine = linesBefore_ + 1;
    linesBefore_ += static_cast<std::int64_t>(lineCount);
    counted_ = index + 1;
    changed_.notify_all();
    return true;
  }

  const std::int32_t kind_;
  const OperationParams& params_;
  PartSource& source_;
  const bool numbered_;
  const std::size_t ahead_;
  std::vector<std::thread> threads_;

  std::mutex sourceMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot> slots_;  // taken and not yet written, in order; references stay valid
  std::size_t taken_ = 0;
  std::size_t written_ = 0;
  bool sourceDone_ = false;
  bool stop_ = false;
  std::size_t failedAt_ = SIZE_MAX;
  std::size_t counted_ = 0;
  std::int64_t linesBefore_ = 0;
};

}  // namespace

MemorySource::MemorySource(std::string_view bytes, std::size_t partBytes)
    : bytes_(bytes), partBytes_(std::max<std::size_t>(partBytes, 1)) {}

std::optional<InputPart> MemorySource::Next() {
  if (at_ >= bytes_.size()) return std::nullopt;
  std::size_t end = bytes_.size() - at_ > partBytes_ ? CutAfterBreak(bytes_, at_ + partBytes_) : bytes_.size();
  InputPart part;
  if (const void* nul = std::memchr(bytes_.data() + at_, '\0', end - at_)) {
    end = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes_.data());
    part.last = true;
  }
  part.bytes = bytes_.substr(at_, end - at_);
  at_ = part.last ? bytes_.size() : end;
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
      capacity_(partBytes_ + MaxLineLength + (std::size_t{64} << 10)) {}

std::optional<InputPart> StreamSource::Next() {
  if (ended_) return std::nullopt;
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity_);
  char* const data = buffer.get();
  std::size_t size = carry_.size();
  std::memcpy(data, carry_.data(), size);
  carry_.clear();
  std::size_t cut = 0;
  for (;;) {
    if (size >= partBytes_ || size == capacity_ || (size > 0 && wouldWait_ && wouldWait_())) {
      cut = LastCompleteBreak(data, size);
      if (cut > 0) break;
      // Not one break yet: of this unfinished line only what the line model keeps is held.
      if (size > MaxLineLength + 1) {
        const bool pendingCr = data[size - 1] == '\r';
        size = MaxLineLength;
        if (pendingCr) data[size++] = '\r';
      }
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

std::size_t DefaultWorkers() { return std::min<std::size_t>(HardwareThreads(), 8); }

void RunParts(std::int32_t kind, const OperationParams& params, PartSource& source,
              const std::function<void(std::string&&)>& emit, std::size_t workers) {
  if (kind == static_cast<std::int32_t>(OperationKind::SortLines)) return SortParts(source, emit);
  if (workers > 0) {
    ThreadedRun run(kind, params, source, workers);
    if (run.Start(workers)) return run.Write(emit);
  }
  RunOnCallingThread(kind, params, source, emit);
}

}  // namespace zeilomat::cli
