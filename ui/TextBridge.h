#pragma once
// The one place where Qt text meets engine text (code page 1252 bytes).

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace zeilomat::ui {

// A character the code page lacks becomes '?'; the block separator of a text area (U+2029)
// becomes CR LF.
std::string ToEngineText(QStringView text);

// CR LF becomes one line break; every other byte its character.
QString FromEngineText(std::string_view bytes);

// The whole text of an area with CR LF between its lines, exactly as it stands (toPlainText
// would turn no-break spaces into blanks).
QString AreaText(const QPlainTextEdit* area);
std::string AreaEngineText(const QPlainTextEdit* area);

}  // namespace zeilomat::ui
