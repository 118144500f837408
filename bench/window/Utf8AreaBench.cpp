// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The text area in UTF-8: a screen of mixed scripts painted (the first time and again), a key at
// the end of a million lines with its paint, and a key at the start of a line of 100,000
// characters. Each step is timed from the event to the painted result; the median and the
// slowest of the rounds are shown beside the code page's time for the same bytes.
//   QT_QPA_PLATFORM=offscreen utf8_area_bench [LINES]

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/TextArea.h"

using zeilomat::ui::TextArea;

namespace {

const char* const Samples[] = {
    "Gr\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln, Preis: 5 \xE2\x82\xAC und \xC3\x84pfel",
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! "
    "\xD0\x97\xD0\xB4\xD0\xB5\xD1\x81\xD1\x8C 42",
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
    "\xF0\x9F\x98\x80 Emoji \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD Daumen, e\xCC\x81 mit Akut, caf\xC3\xA9",
    "plain ASCII line number with some words in it",
};

// Each line ends in its number and `tag`, so that texts of another tag share no line.
std::string Text(std::size_t lines, const std::string& tag = {}) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += Samples[i % 5];
    text += ' ';
    text += std::to_string(i);
    text += tag;
    if (i + 1 < lines) text += "\r\n";
  }
  return text;
}

struct Figures {
  double median = 0, slowest = 0;
};

template <typename Step>
Figures Rounds(int rounds, Step step) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    step(i);
    ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

void Key(TextArea& area, Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(&area, &press);
}

void Show(const char* what, Figures f, double target) {
  std::printf("%-44s median %7.3f ms  slowest %7.3f ms%s\n", what, f.median, f.slowest,
              target > 0 ? (f.median <= target ? "  (target met)" : "  (TARGET MISSED)") : "");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  TextArea area;
  area.resize(1000, 800);
  area.show();
  QApplication::processEvents();
  for (const char* encoding : {"windows-1252", "UTF-8"}) {
    area.setEncoding(QString::fromLatin1(encoding));
    const QString name = QString::fromLatin1(encoding);
    // A new text each round, so that no line is laid out already (the first paint of a screen).
    const Figures first = Rounds(20, [&](int i) {
      std::string tag(1, '/');
      tag.append(encoding).append(std::to_string(i));
      area.setEngineText(Text(60, tag));
      area.viewport()->repaint();
    });
    const Figures again = Rounds(50, [&](int) { area.viewport()->repaint(); });
    Show(qPrintable(QStringLiteral("screen, first paint, %1").arg(name)), first, name == "UTF-8" ? 2.0 : 0);
    Show(qPrintable(QStringLiteral("screen, painted again, %1").arg(name)), again, name == "UTF-8" ? 2.0 : 0);
  }

  const std::string big = Text(lines);
  for (const char* encoding : {"windows-1252", "UTF-8"}) {
    area.setEncoding(QString::fromLatin1(encoding));
    // The line widths of a big text are counted a slice per turn of the event loop after its
    // first paint: the slowest turn is what a key may wait for.
    area.setEngineText(big);
    area.viewport()->repaint();
    const Figures turns = Rounds(12, [&](int) { QApplication::processEvents(); });
    Show(qPrintable(QStringLiteral("turn while the widths are counted, %1").arg(QString::fromLatin1(encoding))), turns,
         0);
    Key(area, Qt::Key_End, {}, Qt::ControlModifier);
    area.viewport()->repaint();
    const QString typed[] = {QString::fromUtf8("\xC3\xBC"), QStringLiteral("a"), QString::fromUtf8("\xE4\xB8\xAD")};
    const Figures f = Rounds(60, [&](int i) {
      Key(area, Qt::Key_A, typed[i % 3]);
      area.viewport()->repaint();
    });
    Show(qPrintable(QStringLiteral("key at the end of %1 lines, %2").arg(lines).arg(QString::fromLatin1(encoding))), f,
         QString::fromLatin1(encoding) == "UTF-8" ? 16.0 : 0);
  }

  std::string longLine;
  while (longLine.size() < 400000)
    longLine +=
        "\xE4\xB8\xAD"
        "a\xCC\x81 w\xC3\xB6rd" +
        std::to_string(longLine.size() % 977) + ' ';
  area.setEncoding(QStringLiteral("UTF-8"));
  area.setEngineText(longLine);
  area.viewport()->repaint();
  const Figures start = Rounds(30, [&](int) {
    Key(area, Qt::Key_A, QStringLiteral("x"));
    area.viewport()->repaint();
  });
  Show("key at the start of a 100,000-character line", start, 16.0);
  Key(area, Qt::Key_End);
  const Figures end = Rounds(30, [&](int) {
    Key(area, Qt::Key_A, QStringLiteral("x"));
    area.viewport()->repaint();
  });
  Show("key at the end of that line", end, 16.0);
  return 0;
}
