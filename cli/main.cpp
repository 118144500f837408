// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// zeilomat-cli: one run of a line operation over a file or a pipe, without the window.

#include <malloc.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliFiles.h"
#include "cli/InputFile.h"
#include "cli/OutputFile.h"
#include "cli/PartRunner.h"
#include "engine/Cp1252.h"
#include "engine/FileMessages.h"
#include "engine/Operations.h"

namespace {

using namespace zeilomat;

constexpr int ExitMessage = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view HelpText =
    "Aufruf: zeilomat-cli OPERATION [-1|--text1 TEXT] [-2|--text2 TEXT] [-i|--ignore-case]\n"
    "                    [-o|--output DATEI] [DATEI|-]\n"
    "        zeilomat-cli --list | --help | --version\n"
    "\n"
    "Wendet eine Zeilenoperation auf jede Zeile einer Textdatei an (ohne DATEI oder mit -\n"
    "auf die Standardeingabe) und schreibt das Ergebnis mit CR LF nach jeder Zeile auf die\n"
    "Standardausgabe oder in DATEI.\n"
    "\n"
    "  OPERATION            Nummer 0 bis 18 (f\xC3\xBChrende Nullen z\xC3\xA4hlen nicht: 013 ist 13)\n"
    "                       oder Name (z. B. ReplaceAll), siehe --list\n"
    "  -1, --text1 TEXT     erster Parameter (Text 1)\n"
    "  -2, --text2 TEXT     zweiter Parameter (Text 2)\n"
    "  -i, --ignore-case    Gro\xC3\x9F- und Kleinschreibung nicht beachten\n"
    "  -o, --output DATEI   Ergebnis in DATEI schreiben (ersetzt sie erst, wenn alles geschrieben ist);\n"
    "                       -, /dev/stdout, /dev/fd/N: in diesen Deskriptor, was er auch ist\n"
    "  --list               alle Operationen mit ihren Parametern auflisten\n"
    "  --help               diese Hilfe\n"
    "  --version            Version\n"
    "\n"
    "Texte sind Bytes der Codepage 1252; Parameter werden von UTF-8 dorthin umgewandelt.\n"
    "Eine Zeile wird wie im Fenster auf 4096 Zeichen gek\xC3\xBCrzt.\n"
    "\n"
    "Die Eingabe wird in Teilen verarbeitet; jeder Teil wird geschrieben, sobald er fertig ist.\n"
    "Durch eine Pipe bleibt der Speicherbedarf unter 64 MiB; SortLines braucht h\xC3\xB6"
    "chstens\n"
    "so viel wie die Eingabe, 24 Bytes je Zeile und 64 MiB.\n"
    "\n"
    "Exit-Status: 0 Erfolg, 1 Parameter abgelehnt (nichts ausgegeben), 2 Aufruf- oder Dateifehler.\n";

void PrintErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int UsageError(const std::string& message) {
  PrintErr("zeilomat-cli: " + message + "\n\"zeilomat-cli --help\" zeigt den Aufruf.\n");
  return ExitUsage;
}

std::optional<std::int32_t> ParseOperation(std::string_view arg) {
  // Digits alone are a number, leading zeros and all: "013" is 13 as "00" is 0.
  if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string_view::npos) {
    const std::size_t first = std::min(arg.find_first_not_of('0'), arg.size() - 1);
    const std::string_view digits = arg.substr(first);
    if (digits.size() > 2) return std::nullopt;
    const int value = std::stoi(std::string(digits));
    if (value < OperationCount) return value;
    return std::nullopt;
  }
  for (const auto& op : OperationCatalogue) {
    if (op.Name.size() != arg.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < arg.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(op.Name[i])) == std::tolower(static_cast<unsigned char>(arg[i]));
    if (same) return static_cast<std::int32_t>(op.Kind);
  }
  return std::nullopt;
}

std::string_view RoleText(ParamRole role) {
  switch (role) {
    case ParamRole::Number:
      return "Zahl";
    case ParamRole::OneChar:
      return "ein Zeichen";
    case ParamRole::Text:
      return "Text";
    case ParamRole::None:
      break;
  }
  return "";
}

