// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextAreaMime.h"

#include "ui/TextArea.h"
#include "ui/TextBridge.h"

namespace zeilomat::ui {

namespace {

const QString PlainTextFormat = QStringLiteral("text/plain");
const QString Utf8TextFormat = QStringLiteral("text/plain;charset=utf-8");

// What another program gets of our bytes: the characters, as a string or as UTF-8.
QVariant PlainTextData(const QString& mimeType, QMetaType type, const std::string& bytes, bool utf8) {
  if (mimeType != PlainTextFormat) return {};
  // The X11 clipboard asks for bytes: UTF-8 straight away, no UTF-16 copy of a large text first.
  if (type.id() == QMetaType::QByteArray) return utf8 ? WellFormedUtf8(bytes) : Utf8OfEngineBytes(bytes);
  return utf8 ? FromUtf8Bytes(bytes) : FromEngineBytes(bytes);
}

// Our own bytes for an area of the given encoding.
std::string OwnBytes(const ByteMimeData& own, bool utf8) {
  // Code page text served as UTF-8 is already what a UTF-8 area takes.
  if (!own.IsUtf8() && utf8) {
    const QByteArray& served = own.Served();
    return std::string(BeforeNul(std::string_view(served.constData(), static_cast<std::size_t>(served.size()))));
  }
  std::string bytes = own.Bytes();
  bytes.resize(BeforeNul(bytes).size());
  if (own.IsUtf8() == utf8) return bytes;
  return Utf8ToCp1252Bytes(bytes);
}

}  // namespace

ByteMimeData::ByteMimeData(std::string_view bytes, bool utf8) : utf8_(utf8) {
  if (!utf8) {
    served_ = Utf8OfEngineBytes(bytes);
  } else if (IsWellFormedUtf8(bytes)) {
    served_ = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  } else {
    wellFormed_ = false;
    raw_ = std::string(bytes);
    served_ = WellFormedUtf8(bytes);
  }
}

std::string ByteMimeData::Bytes() const {
  if (!wellFormed_) return raw_;
  const std::string_view served(served_.constData(), static_cast<std::size_t>(served_.size()));
  return utf8_ ? std::string(served) : EngineBytesOfUtf8(served);
}

std::size_t ByteMimeData::BytesBeforeNul() const {
  if (!wellFormed_) return BeforeNul(raw_).size();
  const qsizetype nul = served_.indexOf('\0');
  const qsizetype end = nul < 0 ? served_.size() : nul;
  if (utf8_) return static_cast<std::size_t>(end);
  // A code page byte for every character.
  std::size_t characters = 0;
  for (qsizetype i = 0; i < end; ++i) characters += (static_cast<unsigned char>(served_[i]) & 0xC0) != 0x80;
  return characters;
}

QStringList ByteMimeData::formats() const { return {PlainTextFormat}; }
bool ByteMimeData::hasFormat(const QString& mimeType) const { return mimeType == PlainTextFormat; }
QVariant ByteMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != PlainTextFormat) return {};
  // Shared, not copied: the X11 clipboard asks for bytes, and gets the form made at the copy.
  if (type.id() == QMetaType::QByteArray) return served_;
  return QString::fromUtf8(served_);
}

QStringList SelectionMimeData::formats() const { return {PlainTextFormat}; }
bool SelectionMimeData::hasFormat(const QString& mimeType) const { return mimeType == PlainTextFormat; }
QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!area_) return {};
  return PlainTextData(mimeType, type, area_->selectedBytes(), area_->isUtf8());
}

bool HasPlainText(const QMimeData* mime) {
  return mime && (mime->hasFormat(PlainTextFormat) || mime->hasFormat(Utf8TextFormat));
}

std::string BytesOf(const QMimeData* mime, bool utf8) {
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) return OwnBytes(*own, utf8);
  if (!HasPlainText(mime)) return {};
  return utf8 ? ToUtf8PastedText(mime->text()) : ToPastedText(mime->text());
}

std::size_t TextLengthOf(const QMimeData* mime) {
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) return own->BytesBeforeNul();
  if (!HasPlainText(mime)) return 0;
  const QString text = mime->text();
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return static_cast<std::size_t>(nul < 0 ? text.size() : nul);
}

std::optional<std::string> BytesWithin(const QMimeData* mime, std::size_t capacity, bool utf8) {
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) {
    // Converted, a code page byte becomes up to three UTF-8 bytes: refused before that when even
    // the bytes are too many.
    if (own->BytesBeforeNul() > capacity) return std::nullopt;
    std::string bytes = OwnBytes(*own, utf8);
    if (bytes.size() > capacity) return std::nullopt;
    return bytes;
  }
  if (!HasPlainText(mime)) return std::string();
  // Each character becomes one byte or more, so a text of more characters than the capacity is
  // refused before it is converted. Offered as UTF-8, its lead bytes count the characters before
  // any is made; plain text comes as Qt's characters, of which a pair of surrogates makes one.
  QString text;
  if (mime->hasFormat(Utf8TextFormat)) {
    QByteArray utf8 = mime->data(Utf8TextFormat);
    if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0) utf8.truncate(nul);
    std::size_t characters = 0;
    for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > capacity) return std::nullopt;
    text = QString::fromUtf8(utf8);
  } else {
    text = mime->text();
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0) text.truncate(nul);
    if (static_cast<std::size_t>(text.size()) / 2 > capacity) return std::nullopt;
  }
  std::string bytes = utf8 ? ToUtf8AreaText(text) : ToEngineText(text);
  if (bytes.size() > capacity) return std::nullopt;
  return bytes;
}

}  // namespace zeilomat::ui
