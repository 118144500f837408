// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// A list of lines kept in one buffer: every line is stored followed by CR LF, so the whole list
// is already its text form and a million lines cost a handful of allocations.

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/internal/StringSpace.h"

namespace zeilomat {

class LineList {
 public:
  LineList() = default;
  LineList(std::initializer_list<std::string_view> lines);

  void Reserve(std::size_t lines, std::size_t bytes);

  // Appends one whole line.
  void Add(std::string_view line);
  // Closes the line written so far with CR LF and records its end.
  void EndLine();

  // Bulk writing for rules that know a bound of their output, without a capacity check per piece.
  // Prepare makes room for `bytes` more bytes and `lines` more lines and returns where they go;
  // the writer stores for each line its end offset (from `base`, just past its CR LF) in `ends`.
  // Commit keeps what was written, up to textEnd and endsEnd; nothing else may run in between.
  struct Space {
    char* base;  // Text().data()
    char* text;
    std::size_t* ends;
  };
  Space Prepare(std::size_t bytes, std::size_t lines);
  void Commit(const char* textEnd, const std::size_t* endsEnd);

  // The lines of all parts, in order, as one list; the parts are left empty.
  static LineList Join(std::span<LineList> parts);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const;

  // Every line followed by CR LF; the empty list gives "".
  const std::string& Text() const { return text_; }
  std::string TakeText() &&;

  std::vector<std::string> ToVector() const;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const LineList* list, std::size_t i) : list_(list), i_(i) {}
    std::string_view operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++i_;
      return t;
    }
    difference_type operator-(const const_iterator& o) const {
      return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_);
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const LineList* list_ = nullptr;
    std::size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, ends_.size()}; }

  bool operator==(const LineList& other) const { return text_ == other.text_ && ends_ == other.ends_; }

 private:
  std::string text_;
  // Offset just past each line's CR LF; grown unwritten, as Join and Prepare write what they add.
  std::vector<std::size_t, DefaultInitAllocator<std::size_t>> ends_;
};

}  // namespace zeilomat
