// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Runs a line operation over an input part by part on worker threads, handing the output over in
// order as soon as it is made. A part is worked on in chunks whose lines, views and output stay
// small and warm in the cache (fresh memory costs more than the work itself), parts are worked on
// while earlier output is being written, and memory stays bounded whatever the input: its length,
// its lines' lengths and number, and how much output each line makes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/Operations.h"

namespace zeilomat::cli {

// The part size that keeps a part's working set within the caches.
inline constexpr std::size_t DefaultPartBytes = std::size_t{1} << 20;

// One part of the input: file bytes (the reading rule not yet applied) that end just behind a
// line break, or where the input ends. No line break is split between two parts. The text ends at
// a NUL, which the part may hold (the worker then ends the run there).
struct InputPart {
  std::string_view bytes;
  std::unique_ptr<char[]> storage;  // owns the bytes when they were read rather than mapped
  bool last = false;                // no part follows
};

// Hands out an input in parts, in order. Called by one thread at a time.
class PartSource {
 public:
  virtual ~PartSource() = default;
  // The next part, or nothing once the input is used up. Throws FileError when reading fails.
  virtual std::optional<InputPart> Next() = 0;
  // Called from another thread once the run has failed: a Next that waits for input gives up.
  virtual void Interrupt() {}
};

// Parts of bytes that lie in memory (a mapped file), handed out as views. Of a line longer than the
// line model keeps (for a text in `encoding`) only the part it keeps is handed out, and the kernel
// is told which pages are about to be read.
class MemorySource final : public PartSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t partBytes = DefaultPartBytes,
                        TextEncoding encoding = TextEncoding::Cp1252);
  std::optional<InputPart> Next() override;

 private:
  std::string_view bytes_;
  std::size_t partBytes_;
  bool clusters_;  // UTF-8: a line is kept by its characters
  std::size_t at_ = 0;
};

// Fills buffer with up to size bytes and returns how many it put there; 0 at the end of the
// input. Throws FileError when reading fails.
using ReadFunction = std::function<std::size_t(char* buffer, std::size_t size)>;

// Parts read from a stream (pipe, terminal, device). Reading stops at a NUL, which ends the text,
// and a CR at the end of what has arrived waits for the next byte, since CR LF is one break.
// Memory stays bounded whatever the input: of a line longer than the line model keeps, only
// the part it keeps is held.
class StreamSource final : public PartSource {
 public:
  // wouldWait, when given, tells whether the next read would have to wait for the writer of the
  // stream; lines already complete are then handed out rather than held back, so that output
  // follows a slow writer such as a person typing. interrupt, when given, makes a read that waits
  // give up (InputFile::Interrupt).
  explicit StreamSource(ReadFunction read, std::size_t partBytes = DefaultPartBytes,
                        std::function<bool()> wouldWait = {}, std::function<void()> interrupt = {});
  std::optional<InputPart> Next() override;
  // Until this is called a long line is kept as far as either encoding can need it.
  void SetEncoding(TextEncoding encoding) { clusters_ = encoding == TextEncoding::Utf8; }
  void Interrupt() override {
    if (interrupt_) interrupt_();
  }

 private:
  ReadFunction read_;
  std::function<bool()> wouldWait_;
  std::function<void()> interrupt_;
  std::size_t partBytes_;
  std::size_t capacity_;
  std::string carry_;  // the bytes after the last complete break of the previous read
  bool ended_ = false;
  bool clusters_ = true;
  std::size_t kept_ = 0;     // what is held of the unfinished line once it has more than is kept
  std::size_t counted_ = 0;  // its length when its characters were last counted
};

// Takes output pieces in order: each is one or more whole lines, each followed by CR LF, and none
// is empty. Called on the thread that called RunParts.
using EmitFunction = std::function<void(std::span<const std::string> pieces)>;

// The sizes a run cuts its work by. Tests make them small to reach every cut with little input.
struct RunSizes {
  // One TransformLines call takes the lines of at most this many bytes: at most that many lines,
  // fewer than the engine cuts into slices of its own, and their views and output stay in the cache.
  std::size_t chunkBytes = std::size_t{48} << 10;
  // A call makes at most about this much output, as far as a bound of each line's output tells.
  std::size_t pieceBytes = std::size_t{256} << 10;
  // The output a worker makes for one slot before the rest of its input becomes slots of their
  // own, which other workers take: what a slot holds unwritten stays bounded.
  std::size_t slotBytes = std::size_t{512} << 10;
};

// The encoding of a whole text in memory as DetectEncoding judges it, looked at a block at a time
// on several threads: the look ends at the first NUL, which ends the text, or at an invalid byte,
// so a sparse file or a code page text costs little of it.
TextEncoding DetectFileEncoding(std::string_view bytes, bool localeSaysUtf8);

// The address space the process may still take under its limits (ulimit -v, ulimit -d), or
// SIZE_MAX when it has none.
std::size_t AddressSpaceLeft();

// The worker threads a run asks for on this machine: fewer, or none, when an address-space limit
// leaves too little room for their stacks and buffers, so that the run needs no more than it would
// on the calling thread alone.
std::size_t DefaultWorkers();

// Runs `kind`, whose parameters CheckParams accepts, over the parts of `source` on up to `workers`
// threads (none: all on the calling thread; fewer when threads cannot be created, or memory runs
// short) and hands the output to emit, in order, on the calling thread. SortLines reads every part
// before it writes. Gives the output of one TransformLines run over the whole text that the
// reading rule and the line model make of the input. An exception from the source, a worker or
// emit ends the run and is rethrown once every thread has stopped.
void RunParts(std::int32_t kind, const OperationParams& params, PartSource& source, const EmitFunction& emit,
              std::size_t workers = DefaultWorkers(), const RunSizes& sizes = {});

}  // namespace zeilomat::cli
