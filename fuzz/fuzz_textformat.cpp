// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Loading a file's bytes and reading them as lines: the loaded text holds only CR LF breaks and
// nothing from the first NUL on, both steps agree with slow references, and writing the lines
// back and reading them again gives the same lines. The input is the file's content.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "engine/TextFormat.h"

using namespace zeilomat;

namespace {

std::string ReferenceTextFromFileBytes(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      text += "\r\n";
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  return text;
}

std::vector<std::string> ReferenceSplitLines(std::string_view text) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      pieces.emplace_back();
      ++i;
    } else {
      pieces.back() += text[i];
    }
  }
  if (pieces.back().empty()) pieces.pop_back();
  for (auto& piece : pieces)
    if (piece.size() > MaxLineLength) piece.resize(MaxLineLength);
  return pieces;
}

bool Same(const std::vector<std::string_view>& lines, const std::vector<std::string>& expected) {
  return std::vector<std::string>(lines.begin(), lines.end()) == expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string text = TextFromFileBytes(bytes);
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(text == TextFromFileBytes(bytes.substr(0, bytes.find('\0'))));
  FUZZ_CHECK(text == ReferenceTextFromFileBytes(bytes));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
  }

  const std::vector<std::string_view> lines = SplitLines(text);
  FUZZ_CHECK(Same(lines, ReferenceSplitLines(text)));
  for (const std::string_view line : lines) {
    FUZZ_CHECK(line.size() <= MaxLineLength);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
  }
  const std::string written = JoinLines(lines);
  FUZZ_CHECK(SplitLines(written) == lines);

  // Pasted text reaches the line model unconverted, lone breaks included.
  FUZZ_CHECK(Same(SplitLines(bytes), ReferenceSplitLines(bytes)));
  return 0;
}
