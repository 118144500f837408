// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/rules/Utf8Rules.h"

#include <unicode/uchar.h>

#include "engine/TextEncoding.h"
#include "engine/Utf8Chars.h"

namespace zeilomat::ui {

namespace {

class Utf8Rules final : public CharacterRules {
 public:
  std::size_t Next(std::string_view text, std::size_t pos) const override { return NextCharBoundary(text, pos); }
  std::size_t Previous(std::string_view text, std::size_t pos) const override {
    return PreviousCharBoundary(text, pos);
  }
  bool IsBoundary(std::string_view text, std::size_t pos) const override { return IsCharBoundary(text, pos); }
  // Letters (L*) and numbers (N*), as the code page's word bytes are chosen, so that text of the
  // code page's repertoire splits into the same words in both encodings.
  bool IsWord(std::string_view character) const override {
    if (character.empty()) return false;
    const Utf8Unit unit = NextUtf8Unit(character.data(), character.data() + character.size());
    if (!unit.valid) return false;
    if (unit.code == U'_') return true;
    return (U_GET_GC_MASK(static_cast<UChar32>(unit.code)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
  }
};

}  // namespace

const CharacterRules& Utf8CharacterRules() {
  static const Utf8Rules rules;
  return rules;
}

}  // namespace zeilomat::ui
