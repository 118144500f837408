#include "LineList.h"

#include "MemoryAdvice.h"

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

LineList::Space LineList::Prepare(std::size_t bytes, std::size_t lines) {
  const std::size_t textAt = text_.size();
  const std::size_t endsAt = ends_.size();
  if (text_.capacity() - textAt < bytes || ends_.capacity() - endsAt < lines) Reserve(endsAt + lines, textAt + bytes);
  text_.resize(textAt + bytes);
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
