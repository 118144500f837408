// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/LineList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/Parallel.h"
#include "engine/internal/MemoryAdvice.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zeilomat {

LineList::LineList(std::initializer_list<std::string_view> lines) {
  for (auto line : lines) Add(line);
}

void LineList::Reserve(std::size_t lines, std::size_t bytes) {
  ends_.reserve(lines);
  text_.reserve(bytes + 2 * lines);
  AdviseHugePages(ends_.data() + ends_.size(), (ends_.capacity() - ends_.size()) * sizeof(std::size_t));
  AdviseHugePages(text_.data() + text_.size(), text_.capacity() - text_.size());
}

void PrefaultParallel([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size,
                      [[maybe_unused]] std::size_t threads) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::size_t huge = std::size_t{2} << 20;
  // The whole 2 MB pages inside the buffer, reached from its start rather than built from numbers.
  const std::size_t lead = (huge - reinterpret_cast<std::uintptr_t>(data) % huge) % huge;
  if (threads < 2 || size <= lead) return;
  const std::size_t pages = (size - lead) / huge;
  if (pages == 0) return;
  char* const begin = static_cast<char*>(data) + lead;
  const std::size_t slices = std::min(threads, pages);
  RunSlices(slices, [&](std::size_t t) {
    const std::size_t from = pages * t / slices * huge, to = pages * (t + 1) / slices * huge;
    ::madvise(begin + from, to - from, MADV_POPULATE_WRITE);
  });
#endif
}

namespace {

// Joined pieces are copied this much at a time: the part's pages behind are handed back as the
// output's ahead are faulted in, so that the two never both hold the whole text.
constexpr std::size_t JoinChunk = std::size_t{8} << 20;
constexpr std::size_t EndsChunk = std::size_t{1} << 16;  // line ends, 512 KiB

// Gives the whole pages inside [data, data + size) back to the kernel; they read as zeros after.
void ReleasePages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__)
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#endif
}

void FaultIn([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

// Copies a part's bytes to out chunk by chunk, releasing each chunk of a large part once copied.
void MoveOver(const char* from, std::size_t size, char* out) {
  const bool release = size >= 2 * JoinChunk;
  for (std::size_t done = 0; done < size;) {
    const std::size_t piece = std::min(JoinChunk, size - done);
    if (release) FaultIn(out + done, piece);
    std::memcpy(out + done, from + done, piece);
    if (release) ReleasePages(from + done, piece);
    done += piece;
  }
}

}  // namespace

LineList LineList::Join(std::span<LineList> parts) {
  std::vector<std::size_t> textAt(parts.size() + 1), linesAt(parts.size() + 1);
  for (std::size_t t = 0; t < parts.size(); ++t) {
    textAt[t + 1] = textAt[t] + parts[t].text_.size();
    linesAt[t + 1] = linesAt[t] + parts[t].ends_.size();
  }
  LineList out;
  out.Reserve(linesAt.back(), textAt.back());
  // Written whole below, each piece by the thread whose part it is.
  ResizeForOverwrite(out.text_, textAt.back());
  out.ends_.resize(linesAt.back());
  // Each part is moved to its place on a thread of its own.
  auto copy = [&](std::size_t t) {
    LineList& part = parts[t];
    MoveOver(part.text_.data(), part.text_.size(), out.text_.data() + textAt[t]);
    std::size_t* ends = out.ends_.data() + linesAt[t];
    const bool release = part.text_.size() >= 2 * JoinChunk;
    for (std::size_t i = 0; i < part.ends_.size(); i += EndsChunk) {
      const std::size_t count = std::min(EndsChunk, part.ends_.size() - i);
      for (std::size_t k = i; k < i + count; ++k) *ends++ = textAt[t] + part.ends_[k];
      if (release) ReleasePages(part.ends_.data() + i, count * sizeof(std::size_t));
    }
    part = LineList();
  };
  RunSlices(parts.size(), copy);
  return out;
}

LineList::Space LineList::Prepare(std::size_t bytes, std::size_t lines) {
  const std::size_t textAt = text_.size();
  const std::size_t endsAt = ends_.size();
  if (text_.capacity() - textAt < bytes || ends_.capacity() - endsAt < lines) Reserve(endsAt + lines, textAt + bytes);
  ResizeForOverwrite(text_, textAt + bytes);
  ends_.resize(endsAt + lines);
  return {text_.data(), text_.data() + textAt, ends_.data() + endsAt};
}

void LineList::Commit(const char* textEnd, const std::size_t* endsEnd) {
  text_.resize(static_cast<std::size_t>(textEnd - text_.data()));
  ends_.resize(static_cast<std::size_t>(endsEnd - ends_.data()));
}

void LineList::Add(std::string_view line) {
  text_.append(line);
  EndLine();
}

void LineList::EndLine() {
  text_.append("\r\n", 2);
  ends_.push_back(text_.size());
}

std::string_view LineList::operator[](std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - 2 - begin);
}

std::string LineList::TakeText() && {
  ends_.clear();
  return std::move(text_);
}

std::vector<std::string> LineList::ToVector() const { return std::vector<std::string>(begin(), end()); }

}  // namespace zeilomat
