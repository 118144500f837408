// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/Operations.h"

namespace zeilomat {

using R = ParamRole;
using K = OperationKind;

// Captions and labels are code page 1252 bytes (\xD6 = Ö, \xDC = Ü, \xF6 = ö, \xFC = ü).
const std::array<OperationInfo, OperationCount> OperationCatalogue = {{
    {K::DeleteCharsAtStart, "DeleteCharsAtStart", "#Zeichen am ANFANG jeder Zeile L\xD6SCHEN", R::Number, R::None,
     false, "Anzahl der zu l\xF6schenden Zeichen:", "", false},
    {K::DeleteCharsAtEnd, "DeleteCharsAtEnd", "#Zeichen am ENDE jeder Zeile L\xD6SCHEN", R::Number, R::None, false,
     "Anzahl der zu l\xF6schenden Zeichen:", "", false},
    {K::DeleteCharsBeforeChar, "DeleteCharsBeforeChar", " #Zeichen VOR einem bestimmten Zeichen L\xD6SCHEN", R::Number,
     R::OneChar, false, "Anzahl der zu l\xF6schenden Zeichen:", ".. direkt vor diesem Zeichen l\xF6schen:", true},
    {K::DeleteCharsAfterChar, "DeleteCharsAfterChar", " #Zeichen NACH einem bestimmten Zeichen L\xD6SCHEN", R::Number,
     R::OneChar, false, "Anzahl der zu l\xF6schenden Zeichen:", ".. direkt nach diesem Zeichen l\xF6schen:", true},
    {K::InsertAtStart, "InsertAtStart", "Zeichenkette am ANFANG jeder Zeile EINF\xDCGEN", R::Text, R::None, false,
     "einzuf\xFCgende Zeichenkette:", "", false},
    {K::InsertAtEnd, "InsertAtEnd", "Zeichenkette am ENDE jeder Zeile EINF\xDCGEN", R::Text, R::None, false,
     "einzuf\xFCgende Zeichenkette:", "", false},
    {K::InsertBeforeChar, "InsertBeforeChar", " Zeichenkette VOR einem bestimmten Zeichen EINF\xDCGEN", R::Text,
     R::OneChar, false, "Zeichenkette:", "vor diesen Zeichen einf\xFCgen:", true},
    {K::InsertAfterChar, "InsertAfterChar", " Zeichenkette NACH einem bestimmten Zeichen EINF\xDCGEN", R::Text,
     R::OneChar, false, "Zeichenkette:", "nach diesen Zeichen einf\xFCgen:", true},
    {K::DeleteAllBeforeChar, "DeleteAllBeforeChar", "Zeichenkette VOR einem bestimmten Zeichen L\xD6SCHEN", R::OneChar,
     R::None, false, "alles vor diesem Zeichen l\xF6schen:", "", true},
    {K::DeleteAllAfterChar, "DeleteAllAfterChar", "Zeichenkette NACH einem bestimmten Zeichen L\xD6SCHEN", R::OneChar,
     R::None, false, "alles nach diesem Zeichen l\xF6schen:", "", true},
    {K::ReplaceOncePerLine, "ReplaceOncePerLine", " Zeichenkette ersetzen (einmal pro Zeile)", R::Text, R::Text, true,
     "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:", true},
    {K::ReplaceAll, "ReplaceAll", " Zeichenkette ersetzen (immer)", R::Text, R::Text, true,
     "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:", true},
    {K::NumberLines, "NumberLines", "Zeilen nummerieren (1,2,3,...)", R::Text, R::None, false, "Trennzeichen:", "",
     false},
    {K::ToUpperCase, "ToUpperCase", " in GROSSBUCHSTABEN umwandeln", R::None, R::None, false, "", "", false},
    {K::ToLowerCase, "ToLowerCase", " in kleinbuchstaben umwandeln", R::None, R::None, false, "", "", false},
    {K::CapitalizeWords, "CapitalizeWords", "bei jedem Wort den 1. [B]uchstaben GROSS schreiben", R::None, R::None,
     false, "", "", false},
    {K::SortLines, "SortLines", " Zeilen alphabetisch sortieren  (a,b,c,...)", R::None, R::None, false, "", "", false},
    {K::DeleteLinesContaining, "DeleteLinesContaining", "Zeilen l\xF6schen, die folgende Zeichenkette BEINHALTEN",
     R::Text, R::None, true, "enthaltene Zeichenkette:", "", true},
    {K::DeleteLinesNotContaining, "DeleteLinesNotContaining",
     "Zeilen l\xF6schen, die folgende Zeichenkette NICHT BEINHALTEN", R::Text, R::None, true,
     "enthaltene Zeichenkette:", "", true},
}};

}  // namespace zeilomat
