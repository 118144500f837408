// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Reads a fuzz input as a script: bytes, positions a little past a text's end, and text made of
// a few telling symbols (blanks, breaks, the target's own picks) or any byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace fuzzref {

class Reader {
 public:
  using Symbols = std::array<char, 16>;
  Reader(const std::uint8_t* data, std::size_t size, const Symbols& symbols)
      : data_(data), size_(size), symbols_(symbols) {}
  bool Done() const { return size_ == 0; }
  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // Up to a little past the end, or now and then the largest position there is.
  std::size_t Position(std::size_t textSize) {
    const unsigned high = Byte();
    const unsigned raw = high << 8 | Byte();
    return raw == 0xFFFF ? std::numeric_limits<std::size_t>::max() : raw % (textSize + 3);
  }
  char Symbol() {
    const std::uint8_t b = Byte();
    return b < 128 ? symbols_[b % 16] : static_cast<char>(b);
  }
  std::string Bytes(std::size_t max) {
    std::string bytes(Byte() % (max + 1), '\0');
    for (char& c : bytes) c = Symbol();
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  const Symbols& symbols_;
};

}  // namespace fuzzref
