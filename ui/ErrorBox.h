// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The top-level place where failures that no handler catches are shown, and the standard boxes.

#include <QString>
#include <exception>
#include <utility>

#include "ZeilomatConfig.h"

class QWidget;

namespace zeilomat::ui {

inline const QString ApplicationTitle = QStringLiteral("Zeilomat v") + QString::fromUtf8(config::Version);

// The standard error box: critical icon, the application title, OK.
void ShowErrorBox(QWidget* parent, const QString& message);

// Shows the failure in flight (FileError, out of memory, anything else).
void ShowCurrentException(QWidget* parent);

// Runs an event handler; what it throws ends the handler and is shown in the error box, the way
// uncaught failures of an event are shown. Exceptions never unwind through Qt's own frames.
template <typename Handler>
void RunHandler(QWidget* parent, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ShowCurrentException(parent);
  }
}

// The run's message box: no icon, the application title, the message with its carriage return as
// a second line, one button "OK", centred on the screen.
void ShowMessageBox(QWidget* parent, const QString& message);

}  // namespace zeilomat::ui
