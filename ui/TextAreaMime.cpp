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
QVariant PlainTextData(const QString& mimeType, QMetaType type, const std::string& bytes) {
  if (mimeType != PlainTextFormat) return {};
  const QString text = FromEngineBytes(bytes);
  if (type.id() == QMetaType::QByteArray) return text.toUtf8();
  return text;
}

}  // namespace

QStringList ByteMimeData::formats() const { return {PlainTextFormat}; }
bool ByteMimeData::hasFormat(const QString& mimeType) const { return mimeType == PlainTextFormat; }
QVariant ByteMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  return PlainTextData(mimeType, type, bytes_);
}

QStringList SelectionMimeData::formats() const { return {PlainTextFormat}; }
bool SelectionMimeData::hasFormat(const QString& mimeType) const { return mimeType == PlainTextFormat; }
QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!area_) return {};
  return PlainTextData(mimeType, type, area_->selectedBytes());
}

bool HasPlainText(const QMimeData* mime) {
  return mime && (mime->hasFormat(PlainTextFormat) || mime->hasFormat(Utf8TextFormat));
}

std::string BytesOf(const QMimeData* mime) {
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) return own->Bytes();
  return HasPlainText(mime) ? ToEngineText(mime->text()) : std::string();
}

std::size_t TextLengthOf(const QMimeData* mime) {
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) return own->Bytes().size();
  return HasPlainText(mime) ? static_cast<std::size_t>(mime->text().size()) : 0;
}

}  // namespace zeilomat::ui
