#include "LineList.h"

namespace zeilomat {

LineList::LineList(std::initializer_list<std::string_view> lines) {
  for (auto line : lines) Add(line);
}

void LineList::Reserve(std::size_t lines, std::size_t bytes) {
  ends_.reserve(lines);
  text_.reserve(bytes + 2 * lines);
}

void LineList::Add(std::string_view line) {
  text_.append(line);
  EndLine();
}

char* LineList::AppendRaw(std::size_t n) {
  const std::size_t at = text_.size();
  text_.resize(at + n);
  return text_.data() + at;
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

std::vector<std::string> LineList::ToVector() const {
  return std::vector<std::string>(begin(), end());
}

}  // namespace zeilomat
