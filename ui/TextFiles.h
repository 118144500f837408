#pragma once
// Loading and saving text files for the window. Failures throw FileError with the German message.

#include <QString>
#include <stdexcept>

namespace zeilomat::ui {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Characters the input area holds at most (a 100 MB file fits with room to spare).
inline constexpr qsizetype MemoCapacity = 128 * 1024 * 1024;

// The file's bytes by the text-file reading rule, as text with '\n' breaks, for the input area.
// Throws the open message, "Zu wenig Arbeitsspeicher" or "Text überschreitet Memo-Kapazität".
QString LoadTextFile(const QString& path, qsizetype capacity = MemoCapacity);

// Writes text (CR LF breaks) as code page 1252 bytes through a temporary file that replaces path
// only when everything is written, so a failure leaves an existing file as it was.
// Throws the create message or "Stream-Schreibfehler".
void SaveTextFile(const QString& path, const QString& text);

}  // namespace zeilomat::ui
