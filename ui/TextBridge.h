// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The one place where Qt text meets engine text (code page 1252 bytes).

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

#include "ui/store/TextStore.h"

namespace zeilomat::ui {

// A character the code page lacks becomes '?' (a surrogate pair one '?'); CR LF, a lone CR, a
// lone LF and the paragraph separator U+2029 each become CR LF.
std::string ToEngineText(QStringView text);

// Text that comes whole from elsewhere (a paste, a drop) ends before its first NUL, as a loaded
// file's text does: saved and loaded again, it is the text it was.
std::string_view BeforeNul(std::string_view bytes);
std::string ToPastedText(QStringView text);

// CR LF becomes one line break; every other byte its character.
QString FromEngineText(std::string_view bytes);
// Every byte its character, CR LF kept: the text as the clipboard gets it.
QString FromEngineBytes(std::string_view bytes);
// The same characters as UTF-8, made straight from the bytes: what another program reads of the
// clipboard, without the characters in between.
QByteArray Utf8OfEngineBytes(std::string_view bytes);

// The character a byte stands for in the areas' code page.
char16_t CharOfByte(unsigned char byte);

// The lines the line model makes of a store's text (text: the store's bytes in one piece): its
// breaks are CR LF only, the empty piece after a last break is dropped and each line is cut to the
// model's length.
std::vector<std::string_view> ModelLines(const TextStore& store, std::string_view text);

}  // namespace zeilomat::ui
