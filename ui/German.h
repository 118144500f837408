// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The program speaks German whatever the user's locale: Qt's own texts (file dialogs, standard
// buttons, menus Qt builds) and the system's error descriptions.

#include <QString>

namespace zeilomat::ui {

// Installs Qt's German translations once; later calls do nothing. False when none were found.
bool InstallGermanTranslations();

// The system's description of errno value `error` in German, as the command line gives it
// (GermanErrorText).
QString GermanErrorDescription(int error);

}  // namespace zeilomat::ui
