// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/DroppedFile.h"

#include <QMimeData>
#include <QUrl>

namespace zeilomat::ui {

// Takes the first local file among a drop's URLs, passing over web links before it; null data
// gives an empty string.
QString DroppedFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace zeilomat::ui
