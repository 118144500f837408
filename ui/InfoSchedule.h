// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// When the information view types which character and reveals which item, for lines of any length:
// the five lines one character a tick from tick 0, three idle ticks after each of the first four;
// from the tick e that types the last character: release date e+3, homepage e+6, mail e+9,
// back button e+12, and at e+13 the counter ends.

#include <array>

namespace zeilomat::ui {

struct InfoSchedule {
  std::array<int, 5> start{};
  std::array<int, 5> length{};
  int lastTyped = 0;

  int ReleaseTick() const { return lastTyped + 3; }
  int HomepageTick() const { return lastTyped + 6; }
  int MailTick() const { return lastTyped + 9; }
  int BackTick() const { return lastTyped + 12; }
  int FinalTick() const { return lastTyped + 13; }

  static constexpr InfoSchedule For(const std::array<int, 5>& lengths) {
    InfoSchedule s;
    int tick = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      s.start[i] = tick;
      s.length[i] = lengths[i];
      tick += lengths[i] + 3;
    }
    s.lastTyped = s.start[4] + s.length[4] - 1;
    return s;
  }
};

}  // namespace zeilomat::ui
