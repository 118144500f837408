// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/LineList.h"

#include <algorithm>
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

LineList LineList::Join(std::span<LineList> parts) {
  std::vector<std::size_t> textAt(parts.size() + 1), linesAt(parts.size() + 1);
  for (std::size_t t = 0; t < parts.size(); ++t) {
    textAt[t + 1] = textAt[t] + parts[t].text_.size();
    linesAt[t + 1] = linesAt[t] + parts[t].ends_.size();
  }
  LineList out;
  out.Reserve(linesAt.back(), textAt.back());
  PrefaultParallel(out.text_.data(), textAt.back(), parts.size());
  // Written whole below, each piece by the thread whose part it is.
  ResizeForOverwrite(out.text_, textAt.back());
  out.ends_.resize(linesAt.back());
  // Each part is copied to its place on a thread of its own.
  auto copy = [&](std::size_t t) {
    LineList& part = parts[t];
    std::copy(part.text_.begin(), part.text_.end(), out.text_.begin() + static_cast<std::ptrdiff_t>(textAt[t]));
    std::size_t* ends = out.ends_.data() + linesAt[t];
    for (const std::size_t end : part.ends_) *ends++ = textAt[t] + end;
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
