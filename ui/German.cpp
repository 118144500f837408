// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/German.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstring>

namespace zeilomat::ui {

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

namespace {

locale_t GermanLocale() {
  static const locale_t german = [] {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_AT.UTF-8", "de_CH.UTF-8", "de_DE"}) {
      if (locale_t l = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return german;
}

// The C library's own German words, for machines without a German locale.
const char* TableText(int error) {
  switch (error) {
    case ENOENT:
      return "Datei oder Verzeichnis nicht gefunden";
    case EACCES:
      return "Keine Berechtigung";
    case EPERM:
      return "Die Operation ist nicht erlaubt";
    case EISDIR:
      return "Ist ein Verzeichnis";
    case ENOTDIR:
      return "Ist kein Verzeichnis";
    case EEXIST:
      return "Die Datei existiert bereits";
    case ENOSPC:
      return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    case EDQUOT:
      return "Der zugewiesene Plattenplatz (Quota) ist überschritten";
    case EROFS:
      return "Das Dateisystem ist nur lesbar";
    case EIO:
      return "Eingabe-/Ausgabefehler";
    case ENAMETOOLONG:
      return "Der Dateiname ist zu lang";
    case ELOOP:
      return "Zu viele Ebenen aus symbolischen Links";
    case EMFILE:
      return "Zu viele offene Dateien";
    case ENFILE:
      return "Zu viele offene Dateien im System";
    case ENOMEM:
      return "Nicht genügend Hauptspeicher verfügbar";
    case EFBIG:
      return "Die Datei ist zu groß";
    case ETXTBSY:
      return "Das Programm kann nicht ausgeführt oder verändert werden (busy)";
    case EBUSY:
      return "Das Gerät oder die Ressource ist belegt";
    case EINVAL:
      return "Das Argument ist ungültig";
    case ENXIO:
      return "Kein passendes Gerät bzw. keine passende Adresse gefunden";
    case ENODEV:
      return "Kein passendes Gerät gefunden";
    default:
      return nullptr;
  }
}

}  // namespace

QString GermanErrorDescription(int error) {
  if (const locale_t german = GermanLocale()) {
    const char* text = strerror_l(error, german);
    // A locale without the C library's German catalogue answers in English like the C locale.
    const locale_t c = newlocale(LC_MESSAGES_MASK, "C", static_cast<locale_t>(nullptr));
    const bool translated = text && c && std::strcmp(text, strerror_l(error, c)) != 0;
    if (c) freelocale(c);
    if (translated) return QString::fromUtf8(text);
  }
  if (const char* text = TableText(error)) return QString::fromUtf8(text);
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace zeilomat::ui
