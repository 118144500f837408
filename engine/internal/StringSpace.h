// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Growing a string or vector that is about to be written whole, without zero-filling it first: on
// a buffer of hundreds of megabytes that fill is a pass over memory on one thread, and it faults
// in every page there instead of on the threads that write them.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zeilomat {

namespace string_space {
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
// The length setter libstdc++ keeps private, reached through an explicit instantiation, which may
// name private members; it writes the terminator and nothing else.
void SetLength(std::string& s, std::size_t n);
template <auto Member>
struct Access {
  friend void SetLength(std::string& s, std::size_t n) { (s.*Member)(n); }
};
template struct Access<&std::string::_M_set_length>;
#endif
}  // namespace string_space

// Resizes to n; bytes past the old size are left as they are in memory (unspecified) until written.
inline void ResizeForOverwrite(std::string& s, std::size_t n) {
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
  if (n > s.size()) {
    s.reserve(n);
    string_space::SetLength(s, n);
    return;
  }
#endif
  s.resize(n);
}

// An allocator whose value-initialisation is default-initialisation, so that resize() of a vector
// of numbers leaves the new elements unwritten.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace zeilomat
