// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The clipboard and drag data of the text areas.

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace zeilomat::ui {

class TextArea;

// The text a copy or a drag hands out: its bytes are taken at once, the characters made only
// when another program asks for them, so copying a million lines costs one memcpy.
class ByteMimeData : public QMimeData {
 public:
  // utf8: the bytes are UTF-8 (else code page 1252), so that a paste elsewhere can convert them.
  explicit ByteMimeData(std::string bytes, bool utf8 = false) : bytes_(std::move(bytes)), utf8_(utf8) {}
  const std::string& Bytes() const { return bytes_; }
  bool IsUtf8() const { return utf8_; }

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::string bytes_;
  bool utf8_ = false;
};

// The X11 primary selection: whatever is selected when another program asks.
class SelectionMimeData : public QMimeData {
 public:
  explicit SelectionMimeData(TextArea* area) : area_(area) {}
  const TextArea* Area() const { return area_; }

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  QPointer<TextArea> area_;
};

// Whether the data holds plain text in any form QMimeData::text() reads ("text/plain" or only
// "text/plain;charset=utf-8", as some programs offer it); a list of URLs alone is no text here.
bool HasPlainText(const QMimeData* mime);
// The data's text as bytes of an area in UTF-8 (utf8) or the code page, up to its first NUL: our
// own bytes as they are (converted when they are of the other encoding: to UTF-8 without loss, to
// the code page with '?'), anyone else's text converted.
std::string BytesOf(const QMimeData* mime, bool utf8 = false);
// How many characters a paste of the data would insert, without making the characters of our own.
std::size_t TextLengthOf(const QMimeData* mime);
// As BytesOf, or nothing when the bytes would pass `capacity`. Another program's text is fetched
// once and refused by its length before it is converted.
std::optional<std::string> BytesWithin(const QMimeData* mime, std::size_t capacity, bool utf8 = false);

}  // namespace zeilomat::ui
