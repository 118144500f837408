#pragma once
// The one place where Qt text meets engine text (code page 1252 bytes).

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace zeilomat::ui {

// A character the code page lacks becomes '?' (a surrogate pair one '?'); CR LF, a lone CR, a
// lone LF and the paragraph separator U+2029 each become CR LF.
std::string ToEngineText(QStringView text);

// CR LF becomes one line break; every other byte its character.
QString FromEngineText(std::string_view bytes);
// Every byte its character, CR LF kept: the text as the clipboard gets it.
QString FromEngineBytes(std::string_view bytes);

}  // namespace zeilomat::ui
