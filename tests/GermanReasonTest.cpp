// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The system's reasons in German, whatever German locale the machine has, if any. CTest runs this
// program once as the machine is and once for each kind of German locale, made in a private
// LOCPATH; ZEILOMAT_TEST_GERMAN then says which way the words must come: "utf8" and "latin1"
// through such a locale, "table" without any, or with one that LANGUAGE turns to French.

#include <locale.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/FileMessages.h"

namespace {

std::string Expected() {
  const char* way = std::getenv("ZEILOMAT_TEST_GERMAN");
  return way ? way : "";
}

struct ReasonRow {
  int error;
  const char* text;
};

// The words the error boxes and the command line show most, with every umlaut and ß among them.
constexpr ReasonRow Common[] = {
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Die Operation ist nicht erlaubt"},
    {EISDIR, "Ist ein Verzeichnis"},
    {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {EROFS, "Das Dateisystem ist nur lesbar"},
    {EFBIG, "Die Datei ist zu groß"},
    {ELOOP, "Zu viele Ebenen aus symbolischen Links"},
    {EXDEV, "Ungültiger Link über Gerätegrenzen hinweg"},
    {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    {EDQUOT, "Der zugewiesene Plattenplatz (Quota) ist überschritten"},
};

TEST(GermanReason, CommonErrorsInGerman) {
  for (const ReasonRow& row : Common) EXPECT_EQ(zeilomat::GermanErrorText(row.error), row.text) << row.error;
}

// An error beyond the table tells which way the words came.
TEST(GermanReason, ComesTheExpectedWay) {
  const std::string way = Expected();
  if (way.empty()) GTEST_SKIP() << "the machine's own locales: either way is right";
  const std::string text = zeilomat::GermanErrorText(ESRCH);
  if (way == "table")
    EXPECT_EQ(text, std::strerror(ESRCH)) << "no German locale: the C library's own text";
  else
    EXPECT_EQ(text, "Kein passender Prozess gefunden") << way;
}

// Through a German locale, every error the table holds gives the table's words: the conversion
// from the locale's code set is right, and the table says what the C library says.
TEST(GermanReason, LocaleAndTableAgree) {
  const std::string way = Expected();
  if (way != "utf8" && way != "latin1") GTEST_SKIP() << "needs a German locale";
  int compared = 0;
  for (int error = 1; error < 200; ++error) {
    const char* table = zeilomat::GermanErrorTableText(error);
    if (!table) continue;
    EXPECT_EQ(zeilomat::GermanErrorText(error), table) << error;
    ++compared;
  }
  EXPECT_GE(compared, 30);
}

// The table is the C library's catalogue word for word, held against it where nothing is
// converted.
TEST(GermanReason, TableIsTheCLibrarysWords) {
  if (Expected() != "utf8") GTEST_SKIP() << "needs the German UTF-8 locale";
  const locale_t german = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_TRUE(german) << "LOCPATH holds no de_DE.UTF-8";
  for (int error = 1; error < 200; ++error) {
    const char* table = zeilomat::GermanErrorTableText(error);
    if (!table) continue;
    EXPECT_STREQ(table, strerror_l(error, german)) << error;
  }
  freelocale(german);
}

TEST(GermanReason, MessagesNamingTheFile) {
  EXPECT_EQ(zeilomat::WriteFailedMessage("/tmp/a b.txt", "Die Datei ist zu groß."),
            "Stream-Schreibfehler: Datei \"/tmp/a b.txt\". Die Datei ist zu groß");
  EXPECT_EQ(zeilomat::WriteFailedMessage("", "Eingabe-/Ausgabefehler"),
            "Stream-Schreibfehler: Standardausgabe. Eingabe-/Ausgabefehler");
  EXPECT_EQ(zeilomat::OldContentKeptMessage("Stream-Schreibfehler: Datei \"/x\". E", "/run/c"),
            "Stream-Schreibfehler: Datei \"/x\". E. Der alte Inhalt ist in \"/run/c\" gesichert");
}

}  // namespace
