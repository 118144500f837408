#pragma once
// Runs a line operation over a large input part by part on worker threads, handing the parts'
// outputs over in order. The lines, the output and the buffers of one part stay small and warm
// in the cache (fresh memory costs more than the work itself), and the parts are worked on while
// earlier outputs are being written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Operations.h"

namespace zeilomat::cli {

// The part size that keeps a part's working set within the caches.
inline constexpr std::size_t DefaultPartBytes = std::size_t{1} << 20;

// Reads `bytes` as a file's bytes (reading rule, line model) and runs `kind` over them. The
// parameters must have passed the operation's checks; SortLines, which needs every line at once,
// is not run this way. Parts end just behind a line feed, so every line break lies within one part.
// emit receives the output of each part in order; output after the first NUL is never produced.
void RunInParts(std::int32_t kind, const OperationParams& params, std::string_view bytes,
                const std::function<void(std::string&&)>& emit, std::size_t partBytes = DefaultPartBytes);

}  // namespace zeilomat::cli
