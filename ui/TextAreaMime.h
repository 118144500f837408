// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The clipboard and drag data of the text areas.

#include <QByteArray>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

namespace zeilomat::ui {

class TextArea;

// The text a copy or a drag hands out, held once in the form another program reads (well-formed
// UTF-8, made at once on threads): a request shares that form instead of building one, so a large
// copy costs one text's memory however often it is read. Our own paste gets the bytes back from
// it exactly; only UTF-8 with ill-formed bytes, which the served form cannot give back, is held
// as its bytes too.
class ByteMimeData : public QMimeData {
 public:
  // utf8: the bytes are UTF-8 (else code page 1252), so that a paste elsewhere can convert them.
  explicit ByteMimeData(std::string_view bytes, bool utf8 = false);
  // The bytes as they were copied, and how many come before the first NUL.
  std::string Bytes() const;
  std::size_t BytesBeforeNul() const;
  bool IsUtf8() const { return utf8_; }
  // The UTF-8 another program gets.
  const QByteArray& Served() const { return served_; }

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  QByteArray served_;
  std::string raw_;  // UTF-8 with ill-formed bytes: the bytes themselves
  bool utf8_ = false;
  bool wellFormed_ = true;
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
