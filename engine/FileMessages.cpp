// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/FileMessages.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>

namespace zeilomat {

namespace {

// The C library's own German words, for machines without a German locale. Tests hold each one
// against the C library's catalogue where a German locale can be made.
const char* TableText(int error) {
  // Umlauts are written out as UTF-8 bytes, so the result matches what ToUtf8 yields whatever
  // encoding this source is saved in.
  switch (error) {
    case EPERM:
      return "Die Operation ist nicht erlaubt";
    case ENOENT:
      // The constructor of GermanMessages compares the locale's answer with exactly this text, so
      // changing a letter here makes it drop a working German locale.
      return "Datei oder Verzeichnis nicht gefunden";
    case EINTR:
      return "Unterbrechung w\xC3\xA4hrend des Betriebssystemaufrufs";
    case EIO:
      return "Eingabe-/Ausgabefehler";
    case ENXIO:
      return "Kein passendes Ger\xC3\xA4t bzw. keine passende Adresse gefunden";
    case EBADF:
      return "Ung\xC3\xBCltiger Dateideskriptor";
    case EAGAIN:
      return "Die Ressource ist zur Zeit nicht verf\xC3\xBCgbar";
    case ENOMEM:
      return "Nicht gen\xC3\xBCgend Hauptspeicher verf\xC3\xBCgbar";
    case EACCES:
      return "Keine Berechtigung";
    case EBUSY:
      return "Das Ger\xC3\xA4t oder die Ressource ist belegt";
    case EEXIST:
      return "Die Datei existiert bereits";
    case EXDEV:
      // The literal is split because a hex escape takes in every hex digit that follows: "b" and
      // "e" of "ber" would become part of \xBC.
      return "Ung\xC3\xBCltiger Link \xC3\xBC"
             "ber Ger\xC3\xA4tegrenzen hinweg";
    case ENODEV:
      return "Kein passendes Ger\xC3\xA4t gefunden";
    case ENOTDIR:
      return "Ist kein Verzeichnis";
    case EISDIR:
      return "Ist ein Verzeichnis";
    case EINVAL:
      return "Das Argument ist ung\xC3\xBCltig";
    case ENFILE:
      return "Zu viele offene Dateien im System";
    case EMFILE:
      return "Zu viele offene Dateien";
    case ETXTBSY:
      return "Das Programm kann nicht ausgef\xC3\xBChrt oder ver\xC3\xA4ndert werden (busy)";
    case EFBIG:
      return "Die Datei ist zu gro\xC3\x9F";
    case ENOSPC:
      return "Auf dem Ger\xC3\xA4t ist kein Speicherplatz mehr verf\xC3\xBCgbar";
    case ESPIPE:
      return "Nicht erlaubter Seek";
    case EROFS:
      return "Das Dateisystem ist nur lesbar";
    case EMLINK:
      return "Zu viele Links";
    case EPIPE:
      return "Daten\xC3\xBC"
             "bergabe unterbrochen (broken pipe)";
    case ENAMETOOLONG:
      return "Der Dateiname ist zu lang";
    case ENOSYS:
      return "Die angeforderte Funktion ist nicht implementiert";
    case ENOTEMPTY:
      return "Das Verzeichnis ist nicht leer";
    case ELOOP:
      return "Zu viele Ebenen aus symbolischen Links";
    case EOVERFLOW:
      return "Der Wert ist zu gro\xC3\x9F f\xC3\xBCr den definierten Datentyp";
    case EOPNOTSUPP:
      return "Die Operation wird nicht unterst\xC3\xBCtzt";
    case ETIMEDOUT:
      return "Die Wartezeit f\xC3\xBCr die Verbindung ist abgelaufen";
    case ESTALE:
      return "Veraltete Dateizugriffsnummer (file handle)";
    case EDQUOT:
      return "Der zugewiesene Plattenplatz (Quota) ist \xC3\xBC"
             "berschritten";
    case ENOMEDIUM:
      return "Kein Medium gefunden";
    // Null tells GermanErrorText to go on to strerror.
    default:
      return nullptr;
  }
}

// The text in UTF-8; empty when it cannot be converted.
std::string ToUtf8(const char* text, const char* codeset) {
  if (std::strcmp(codeset, "UTF-8") == 0) return text;
  const iconv_t convert = iconv_open("UTF-8", codeset);
  // iconv_open reports failure as -1, not as null. The empty result sends the caller on to the
  // table.
  if (convert == reinterpret_cast<iconv_t>(-1)) return {};
  // A UTF-8 character has at most four bytes, hence four for each input byte.
  std::string in(text), out(in.size() * 4 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t fromLeft = in.size(), toLeft = out.size();
  // An invalid or cut-off sequence gives -1; a half-converted text is dropped rather than
  // returned.
  const bool done = iconv(convert, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) && fromLeft == 0;
  iconv_close(convert);
  if (!done) return {};
  // toLeft is the room iconv did not use. "Ungültiger" in ISO-8859-1 is 10 bytes, so out has 44;
  // 11 are written, 33 remain, and the text is cut to 11.
  out.resize(out.size() - toLeft);
  return out;
}

// Owns the locale handles behind GermanErrorText. They are separate locale objects, so the
// process's own locale is never switched.
class GermanMessages {
 public:
  GermanMessages() {
    // The yardstick for untranslated errors: Translated compares against this locale's text.
    english_ = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    // Whichever German locale the machine has; locale-gen often makes only one, and not always in
    // UTF-8.
    for (const char* name : {"de_DE.UTF-8",
                             "de_DE.utf8",
                             "de_DE@euro",
                             "de_DE.ISO-8859-1",
                             "de_DE.iso88591",
                             "de_DE.ISO-8859-15",
                             "de_DE.iso885915@euro",
                             "de_DE",
                             "de_AT.UTF-8",
                             "de_AT.utf8",
                             "de_AT@euro",
                             "de_AT",
                             "de_CH.UTF-8",
                             "de_CH.utf8",
                             "de_CH",
                             "de_LU.UTF-8",
                             "de_LU@euro",
                             "de_LU",
                             "de_BE.UTF-8",
                             "de_BE@euro",
                             "de_BE",
                             "de_LI.UTF-8",
                             "de_LI",
                             "de_IT.UTF-8",
                             "de_IT"}) {
      // LC_CTYPE is needed along with the messages, because it determines the codeset read below.
      const locale_t german = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (!german) continue;
      german_ = german;
      // Must be set before the check below, since Translated hands it to ToUtf8.
      codeset_ = nl_langinfo_l(CODESET, german);
      // LANGUAGE, or a missing catalogue, can make a German locale answer in another language.
      if (Translated(ENOENT) != TableText(ENOENT)) {
        freelocale(german_);
        // Null makes Translated return empty from now on and keeps the destructor from freeing the
        // handle a second time.
        german_ = static_cast<locale_t>(nullptr);
      }
      // The first locale that opens ends the search, even if the check has just dropped it; the
      // table answers then.
      break;
    }
  }
  ~GermanMessages() {
    if (german_) freelocale(german_);
    if (english_) freelocale(english_);
  }
  // A copy would free the same handles twice.
  GermanMessages(const GermanMessages&) = delete;
  GermanMessages& operator=(const GermanMessages&) = delete;

  // The locale's words for the error; empty without a German locale or where it has none.
  std::string Translated(int error) const {
    if (!german_) return {};
    const char* text = strerror_l(error, german_);
    // An error the catalogue does not translate comes back as the C locale has it.
    if (!text || (english_ && std::strcmp(text, strerror_l(error, english_)) == 0)) return {};
    return ToUtf8(text, codeset_.c_str());
  }

 private:
  // Null means that no usable German locale was found.
  locale_t german_ = static_cast<locale_t>(nullptr);
  locale_t english_ = static_cast<locale_t>(nullptr);
  // The character encoding of german_'s texts, as iconv_open takes it.
  std::string codeset_;
};

}  // namespace

const char* GermanErrorTableText(int error) { return TableText(error); }

// Tries the locale, then the table, then strerror, whose text follows the current locale and need
// not be German.
std::string GermanErrorText(int error) {
  // Built on the first call and kept until exit, so the locales are probed once.
  static const GermanMessages messages;
  if (std::string text = messages.Translated(error); !text.empty()) return text;
  if (const char* text = TableText(error)) return text;
  return std::strerror(error);
}

// An empty path stands for standard output. The result has no closing period, so
// OldContentKeptMessage can go on with ". Der alte Inhalt".
std::string WriteFailedMessage(std::string_view fullPath, std::string_view description) {
  const std::string what = fullPath.empty() ? std::string(StdoutName) : "Datei \"" + std::string(fullPath) + "\"";
  return std::string(MsgStreamWrite) + ": " + what + ". " + CleanErrorDescription(description);
}

std::string OldContentKeptMessage(std::string_view writeFailedMessage, std::string_view copyPath) {
  return std::string(writeFailedMessage) + ". Der alte Inhalt ist in \"" + std::string(copyPath) + "\" gesichert";
}

// Strips the tail only: "Fehler 1.2. \r\n" becomes "Fehler 1.2", and a text of nothing but these
// characters becomes empty.
std::string CleanErrorDescription(std::string_view description) {
  while (!description.empty()) {
    const char c = description.back();
    if (c != ' ' && c != '\r' && c != '\n' && c != '.') break;
    description.remove_suffix(1);
  }
  return std::string(description);
}

std::string OpenFailedMessage(std::string_view fullPath, std::string_view description) {
  // The literal breaks before "ffnet" because "f" is a hex digit and would extend \xB6.
  return "Datei " + std::string(fullPath) +
         " kann nicht ge\xC3\xB6"
         "ffnet werden. " +
         CleanErrorDescription(description);
}

std::string CreateFailedMessage(std::string_view fullPath, std::string_view description) {
  return "Datei \"" + std::string(fullPath) + "\" kann nicht erstellt werden. " + CleanErrorDescription(description);
}

// Adds a period if the last byte is above '.' (46): "t" (116) gets one, while '.', '!' and ')'
// stay as they are. The cast matters where char is signed: the last byte of "ß", 0x9F, would be
// negative there instead of 159.
std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Bytes of a UTF-8 sequence lie above the period too, as the characters they encode do.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

}  // namespace zeilomat
