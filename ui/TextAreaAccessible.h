// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// What a screen reader sees of a text area: the accessible interface (text, editable text,
// caret, selection, character boxes) and the notices of every change, each of the event class
// that its type promises (the AT-SPI bridge reads a TextUpdated event as a text update event).

#include <QString>
#include <span>

#include "ui/store/EditCore.h"

namespace zeilomat::ui {

class TextArea;

// Makes TextArea answer QAccessible::queryAccessibleInterface; once per program is enough.
void InstallTextAreaAccessibility();

// Notices, sent only while accessibility is active. Positions are the store's bytes; the events
// carry the interface's offsets.
// The changes are one command's, in the order made (each event tells of the text at its change).
void AccessibleTextChanged(TextArea* area, std::span<const TextChange> changes);
void AccessibleCaretMoved(TextArea* area, TextStore::Pos caret);
void AccessibleSelectionChanged(TextArea* area, TextStore::Pos from, TextStore::Pos to);
// The text as a listener's copy holds it (up to the events' length), before the bytes are read
// as other characters, and the notice that they are.
QString AccessibleText(TextArea* area);
void AccessibleTextReread(TextArea* area, const QString& before);

}  // namespace zeilomat::ui
