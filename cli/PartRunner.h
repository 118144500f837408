// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Runs a line operation over an input part by part on worker threads, handing the parts' outputs
// over in order as soon as each is ready. The lines, the output and the buffers of one part stay
// small and warm in the cache (fresh memory costs more than the work itself), the parts are worked
// on while earlier outputs are being written, and a stream of any length needs bounded memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Operations.h"

namespace zeilomat::cli {

// The part size that keeps a part's working set within the caches.
inline constexpr std::size_t DefaultPartBytes = std::size_t{1} << 20;

// One part of the input: file bytes (the reading rule not yet applied) that end just behind a
// line break, or where the input ends. No line break is split between two parts.
struct InputPart {
  std::string_view bytes;
  std::unique_ptr<char[]> storage;  // owns the bytes when they were read rather than mapped
  bool last = false;                // the text ends within this part (the input ends, or a NUL lies in it)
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

// Parts of bytes that lie in memory (a mapped file), handed out as views.
class MemorySource final : public PartSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t partBytes = DefaultPartBytes);
  std::optional<InputPart> Next() override;

 private:
  std::string_view bytes_;
  std::size_t partBytes_;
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
};

// The worker threads a run asks for on this machine.
std::size_t DefaultWorkers();

// Runs `kind`, whose parameters CheckParams accepts, over the parts of `source` on up to `workers`
// threads (none: all on the calling thread; fewer when threads cannot be created) and hands each
// part's output (lines followed by CR LF) to emit, in order, on the calling thread. SortLines
// reads every part before it writes. Gives the output of one TransformLines run over the whole
// text that the reading rule and the line model make of the input. An exception from the source,
// a worker or emit ends the run and is rethrown once every thread has stopped.
void RunParts(std::int32_t kind, const OperationParams& params, PartSource& source,
              const std::function<void(std::string&&)>& emit, std::size_t workers = DefaultWorkers());

}  // namespace zeilomat::cli
