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
#include <tuple>
#include <vector>

#include "cli/CliFiles.h"
#include "cli/InputFile.h"
#include "cli/OutputFile.h"
#include "cli/PartRunner.h"
#include "engine/Cp1252.h"
#include "engine/FileMessages.h"
#include "engine/Operations.h"
#include "engine/TextEncoding.h"
#include "engine/TextFormat.h"

namespace {

using namespace zeilomat;

// The status for parameters the engine's check refuses. ExitUsage covers errors in the call, a
// parameter that code page 1252 cannot hold, and every exception caught in main; success is a
// plain 0.
constexpr int ExitMessage = 1;
constexpr int ExitUsage = 2;

// UTF-8 text with its umlauts as hex escapes. A hex escape takes in every hex digit behind it, so
// a literal is closed and reopened where such a letter follows: "gepr\xC3\xBC" "ft" must not be
// joined, or the f would belong to the escape.
constexpr std::string_view HelpText =
    "Aufruf: zeilomat-cli OPERATION [-1|--text1 TEXT] [-2|--text2 TEXT] [-i|--ignore-case]\n"
    "                    [--encoding auto|utf-8|cp1252] [-o|--output DATEI] [DATEI|-]\n"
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
    "  --encoding KODIERUNG auto (Vorgabe), utf-8 oder cp1252 (Windows-1252), siehe unten\n"
    "  -o, --output DATEI   Ergebnis in DATEI schreiben (ersetzt sie erst, wenn alles geschrieben ist);\n"
    "                       -, /dev/stdout, /dev/fd/N: in diesen Deskriptor, was er auch ist\n"
    "  --list               alle Operationen mit ihren Parametern auflisten\n"
    "  --help               diese Hilfe\n"
    "  --version            Version\n"
    "\n"
    "Kodierung des Textes: utf-8 oder cp1252 (Codepage 1252, Bytes wie im Fenster). auto erkennt sie:\n"
    "eine Byte-Order-Mark ergibt UTF-8, ebenso g\xC3\xBCltiges UTF-8 mit einem Byte ab 0x80; reines ASCII\n"
    "ist UTF-8, wenn die Locale (LC_ALL, sonst LC_CTYPE, sonst LANG) UTF-8 nennt, sonst Codepage 1252;\n"
    "alles andere ist Codepage 1252. Eine Datei wird vorab ganz gepr\xC3\xBC"
    "ft, ein Datenstrom an\n"
    "seinem ersten Teil (ein sp\xC3\xA4teres ung\xC3\xBCltiges Byte bleibt einfach erhalten).\n"
    "In UTF-8 ist ein Zeichen ein Graphem-Cluster; ung\xC3\xBCltige Bytes bleiben Byte f\xC3\xBCr Byte\n"
    "erhalten, eine Byte-Order-Mark wird abgenommen und der Ausgabe wieder vorangestellt.\n"
    "Parameter sind in der Kodierung des Textes: f\xC3\xBCr UTF-8 unver\xC3\xA4ndert, f\xC3\xBCr Codepage 1252\n"
    "von UTF-8 dorthin umgewandelt.\n"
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

// Hands back the status, so that a caller can report and leave in one return statement.
int UsageError(const std::string& message) {
  PrintErr("zeilomat-cli: " + message + "\n\"zeilomat-cli --help\" zeigt den Aufruf.\n");
  return ExitUsage;
}

// Takes a number or a name and gives nothing for an unknown one. An argument of digits alone is
// settled as a number and does not go on to the name search.
std::optional<std::int32_t> ParseOperation(std::string_view arg) {
  // Digits alone are a number, leading zeros and all: "013" is 13 as "00" is 0.
  if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string_view::npos) {
    // "013" has its first other digit at 1, which leaves "13". For "000" the search finds nothing,
    // and the minimum picks the last position, 2, so that one "0" remains.
    const std::size_t first = std::min(arg.find_first_not_of('0'), arg.size() - 1);
    const std::string_view digits = arg.substr(first);
    // Checked before the conversion: with at most two digits left, stoi cannot overflow and throw,
    // however long the argument was.
    if (digits.size() > 2) return std::nullopt;
    const int value = std::stoi(std::string(digits));
    if (value < OperationCount) return value;
    return std::nullopt;
  }
  for (const auto& op : OperationCatalogue) {
    // Equal lengths are needed before the loop below, which indexes both names by the same i.
    // Upper and lower case count as the same there, so "replaceall" finds ReplaceAll.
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

// Gathers the whole list in one string and writes it in one go. Captions and labels are held in
// code page 1252 and converted on the way, so that the output is UTF-8 like the help text.
void PrintList() {
  std::string out;
  for (const auto& op : OperationCatalogue) {
    out += std::to_string(static_cast<int>(op.Kind));
    // Number and gap together take four columns: one digit with three spaces, or two digits with
    // two.
    out += (static_cast<int>(op.Kind) < 10 ? "   " : "  ");
    out += op.Name;
    // Pads the name to 26 columns: one of 10 letters gets 16 spaces. The subtraction is unsigned,
    // so a catalogue name must not be longer than 26.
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

// Auto leaves the decision to Run, which makes it from the input.
enum class EncodingChoice { Auto, Utf8, Cp1252 };

struct Arguments {
  std::int32_t kind = 0;
  bool matchCase = true;
  std::string text1, text2;  // as given, UTF-8
  EncodingChoice encoding = EncodingChoice::Auto;
  std::string input = "-";
  // Stays unset without --output, which is distinct from "-" given by the user; both are passed on
  // to OutputFile as they are.
  std::optional<std::string> output;
};

std::optional<EncodingChoice> ParseEncoding(std::string_view value) {
  std::string folded;
  for (const char c : value) folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (folded == "auto") return EncodingChoice::Auto;
  if (folded == "utf-8" || folded == "utf8") return EncodingChoice::Utf8;
  if (folded == "cp1252" || folded == "windows-1252") return EncodingChoice::Cp1252;
  return std::nullopt;
}

// Parses argv; returns an exit status when the call ends here.
std::optional<int> Parse(int argc, char** argv, Arguments& args) {
  // Operands in the order given: the operation, then the input. The views point into argv, which
  // outlives the parsing; what is kept beyond it is copied into args.
  std::vector<std::string_view> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" is an operand, not an option. The test for an empty argument has to stand before
    // arg[0], which an empty view does not have.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    // Behind "--" everything is an operand, so a file whose name starts with a dash can be given.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Ends the call at once: later arguments are not looked at, whereas an unknown option in front
    // of it has already been reported.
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
      args.matchCase = false;
      continue;
    }
    // Options with a value: "-1 TEXT", "--text1 TEXT" or "--text1=TEXT".
    std::string_view name = arg;
    // Unset is not the same as empty: "--text1=" gives an empty text, while a bare "--text1" takes
    // the next argument. The split is at the first "=", so "--text1=a=b" gives "a=b". Short
    // options are not split, which leaves "-1=x" an unknown option.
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
    else if (name == "--encoding")
      canonical = "--encoding";
    else
      return UsageError("unbekannte Option \"" + std::string(arg) + "\"");
    if (!value) {
      if (i + 1 >= argc) return UsageError("Option " + std::string(canonical) + " braucht einen Wert");
      // The next argument is taken whatever it looks like, so "--text1 -i" sets the text to "-i".
      // Advancing i keeps the loop from reading it again as an option.
      value = argv[++i];
    }
    if (canonical == "--output") {
      if (value->empty()) return UsageError("Option --output braucht einen Dateinamen");
      args.output = std::string(*value);
      continue;
    }
    if (canonical == "--encoding") {
      const auto choice = ParseEncoding(*value);
      if (!choice) return UsageError("unbekannte Kodierung \"" + std::string(*value) + "\" (auto, utf-8 oder cp1252)");
      // When an option is repeated, the last value stands.
      args.encoding = *choice;
      continue;
    }
    (canonical == "--text1" ? args.text1 : args.text2) = std::string(*value);
  }
  if (positional.empty()) return UsageError("keine OPERATION angegeben");
  if (positional.size() > 2)
    return UsageError(
        "h\xC3\xB6"
        "chstens eine Eingabedatei");
  // Resolved after the loop, so operation and options may come in any order, and a wrong option is
  // reported before a wrong operation.
  const auto kind = ParseOperation(positional[0]);
  if (!kind) return UsageError("unbekannte OPERATION \"" + std::string(positional[0]) + "\" (siehe --list)");
  args.kind = *kind;
  if (positional.size() == 2) args.input = std::string(positional[1]);
  return std::nullopt;
}

// Turns an engine message, which is in code page 1252 and may break its lines with CR, into UTF-8
// with LF for the terminal.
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
  // Uses the kind as an index, so the catalogue must list its entries in the order of their
  // numbers.
  const std::string name(OperationCatalogue[static_cast<std::size_t>(kind)].Name);
  PrintErr("zeilomat-cli: " + name + " braucht einen Text (--text1); es wurde nichts ausgegeben.\n");
  return ExitMessage;
}

// The parameters for a text in `encoding`: UTF-8 as given, code page 1252 converted from it.
// Nothing when a parameter has a character the code page lacks.
std::optional<OperationParams> ParamsFor(const Arguments& args, TextEncoding encoding, std::string* refused = nullptr) {
  OperationParams params;
  params.MatchCase = args.matchCase;
  params.Encoding = encoding;
  // This branch cannot fail, which RefusedEitherWay relies on when it dereferences the UTF-8
  // result without a test.
  if (encoding == TextEncoding::Utf8) {
    params.Text1 = args.text1;
    params.Text2 = args.text2;
    return params;
  }
  // Text 1 is converted first, so when both hold a character the code page lacks, --text1 is the
  // one named.
  for (const auto& [given, name, into] :
       {std::tuple{&args.text1, "--text1", &params.Text1}, std::tuple{&args.text2, "--text2", &params.Text2}}) {
    auto converted = Utf8ToCp1252(*given);
    if (!converted) {
      if (refused) *refused = name;
      return std::nullopt;
    }
    *into = std::move(*converted);
  }
  return params;
}

// The refusal of the parameters for a text in `encoding` (its exit status, told), or nothing when
// they are accepted.
std::optional<int> Refuse(const Arguments& args, TextEncoding encoding, OperationParams& params) {
  std::string name;
  auto made = ParamsFor(args, encoding, &name);
  // Counts as an error in the call (status 2), unlike a refusal by CheckParams, which gives 1.
  // params is left untouched here.
  if (!made) return UsageError("Parameter " + name + " enth\xC3\xA4lt ein Zeichen, das es in Codepage 1252 nicht gibt");
  params = std::move(*made);
  const ParamVerdict verdict = CheckParams(args.kind, params);
  if (verdict.Accepted) return std::nullopt;
  return verdict.Message ? ReportMessage(*verdict.Message) : ReportSilentRefusal(args.kind);
}

// Whether the parameters are refused alike in both encodings, so that the answer needs no look at
// the input.
bool RefusedEitherWay(const Arguments& args) {
  const auto utf8 = ParamsFor(args, TextEncoding::Utf8);
  const auto cp = ParamsFor(args, TextEncoding::Cp1252);
  // A character missing in the code page may still be fine in UTF-8, so the input has to decide.
  if (!cp) return false;
  const ParamVerdict a = CheckParams(args.kind, *utf8), b = CheckParams(args.kind, *cp);
  // Refusal in both is not enough: if the messages differ, the one to print depends on the
  // encoding. Two absent messages compare equal.
  return !a.Accepted && !b.Accepted && a.Message == b.Message;
}

// Hands out a part read ahead (to judge the encoding by) before the rest of the source.
class ReadAhead final : public cli::PartSource {
 public:
  // Keeps a reference to rest, which must outlive this object. ended says that the part read ahead
  // was the last or that there was none.
  ReadAhead(std::optional<cli::InputPart> first, bool ended, cli::PartSource& rest)
      : first_(std::move(first)), rest_(rest), ended_(ended) {}
  std::optional<cli::InputPart> Next() override {
    if (first_) {
      std::optional<cli::InputPart> part = std::move(first_);
      // A moved-from optional still counts as filled; without the reset the next call would hand
      // out an emptied part again instead of going on to the rest.
      first_.reset();
      return part;
    }
    // Keeps a source that has already given its last part from being asked once more.
    if (ended_) return std::nullopt;
    return rest_.Next();
  }
  void Interrupt() override { rest_.Interrupt(); }

