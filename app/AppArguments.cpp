// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "app/AppArguments.h"

#include <QFile>
#include <QTimer>
#include <cstdio>
#include <string_view>
#include <vector>

#include "ui/ErrorBox.h"
#include "ui/UFZeilomat.h"

namespace zeilomat::app {

namespace {

constexpr int ExitUsage = 2;

constexpr std::string_view Synopsis =
    "Aufruf: zeilomat [DATEI]\n"
    "        zeilomat --help | --version\n";

constexpr std::string_view Description =
    "\n"
    "\xC3\x96"
    "ffnet das Fenster von Zeilomat; mit DATEI steht deren Text gleich im Eingabefeld,\n"
    "wie nach \"Textdatei laden\".\n"
    "\n"
    "  -h, --help   diese Hilfe\n"
    "  --version    Version\n"
    "  --           beendet die Optionen; ein Argument danach ist DATEI\n"
    "\n"
    "Die Optionen von Qt (-platform, -style, ...) nimmt zeilomat nicht an; die Plattform\n"
    "w\xC3\xA4hlt die Umgebungsvariable QT_QPA_PLATFORM.\n"
    "Ohne Anzeige arbeitet zeilomat-cli mit denselben Operationen.\n"
    "\n"
    "Exit-Status: 0 Fenster geschlossen, 1 keine Anzeige, 2 Aufruffehler.\n";

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int UsageError(const std::string& message) {
  Print(stderr, "zeilomat: " + message + "\n");
  Print(stderr, Synopsis);
  return ExitUsage;
}

}  // namespace

std::optional<int> ParseArguments(int argc, const char* const* argv, StartRequest& request) {
  std::vector<std::string_view> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || (!arg.empty() && arg[0] != '-')) {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      Print(stdout, Synopsis);
      Print(stdout, Description);
      return 0;
    } else if (arg == "--version") {
      Print(stdout, "zeilomat " ZEILOMAT_VERSION "\n");
      return 0;
    } else if (arg.empty()) {
      return UsageError("leerer Dateiname");
    } else if (arg == "-") {
      // "-" is standard input for zeilomat-cli; the window has no use for a pipe.
      return UsageError("zeilomat liest keine Standardeingabe (eine Datei namens - als ./- angeben)");
    } else {
      return UsageError("unbekannte Option \"" + std::string(arg) + "\"");
    }
  }
  if (files.size() > 1)
    return UsageError(
        "h\xC3\xB6"
        "chstens eine DATEI");
  if (files.size() == 1) {
    if (files[0].empty()) return UsageError("leerer Dateiname");
    request.file = std::string(files[0]);
  }
  return std::nullopt;
}

void ShowWindow(TFZeilomat& window, const StartRequest& request) {
  window.show();
  if (!request.file) return;
  // Queued, so that the error box of a failed load opens over the window, not before it.
  const QString path = QFile::decodeName(request.file->c_str());
  QTimer::singleShot(0, &window, [&window, path] { ui::RunHandler(&window, [&] { window.LoadFile(path); }); });
}

}  // namespace zeilomat::app
