// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/German.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "engine/FileMessages.h"

namespace zeilomat::ui {

// Loads and installs Qt's German texts on the first call and keeps the result, so a failed load is
// not retried; the application object must already exist, as it owns the translator.
bool InstallGermanTranslations() {
  static const bool installed = [] {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
  }();
  return installed;
}

// Only converts the engine's UTF-8 text to a QString.
QString GermanErrorDescription(int error) { return QString::fromStdString(GermanErrorText(error)); }

}  // namespace zeilomat::ui
