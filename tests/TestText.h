// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Shared by the test programs: texts written in UTF-8 for readability, handed to the engine as
// code page 1252 bytes, and row names for the parameter tables.

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Cp1252.h"

namespace zeilomat::test {

// Text that is not valid UTF-8 passes as it is, so raw bytes can be written too.
inline std::string Cp(std::string_view utf8) {
  auto bytes = Utf8ToCp1252(utf8);
  if (!bytes) throw std::invalid_argument("not in code page 1252: " + std::string(utf8));
  return *bytes;
}

inline std::vector<std::string> Cp(const std::vector<std::string>& utf8Lines) {
  std::vector<std::string> lines;
  lines.reserve(utf8Lines.size());
  for (const auto& line : utf8Lines) lines.push_back(Cp(line));
  return lines;
}

template <typename Row>
concept NamedRow = requires(const Row& row) {
  { row.name } -> std::convertible_to<const char*>;
};

// A failing row is reported by its name rather than as a dump of its bytes; each test file
// brings this into its own namespace with a using-declaration so that GoogleTest finds it.
template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

struct RowName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

}  // namespace zeilomat::test
