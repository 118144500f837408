#include "TextFormat.h"

#include <cstring>

namespace zeilomat {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* lineStart = p;
  // Rough guess that avoids most regrowth on typical text.
  lines.reserve(text.size() / 48 + 1);
  while (p < end) {
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (!cr) break;
    if (cr + 1 < end && cr[1] == '\n') {
      const std::size_t len = static_cast<std::size_t>(cr - lineStart);
      lines.emplace_back(lineStart, len < MaxLineLength ? len : MaxLineLength);
      lineStart = cr + 2;
      p = lineStart;
    } else {
      p = cr + 1;
    }
  }
  // The last piece, dropped when empty.
  if (lineStart < end) {
    const std::size_t len = static_cast<std::size_t>(end - lineStart);
    lines.emplace_back(lineStart, len < MaxLineLength ? len : MaxLineLength);
  }
  return lines;
}

std::string JoinLines(std::span<const std::string_view> lines) {
  std::size_t total = 0;
  for (auto line : lines) total += line.size() + 2;
  std::string text;
  text.reserve(total);
  for (auto line : lines) {
    text.append(line);
    text.append("\r\n", 2);
  }
  return text;
}

std::string TextFromFileBytes(std::string_view bytes) {
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
    bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  }
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32 + 16);
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // Copy up to the next break character in one piece; most text has only CR LF.
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    const char* q = cr ? cr : stop;
    text.append(p, static_cast<std::size_t>(q - p));
    if (q == end) break;
    text.append("\r\n", 2);
    p = (*q == '\r' && q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
  }
  return text;
}

}  // namespace zeilomat
