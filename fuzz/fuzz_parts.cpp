// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The command-line part runner: whatever the part size, the number of workers and the way a
// stream hands its bytes out (down to one byte per read, so that a CR LF is split between two
// reads), the concatenated output is that of one TransformLines run over the lines the reading
// rule and the line model make of the whole file, and every emitted piece is whole lines.
//
// Input layout (FuzzedDataProvider; integers come from the end, strings from the front):
//   end:   kind byte (value % 19), flags (bit 0 MatchCase; bit 1 Text1 is a small number, else a
//          string; bit 2 Text2 is one byte; bit 3 a StreamSource, else a MemorySource; bit 4 the
//          stream's writer seems to pause at random; bit 5 a run of one byte is put into the
//          file, which makes lines longer than the line model keeps; bit 6 the run's own cuts are
//          small: chunks, calls and slots of a few bytes), part byte (below 192:
//          value % 64 + 1 bytes a part, else up to 8 KiB), workers byte (value % 4), then the
//          number or the byte the flags ask for, the seed of the read sizes (stream only), for
//          the run its position, length (4000 to 9999) and byte, and the three small cuts;
//   front: Text1 and Text2 when they are strings, then the file's bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "cli/PartRunner.h"
#include "engine/Locale.h"
#include "engine/Operations.h"
#include "engine/TextFormat.h"

using namespace zeilomat;

namespace {

constexpr std::size_t MaxParamLength = 16;

// Read sizes from the input's seed: often a single byte, mostly short, now and then long.
class Pieces {
 public:
  explicit Pieces(std::uint32_t seed) : state_(seed | 1u) {}

  std::size_t Next() {
    const std::uint32_t r = Step();
    switch (r % 4) {
      case 0:
        return 1;
      case 1:
        return 1 + (r >> 2) % 8;
      case 2:
        return 1 + (r >> 2) % 64;
      default:
        return 1 + (r >> 2) % 8192;
    }
  }

  bool Coin() { return (Step() & 1) != 0; }

 private:
  std::uint32_t Step() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

  std::uint32_t state_;
};

std::string Run(std::int32_t kind, const OperationParams& params, cli::PartSource& source, std::size_t workers,
                const cli::RunSizes& sizes) {
  std::string out;
  cli::RunParts(
      kind, params, source,
      [&](std::span<const std::string> pieces) {
        for (const std::string& piece : pieces) {
          FUZZ_CHECK(!piece.empty() && piece.ends_with("\r\n"));
          out += piece;
        }
      },
      workers, sizes);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetCollationLocale("de_DE");
  // glibc keeps the stacks of finished threads and reuses their thread-local blocks; until it has
  // some, every run on workers ends with more allocations than frees, and libFuzzer answers that
  // with a second run and a leak scan. Unchecked: a fault found here would come without an input.
  cli::MemorySource source("a\r\nb\r\nc\r\nd\r\n", 1);
  cli::RunParts(
      static_cast<std::int32_t>(OperationKind::NumberLines), {}, source, [](std::span<const std::string>) {}, 3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::int32_t kind = fdp.ConsumeIntegral<std::uint8_t>() % OperationCount;
  const auto flags = fdp.ConsumeIntegral<std::uint8_t>();
  const auto partByte = fdp.ConsumeIntegral<std::uint8_t>();
  const std::size_t partBytes = partByte < 192 ? partByte % 64 + 1 : 64 + (partByte - 192) * 128u;
  const std::size_t workers = fdp.ConsumeIntegral<std::uint8_t>() % 4;

  OperationParams params;
  params.MatchCase = (flags & 1) != 0;
  params.Text1 = flags & 2 ? std::to_string(fdp.ConsumeIntegralInRange<int>(-8, 99))
                           : fdp.ConsumeRandomLengthString(MaxParamLength);
  params.Text2 = flags & 4 ? std::string(1, static_cast<char>(fdp.ConsumeIntegral<std::uint8_t>()))
                           : fdp.ConsumeRandomLengthString(MaxParamLength);
  if (!CheckParams(kind, params).Accepted) return 0;

  const bool stream = (flags & 8) != 0;
  const bool pauses = (flags & 16) != 0;
  Pieces pieces(stream ? fdp.ConsumeIntegral<std::uint32_t>() : 0);
  std::size_t runAt = 0;
  std::size_t runLength = 0;
  char runByte = 0;
  if (flags & 32) {
    runAt = fdp.ConsumeIntegral<std::uint16_t>();
    runLength = 4000 + fdp.ConsumeIntegral<std::uint16_t>() % 6000;
    runByte = static_cast<char>(fdp.ConsumeIntegral<std::uint8_t>());
  }
  cli::RunSizes sizes;
  if (flags & 64) {
    sizes.chunkBytes = 1 + fdp.ConsumeIntegral<std::uint8_t>() % 64;
    sizes.pieceBytes = 1 + fdp.ConsumeIntegral<std::uint8_t>();
    sizes.slotBytes = 1 + fdp.ConsumeIntegral<std::uint8_t>() * 2u;
  }
  std::string bytes = fdp.ConsumeRemainingBytesAsString();
  if (runLength) bytes.insert(std::min(runAt, bytes.size()), runLength, runByte);

  const std::string text = TextFromFileBytes(bytes);
  const std::string expected = TransformLines(kind, SplitLines(text), params).OutputLines.Text();

  if (!stream) {
    cli::MemorySource source(bytes, partBytes);
    FUZZ_CHECK(Run(kind, params, source, workers, sizes) == expected);
    return 0;
  }
  std::size_t at = 0;
  cli::ReadFunction read = [&](char* buffer, std::size_t room) {
    const std::size_t n = std::min({pieces.Next(), room, bytes.size() - at});
    bytes.copy(buffer, n, at);
    at += n;
    return n;
  };
  std::function<bool()> wouldWait;
  if (pauses) wouldWait = [&] { return pieces.Coin(); };
  cli::StreamSource source(read, partBytes, wouldWait);
  FUZZ_CHECK(Run(kind, params, source, workers, sizes) == expected);
  return 0;
}
