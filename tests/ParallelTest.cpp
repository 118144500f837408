// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Parallel.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

using namespace zeilomat;

namespace {

// Checks that RunSlices calls its function once per slice index, with slice 0 on the calling
// thread, and rethrows only after a slower slice has ended. Slices write to slots of their own,
// which are read once the call returns. On Linux, a child process with capped address space checks
// that slices whose threads cannot start run on the caller, and reports by exit code.
TEST(RunSlices, RunsEverySliceOnceAndSliceZeroOnTheCaller) {
  for (const std::size_t count : {0u, 1u, 5u}) {
    std::vector<std::atomic<int>> calls(count);
    std::vector<std::thread::id> ids(count);
    RunSlices(count, [&](std::size_t t) {
      ++calls[t];
      ids[t] = std::this_thread::get_id();
    });
    for (std::size_t t = 0; t < count; ++t) EXPECT_EQ(calls[t], 1) << "slice " << t << " of " << count;
    if (count > 0) {
      EXPECT_EQ(ids[0], std::this_thread::get_id());
    }
  }
}

TEST(RunSlices, RethrowsTheLowestSlicesErrorOnceAllAreDone) {
  // Slices 1 and 3 both throw, so the message shows which error won; an early rethrow would find
  // this still false while slice 2 sleeps.
  std::atomic<bool> slowSliceDone = false;
  try {
    RunSlices(4, [&](std::size_t t) {
      if (t == 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slowSliceDone = true;
      }
      if (t == 1 || t == 3) throw std::runtime_error("slice " + std::to_string(t));
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "slice 1");
  }
  EXPECT_TRUE(slowSliceDone);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Runs in a child process whose address space has no room for another thread's stack.
void RunWithoutRoomForThreads() {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  const rlimit saved = limit;
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // The first field is the total program size in pages: 5000 pages give a cap of 20480000 +
    // 1048576 = 21528576 bytes.
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  // Exit code 3 means the setup failed, 4 a wrong result.
  if (pages == 0) std::exit(3);
  // Room for small allocations, none for a stack.
  limit.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (rlim_t{1} << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
  std::vector<int> calls(4);
  std::vector<std::thread::id> ids(4);
  RunSlices(4, [&](std::size_t t) {
    ++calls[t];
    ids[t] = std::this_thread::get_id();
  });
  setrlimit(RLIMIT_AS, &saved);
  for (std::size_t t = 0; t < 4; ++t)
    if (calls[t] != 1 || ids[t] != std::this_thread::get_id()) std::exit(4);
  std::exit(0);
}

TEST(RunSlicesDeathTest, RunsTheSlicesOfThreadsThatCannotStartOnTheCaller) {
  rlimit stack{};
  getrlimit(RLIMIT_STACK, &stack);
  // Default thread stacks take their size from this limit, and a small one could fit under the
  // cap.
  if (stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur < (rlim_t{4} << 20))
    GTEST_SKIP() << "thread stacks this small fit";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutRoomForThreads(), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
