// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The operation catalogue and the run protocol: lines and parameters in, lines or a message out.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LineList.h"
#include "engine/TextEncoding.h"

namespace zeilomat {

enum class OperationKind : std::int32_t {
  DeleteCharsAtStart = 0,
  DeleteCharsAtEnd,
  DeleteCharsBeforeChar,
  DeleteCharsAfterChar,
  InsertAtStart,
  InsertAtEnd,
  InsertBeforeChar,
  InsertAfterChar,
  DeleteAllBeforeChar,
  DeleteAllAfterChar,
  ReplaceOncePerLine,
  ReplaceAll,
  NumberLines,
  ToUpperCase,
  ToLowerCase,
  CapitalizeWords,
  SortLines,
  DeleteLinesContaining,
  DeleteLinesNotContaining,
};
inline constexpr std::int32_t OperationCount = 19;

struct OperationParams {
  std::string Text1;
  std::string Text2;
  bool MatchCase = true;
  // The encoding of the lines and of Text1 and Text2. In UTF-8 a character is a grapheme cluster:
  // counts, anchors and "one character" go by clusters.
  TextEncoding Encoding = TextEncoding::Cp1252;
};

struct TransformResult {
  LineList OutputLines;
  std::optional<std::string> Message;
};

// What an operation reads from a parameter field.
enum class ParamRole { None, Number, OneChar, Text };

struct OperationInfo {
  OperationKind Kind;
  std::string_view Name;     // the OperationKind name, ASCII
  std::string_view Caption;  // code page 1252, as the drop-down list shows it
  ParamRole Text1;
  ParamRole Text2;
  bool MatchCase;
  std::string_view Label1;  // code page 1252; empty when Text1 is not read
  std::string_view Label2;
  // True for the rules that search each line: TransformLines cuts a long list (ParallelMinLines in
  // Operations.cpp) into slices that run side by side. The other rules cost little more than
  // writing the output, which the join would do twice; the sort parallelises its keys itself.
  bool RunsInSlices;
};

extern const std::array<OperationInfo, OperationCount> OperationCatalogue;

// Parameter messages (code page 1252; \r is one carriage return between sentence and debug part).
inline constexpr std::string_view MsgCountTooSmall =
    "Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\r[ Debuginfo: (else) Zahl zu klein ]";
inline constexpr std::string_view MsgCountNotInteger =
    "Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\r[ Debuginfo: (except) Kein Integer-Wert ]";
inline constexpr std::string_view MsgNumberNotInteger = "Bitte geben Sie eine Zahl ein!\r[ Debuginfo: Edit1<>Int ]";
inline constexpr std::string_view MsgNumberAndCharMissing =
    "Bitte geben Sie eine Zahl und ein Zeichen ein!\r[ Debuginfo: Edit1=empty or Edit2=empty or "
    "|Edit2|<>1 or Edit1!=Int ]";
inline constexpr std::string_view MsgTextMissing = "Bitte Zeichenkette eingeben!\r[ Debuginfo: (else) Edit1=empty ]";
inline constexpr std::string_view MsgTextAndCharMissing =
    "Bitte Zeichenkette eingeben!\r[ Debuginfo: (else) Edit1=empty or Edit2=empty or |Edit2|<>1 ]";
inline constexpr std::string_view MsgSingleCharMissing =
    "Bitte nur ein Zeichen eingeben!\r[ Debuginfo: (else) Edit1=empty or |Edit1|<>1 ]";
inline constexpr std::string_view MsgOldTextMissing =
    "Bitte geben Sie eine (alte) Zeichenkette ein!\r[ Debuginfo: (else) Edit1=' ]";
inline constexpr std::string_view MsgFilterTextMissing =
    "Bitte eine Zeichenkette eingeben!\r[ Debuginfo: Edit1=empty ]";

// What the checks of `kind` decide before any line is read.
struct ParamVerdict {
  bool Accepted = true;
  std::optional<std::string> Message;  // set for a refusal with a message; empty for a silent one
};
// Refused silently: a kind outside 0..18, and DeleteLinesContaining with an empty Text1.
ParamVerdict CheckParams(std::int32_t kind, const OperationParams& params);

// Runs operation `kind` over `lines`. Parameters that CheckParams refuses give no lines and its
// message, if any; otherwise the lines and no message.
TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params);
TransformResult TransformLines(std::int32_t kind, const std::vector<std::string>& lines, const OperationParams& params);

// The same run over a part of a longer input whose first line is line `firstLineNumber` (from 1)
// of the whole; only NumberLines reads it. For every kind but SortLines, running the parts in
// order and joining their outputs gives the output of one run over the whole input.
TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params, std::int64_t firstLineNumber);

}  // namespace zeilomat
