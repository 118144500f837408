// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Work cut into slices that run side by side. A system that has no thread left to give (a process
// limit, a small address space) must still get the work done, only on fewer threads, so no
// slice is ever lost to a thread that could not start.

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace zeilomat {

// The number of threads the machine runs at once, at least 1.
std::size_t HardwareThreads();

// Calls f(t) for every t in [0, count): slice 0 on the calling thread, the others on new threads.
// The slice of a thread that cannot be created runs on the calling thread once the others are
// started. Returns when every slice is done; then rethrows the exception of the lowest slice that
// threw, if any.
template <typename F>
void RunSlices(std::size_t count, F&& f) {
  if (count == 0) return;
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t t) noexcept {
    try {
      f(t);
    } catch (...) {
      errors[t] = std::current_exception();
    }
  };
  // Reserved up front: once a thread runs, nothing here may throw before it is joined.
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  std::size_t started = 1;
  try {
    for (; started < count; ++started) workers.emplace_back(run, started);
  } catch (...) {
    // No thread now; the next ones would fail alike.
  }
  run(0);
  for (std::size_t t = started; t < count; ++t) run(t);
  for (auto& worker : workers) worker.join();
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace zeilomat