void PrintList() {
  std::string out;
  for (const auto& op : OperationCatalogue) {
    out += std::to_string(static_cast<int>(op.Kind));
    out += (static_cast<int>(op.Kind) < 10 ? "   " : "  ");
    out += op.Name;
    out += std::string(26 - op.Name.size(), ' ');
    out += "\"" + Cp1252ToUtf8(op.Caption) + "\"";
    std::vector<std::string> reads;
    if (op.Text1 != ParamRole::None)
      reads.push_back("--text1 (" + std::string(RoleText(op.Text1)) + ": " + Cp1252ToUtf8(op.Label1) + ")");
    if (op.Text2 != ParamRole::None)
      reads.push_back("--text2 (" + std::string(RoleText(op.Text2)) + ": " + Cp1252ToUtf8(op.Label2) + ")");
    if (op.MatchCase) reads.push_back("--ignore-case");
    out += "\n      liest: ";
    if (reads.empty()) out += "nichts";
    for (std::size_t i = 0; i < reads.size(); ++i) out += (i ? ", " : "") + reads[i];
    out += "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

struct Arguments {
  std::int32_t kind = 0;
  OperationParams params;
  std::string input = "-";
  std::optional<std::string> output;
};

// Parses argv; returns an exit status when the call ends here.
std::optional<int> Parse(int argc, char** argv, Arguments& args) {
  std::vector<std::string_view> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fwrite(HelpText.data(), 1, HelpText.size(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("zeilomat-cli %s\n", ZEILOMAT_VERSION);
      return 0;
    }
    if (arg == "--list") {
      PrintList();
      return 0;
    }
    if (arg == "-i" || arg == "--ignore-case") {
      args.params.MatchCase = false;
      continue;
    }
    // Options with a value: "-1 TEXT", "--text1 TEXT" or "--text1=TEXT".
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    std::string_view canonical;
    if (name == "-1" || name == "--text1")
      canonical = "--text1";
    else if (name == "-2" || name == "--text2")
      canonical = "--text2";
    else if (name == "-o" || name == "--output")
      canonical = "--output";
    else
      return UsageError("unbekannte Option \"" + std::string(arg) + "\"");
    if (!value) {
      if (i + 1 >= argc) return UsageError("Option " + std::string(canonical) + " braucht einen Wert");
      value = argv[++i];
    }
    if (canonical == "--output") {
      if (value->empty()) return UsageError("Option --output braucht einen Dateinamen");
      args.output = std::string(*value);
      continue;
    }
    auto converted = Utf8ToCp1252(*value);
    if (!converted)
      return UsageError("Parameter " + std::string(canonical) +
                        " enth\xC3\xA4lt ein Zeichen, das es in Codepage 1252 nicht gibt");
    (canonical == "--text1" ? args.params.Text1 : args.params.Text2) = std::move(*converted);
  }
  if (positional.empty()) return UsageError("keine OPERATION angegeben");
  if (positional.size() > 2)
    return UsageError(
        "h\xC3\xB6"
        "chstens eine Eingabedatei");
  const auto kind = ParseOperation(positional[0]);
  if (!kind) return UsageError("unbekannte OPERATION \"" + std::string(positional[0]) + "\" (siehe --list)");
  args.kind = *kind;
  if (positional.size() == 2) args.input = std::string(positional[1]);
  return std::nullopt;
}

int ReportMessage(std::string_view text) {
  std::string message = Cp1252ToUtf8(text);
  for (char& c : message)
    if (c == '\r') c = '\n';
  PrintErr(message + "\n");
  return ExitMessage;
}

// The engine refuses some parameters without a word (the window then shows an empty output);
// a script is told, and its file is not emptied.
int ReportSilentRefusal(std::int32_t kind) {
  const std::string name(OperationCatalogue[static_cast<std::size_t>(kind)].Name);
  PrintErr("zeilomat-cli: " + name + " braucht einen Text (--text1); es wurde nichts ausgegeben.\n");
  return ExitMessage;
}

int Run(const Arguments& args) {
  // The checks do not look at the lines, so a refused run reads and writes nothing.
  const ParamVerdict verdict = CheckParams(args.kind, args.params);
  if (!verdict.Accepted) return verdict.Message ? ReportMessage(*verdict.Message) : ReportSilentRefusal(args.kind);

  cli::InputFile input(args.input);
  cli::OutputFile output(args.output);
  const cli::EmitFunction emit = [&](std::span<const std::string> pieces) { output.Write(pieces); };
  if (const auto bytes = input.Mapped()) {
    cli::MemorySource source(*bytes);
    cli::RunParts(args.kind, args.params, source, emit);
  } else {
    cli::StreamSource source([&](char* buffer, std::size_t size) { return input.Read(buffer, size); },
                             cli::DefaultPartBytes, [&] { return input.WouldWait(); }, [&] { input.Interrupt(); });
    cli::RunParts(args.kind, args.params, source, emit);
  }
  input.CheckComplete();
  output.Commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit then fails a write like a full disk does, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The buffers of one part are freed and asked for again part after part: keeping them in the
  // heap instead of handing them back to the system saves the faults of fresh memory each time.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Each arena of another thread reserves 64 MiB of address space up front: under a limit those
  // reservations would take the room the run's buffers need.
  if (cli::AddressSpaceLeft() != SIZE_MAX) mallopt(M_ARENA_MAX, 1);
  try {
    Arguments args;
    if (const auto done = Parse(argc, argv, args)) return *done;
    return Run(args);
  } catch (const cli::FileError& e) {
    PrintErr(std::string(e.what()) + "\n");
    return ExitUsage;
  } catch (const std::bad_alloc&) {
    PrintErr(std::string(MsgOutOfMemory) + "\n");
    return ExitUsage;
  } catch (const std::exception& e) {
    PrintErr(std::string("zeilomat-cli: interner Fehler: ") + e.what() + "\n");
    return ExitUsage;
  } catch (...) {
    PrintErr("zeilomat-cli: interner Fehler\n");
    return ExitUsage;
  }
}
