// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Accessibility in the window tests: switched on as a screen reader switches it on, and every
// event checked to be of the class its type promises, as Qt's AT-SPI bridge casts it unchecked.
// With ZEILOMAT_TEST_ACCESSIBLE=1 every window test program runs so, failing on a wrong event.

class QAccessibleEvent;

// Makes QAccessible::isActive() true, so that the widgets send their events (QAccessible's
// setActive alone tells only the observers, not the platform, on the offscreen platform).
void ActivateAccessibility();

// Whether the event is of the class its type promises (TextUpdated a QAccessibleTextUpdateEvent,
// ...) and, for a text event of a text area, comes with a text interface and a caret inside the
// text.
bool EventIsWellFormed(QAccessibleEvent* event);
