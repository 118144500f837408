// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The editing core's characters for UTF-8 text: extended grapheme clusters, each ill-formed
// subpart one character, and words of letters and numbers in every script. Plain C++ over the
// engine, so that the core's tests use the rules the window uses.

#include "ui/store/EditCore.h"

namespace zeilomat::ui {

const CharacterRules& Utf8CharacterRules();

}  // namespace zeilomat::ui
