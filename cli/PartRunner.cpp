#include "PartRunner.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "TextFormat.h"

namespace zeilomat::cli {

namespace {

struct Part {
  std::size_t begin = 0;
  std::size_t end = 0;
  // Filled by the worker, under the lock.
  std::size_t lineCount = 0;
  bool counted = false;
  bool holdsNul = false;  // the text ends within this part
  bool done = false;
  std::string output;
  std::exception_ptr error;
};

std::vector<Part> CutParts(std::string_view bytes, std::size_t partBytes) {
  std::vector<Part> parts;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.size();
    if (bytes.size() - at > partBytes) {
      const char* from = bytes.data() + at + partBytes;
      const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(bytes.data() + bytes.size() - from));
      if (lf) end = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    }
    Part& part = parts.emplace_back();
    part.begin = at;
    part.end = end;
    at = end;
  }
  return parts;
}

}  // namespace

void RunInParts(std::int32_t kind, const OperationParams& params, std::string_view bytes,
                const std::function<void(std::string&&)>& emit, std::size_t partBytes) {
  std::vector<Part> parts = CutParts(bytes, partBytes);
  if (parts.empty()) return;
  const bool numbered = kind == static_cast<std::int32_t>(OperationKind::NumberLines);
  const std::size_t threads =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, parts.size()});
  // Workers stay at most this many parts ahead of the writer, which bounds the memory in use.
  const std::size_t window = 2 * threads;

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the next part to take
  std::size_t written = 0;  // parts handed to emit
  bool stop = false;

  auto work = [&](std::size_t i) {
    Part& part = parts[i];
    std::string_view piece = bytes.substr(part.begin, part.end - part.begin);
    bool holdsNul = false;
    if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
      piece = piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data()));
      holdsNul = true;
    }
    // A part that already has the form the reading rule gives is used where it lies.
    std::string converted;
    std::string_view text = piece;
    if (!FileBytesAsText(piece)) {
      converted = TextFromFileBytes(piece);
      text = converted;
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    std::int64_t firstLine = 1;
    {
      std::unique_lock lock(mutex);
      part.lineCount = lines.size();
      part.counted = true;
      part.holdsNul = holdsNul;
      changed.notify_all();
      if (numbered) {
        // Line numbers go on from the parts before; those are counted soon after being taken.
        changed.wait(lock, [&] {
          return std::all_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i),
                             [](const Part& p) { return p.counted; });
        });
        for (std::size_t k = 0; k < i; ++k) firstLine += static_cast<std::int64_t>(parts[k].lineCount);
      }
    }
    TransformResult result = TransformLines(kind, lines, params, firstLine);
    std::string output = std::move(result.OutputLines).TakeText();
    std::lock_guard lock(mutex);
    part.output = std::move(output);
    part.done = true;
    changed.notify_all();
  };

  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= parts.size() || next < written + window; });
        if (stop || next >= parts.size()) return;
        i = next++;
      }
      try {
        work(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        parts[i].error = std::current_exception();
        parts[i].counted = true;
        parts[i].done = true;
        changed.notify_all();
      }
    }
  };

  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(worker);
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (auto& w : workers) w.join();
  };

  try {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string output;
      bool last = false;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return parts[i].done; });
        if (parts[i].error) std::rethrow_exception(parts[i].error);
        output = std::move(parts[i].output);
        last = parts[i].holdsNul;
        ++written;
      }
      changed.notify_all();
      emit(std::move(output));
      if (last) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace zeilomat::cli