 private:
  std::optional<cli::InputPart> first_;
  cli::PartSource& rest_;
  bool ended_;
};

// Auto falls to code page 1252 here; Run replaces that value with the detected encoding before
// using it on the input.
TextEncoding Chosen(EncodingChoice choice) {
  return choice == EncodingChoice::Utf8 ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

// The order matters: parameters are checked before the output is set up, and the output is
// committed after everything has been read and written. An exception on the way skips the commit
// and reaches main.
int Run(const Arguments& args) {
  // The checks do not look at the lines, so a refused run reads and writes nothing, unless the
  // answer depends on the encoding the input is found to have.
  OperationParams params;
  if (args.encoding != EncodingChoice::Auto || RefusedEitherWay(args)) {
    // With Auto this point is reached when both encodings give the same refusal, so either would
    // do, and the run ends in the next line.
    const TextEncoding encoding = args.encoding == EncodingChoice::Auto ? TextEncoding::Cp1252 : Chosen(args.encoding);
    if (const auto refused = Refuse(args, encoding, params)) return *refused;
  }

  cli::InputFile input(args.input);
  TextEncoding encoding = Chosen(args.encoding);
  bool bom = false;
  // Declared outside the branches because source points into one of these until RunParts returns.
  // readAhead refers to stream and comes after it, so it is destroyed first; the stream's
  // callbacks refer to input, which outlives them all.
  std::optional<cli::MemorySource> memory;
  std::optional<cli::StreamSource> stream;
  std::optional<ReadAhead> readAhead;
  cli::PartSource* source = nullptr;
  if (const auto mapped = input.Mapped()) {
    std::string_view bytes = *mapped;
    if (args.encoding == EncodingChoice::Auto) encoding = cli::DetectFileEncoding(bytes, LocaleNamesUtf8());
    // Applies to a chosen utf-8 as well as a detected one. Under code page 1252 the three bytes of
    // the mark stay in the text as ordinary characters.
    if (encoding == TextEncoding::Utf8) {
      const BomSplit split = StripUtf8Bom(bytes);
      bytes = split.text;
      bom = split.bom;
    }
    source = &memory.emplace(bytes, cli::DefaultPartBytes, encoding);
  } else {
    stream.emplace([&](char* buffer, std::size_t size) { return input.Read(buffer, size); }, cli::DefaultPartBytes,
                   [&] { return input.WouldWait(); }, [&] { input.Interrupt(); });
    source = &*stream;
    // Needs no look ahead, as there is neither an encoding to judge nor a mark to take off. It is
    // set before the first Next, so that long lines are cut by this encoding's measure from the
    // start.
    if (args.encoding == EncodingChoice::Cp1252) {
      stream->SetEncoding(TextEncoding::Cp1252);
    } else {
      // A stream is judged by its first part; what comes later is kept as it is.
      std::optional<cli::InputPart> first = stream->Next();
      const bool ended = !first || first->last;
      // A chosen utf-8 comes through this branch too, just for the byte order mark. An empty
      // stream is judged as an empty text.
      if (args.encoding == EncodingChoice::Auto)
        encoding = DetectEncoding(first ? first->bytes : std::string_view(), LocaleNamesUtf8()).encoding;
      // The first part was read while the encoding was open, with long lines kept as far as either
      // could need; from here on the parts follow the one found.
      stream->SetEncoding(encoding);
      if (first && encoding == TextEncoding::Utf8 && first->bytes.starts_with(Utf8Bom)) {
        // Moves the start of the view; the storage behind it stays with the part.
        first->bytes.remove_prefix(Utf8Bom.size());
        bom = true;
        // A part that held nothing but the mark is dropped, so RunParts gets no empty part. If it
        // was also the last, ended still makes ReadAhead report the end.
        if (first->bytes.empty()) first.reset();
      }
      source = &readAhead.emplace(std::move(first), ended, *stream);
    }
  }
  // For a chosen encoding params were filled and checked above; with Auto they can be made only
  // now that the encoding is known.
  if (args.encoding == EncodingChoice::Auto) {
    if (const auto refused = Refuse(args, encoding, params)) return *refused;
  }

  cli::OutputFile output(args.output);
  // Has to come before RunParts, whose pieces follow it in the output.
  if (bom) output.Write(Utf8Bom);
  const cli::EmitFunction emit = [&](std::span<const std::string> pieces) { output.Write(pieces); };
  cli::RunParts(args.kind, params, *source, emit);
  // Stands before Commit, so that an exception from this check keeps the output from being
  // committed.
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
  // Parsing is inside as well, since it allocates too. bad_alloc derives from std::exception, so
  // its handler must stand before the general one to be reached.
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
