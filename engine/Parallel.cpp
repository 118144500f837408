// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/Parallel.h"

#include <algorithm>

namespace zeilomat {

std::size_t HardwareThreads() {
  // Asked once: each answer costs three system calls, and a long input asks for every part.
  static const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  return threads;
}

}  // namespace zeilomat
