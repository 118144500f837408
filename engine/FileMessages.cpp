// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/FileMessages.h"

namespace zeilomat {

std::string CleanErrorDescription(std::string_view description) {
  while (!description.empty()) {
    const char c = description.back();
    if (c != ' ' && c != '\r' && c != '\n' && c != '.') break;
    description.remove_suffix(1);
  }
  return std::string(description);
}

std::string OpenFailedMessage(std::string_view fullPath, std::string_view description) {
  return "Datei " + std::string(fullPath) +
         " kann nicht ge\xC3\xB6"
         "ffnet werden. " +
         CleanErrorDescription(description);
}

std::string CreateFailedMessage(std::string_view fullPath, std::string_view description) {
  return "Datei \"" + std::string(fullPath) + "\" kann nicht erstellt werden. " + CleanErrorDescription(description);
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Bytes of a UTF-8 sequence lie above the period too, as the characters they encode do.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

}  // namespace zeilomat
