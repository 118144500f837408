// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Which file a drop brings, by one rule for the window and its text areas.

#include <QString>

class QMimeData;

namespace zeilomat::ui {

// The first of the drop's URLs that names a local file; empty when none does, and for data that
// carries no URLs at all (text dragged out of a text area).
QString DroppedFile(const QMimeData* mime);

}  // namespace zeilomat::ui
