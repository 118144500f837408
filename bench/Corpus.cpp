// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "Corpus.h"

#include <array>
#include <string_view>
#include <vector>

namespace zeilomat::bench {

namespace {

// splitmix64: tiny, fast and fully specified, so the corpus never changes with the library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state only steps by a constant, with unsigned wraparound intended; the mixing works on a
  // copy. Equal seeds therefore replay the same sequence.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // 0 <= result < n; the modulo bias is irrelevant here and keeps the output fixed.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // Uses up one draw whatever the outcome. Adding, removing or reordering draws anywhere shifts
  // all later ones and so changes the corpus.
  bool Percent(unsigned p) { return Below(100) < p; }

 private:
  std::uint64_t state_;
};

// The words are written in UTF-8 here for readability and turned into code page 1252 once;
// only Latin-1 letters (two-byte sequences starting with C3) occur.
std::string ToCp1252(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte C3 is dropped and the second byte raised by 0x40: ß is C3 9F and becomes DF, ä
    // is C3 A4 and becomes E4.
    if (b == 0xC3 && i + 1 < utf8.size()) {
      out.push_back(static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40));
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

// Nouns and other words; several hold "ab" (or "Ab"), some hold "tag" (or "Tag").
constexpr std::array<std::string_view, 64> kNouns = {
    "Haus",   "Straße",    "Mädchen",   "Bücher",   "Äpfel",     "Ölfass",      "Übung",      "Grüße",
    "Abend",  "Tabelle",   "Montag",    "Dienstag", "Samstag",   "Alltag",      "Geburtstag", "Tagebuch",
    "Stab",   "Abteilung", "Zeitung",   "Wasser",   "Schlüssel", "Köln",        "München",    "Füße",
    "Gemüse", "Bäckerei",  "Frühstück", "Vertrag",  "Auftrag",   "Anschrift",   "Rechnung",   "Kunde",
    "Nummer", "Preis",     "Menge",     "Änderung", "Öffnung",   "Überweisung", "Labor",      "Grab",
    "Urlaub", "Stadt",     "Land",      "Fluss",    "Wald",      "Berg",        "Wetter",     "Himmel",
    "Sonne",  "Regen",     "Schnee",    "Bahnhof",  "Fahrrad",   "Tagung",      "Arbeit",     "Maßnahme",
    "Größe",  "Gebäude",   "Prüfung",   "Lösung",   "Käse",      "Tür",         "Baby",       "Sabine"};

// Words are picked by index, so the order and number of entries are part of the generated bytes,
// not just their spelling.
constexpr std::array<std::string_view, 64> kOthers = {
    "und",    "oder",    "aber",    "haben",    "gab",      "habe",  "schreiben", "lesen", "über",   "für",     "schön",
    "größer", "müssen",  "können",  "während",  "tagsüber", "ab",    "abends",    "heute", "morgen", "gestern", "immer",
    "nie",    "sehr",    "gut",     "schlecht", "neu",      "alt",   "weiß",      "heiß",  "dass",   "nicht",   "mit",
    "von",    "zu",      "bei",     "nach",     "vor",      "im",    "am",        "der",   "die",    "das",     "ein",
    "eine",   "ist",     "sind",    "war",      "wird",     "sagte", "kaufte",    "trägt", "fährt",  "läuft",   "hört",
    "öffnet", "abgeben", "täglich", "bald",     "schon",    "noch",  "hier",      "dort",  "zurück"};

constexpr std::array<std::string_view, 12> kKeys = {"Name",   "Ort",   "Datum",     "Betreff", "Hinweis", "Eintrag",
                                                    "Status", "Größe", "Übersicht", "Notiz",   "Kunde",   "Zeit"};

struct Words {
  std::vector<std::string> nouns, others, keys;
};

const Words& WordTables() {
  // Converted once, on the first call; the returned reference stays valid for the rest of the run.
  static const Words words = [] {
    Words w;
    for (auto s : kNouns) w.nouns.push_back(ToCp1252(s));
    for (auto s : kOthers) w.others.push_back(ToCp1252(s));
    for (auto s : kKeys) w.keys.push_back(ToCp1252(s));
    return w;
  }();
  return words;
}

// Code page 1252 capitals of the ASCII letters and the German umlauts (ß stays).
char Capital(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u == 0xE4 || u == 0xF6 || u == 0xFC) return static_cast<char>(u - 32);
  return c;
}

// Digits come out lowest first and are then copied in reverse. The do loop makes 0 yield "0", and
// 24 places hold the 20 digits of the largest 64-bit value.
void AppendNumber(std::string& out, std::size_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) out.push_back(digits[--n]);
}

void AppendWord(std::string& out, Random& random, const Words& words) {
  // One draw chooses the kind: 0 to 1 a number below 100000, 2 to 5 a number below 100, 6 to 44 a
  // noun, 45 to 99 another word.
  const std::uint64_t pick = random.Below(100);
  if (pick < 6) {
    AppendNumber(out, random.Below(pick < 2 ? 100000 : 100));
    return;
  }
  const std::string& word =
      pick < 45 ? words.nouns[random.Below(words.nouns.size())] : words.others[random.Below(words.others.size())];
  // An offset, not a pointer, since appending may move the buffer. It limits the capitals to the
  // new word.
  const std::size_t at = out.size();
  out += word;
  if (random.Percent(3)) {
    for (std::size_t i = at; i < out.size(); ++i) out[i] = Capital(out[i]);
  }
}

void AppendSeparator(std::string& out, Random& random) {
  // Repeated entries act as weights: 10 of the 20 are a single blank, so about half of the
  // separators are.
  static constexpr std::array<std::string_view, 20> kSeparators = {
      " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", ", ", ". ", " - ", "/", "_", "; ", " (", ") ", "\t", ": "};
  out += kSeparators[random.Below(kSeparators.size())];
}

// Gives a target, not the exact length: 5 % empty lines, 19 % with 1 to 20 bytes, 66 % with 25 to
// 104 and 10 % with 100 to 195.
std::size_t LineLength(Random& random) {
  const std::size_t r = random.Below(100);
  if (r < 5) return 0;
  if (r < 24) return 1 + random.Below(20);
  if (r < 90) return 25 + random.Below(80);
  return 100 + random.Below(96);
}

void AppendLine(std::string& out, Random& random, const Words& words) {
  const std::size_t target = LineLength(random);
  if (target == 0) return;
  const std::size_t start = out.size();
  // 55 % of the non-empty lines start with a key, such as "Name 17: ". Of the others, 8 % start
  // with a time such as "7:42 "; minutes run from 10 to 59, so they need no leading zero.
  if (random.Percent(55)) {
    out += words.keys[random.Below(words.keys.size())];
    if (random.Percent(30)) {
      out.push_back(' ');
      AppendNumber(out, random.Below(1000));
    }
    out += ": ";
  } else if (random.Percent(8)) {
    AppendNumber(out, random.Below(24));
    out.push_back(':');
    AppendNumber(out, 10 + random.Below(50));
    out.push_back(' ');
  }
  // The length is tested after a word, so a line gets at least one word even if its prefix already
  // reached the target, and no separator is added after the last word.
  for (;;) {
    AppendWord(out, random, words);
    if (out.size() - start >= target) break;
    AppendSeparator(out, random);
  }
  // A word can overshoot; the longest line stays at 200 bytes.
  if (out.size() - start > 200) out.resize(start + 200);
}

}  // namespace

std::string MakeUtf8Corpus(const CorpusOptions& options, bool mixed) {
  static constexpr std::array<std::string_view, 4> kForeign = {" \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                                               " \xE4\xB8\xAD\xE6\x96\x87",
                                                               " \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", " Cafe\xCC\x81"};
  // Generated in the code page first and converted afterwards, so both corpora hold the same text
  // for the same options.
  const std::string cp = MakeCorpus(options);
  std::string out;
  out.reserve(cp.size() + cp.size() / 16);
  std::size_t line = 0;
  for (std::size_t i = 0; i < cp.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp[i]);
    // The words hold Latin-1 letters only, whose code points are their bytes.
    if (b < 0x80) {
      if (mixed && b == '\r' && line++ % 8 == 7) out += kForeign[line / 8 % kForeign.size()];
      out.push_back(static_cast<char>(b));
    } else {
      // The upper two bits go into the lead byte and the lower six into the second: E4 becomes C3
      // A4.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

std::string MakeCorpus(const CorpusOptions& options) {
  const Words& words = WordTables();
  // One generator runs through all lines, so with the same seed a shorter corpus is the beginning
  // of a longer one.
  Random random(options.seed);
  std::string out;
  // An estimate that saves reallocations; the result does not depend on it.
  out.reserve(options.lines * 64);
  for (std::size_t i = 0; i < options.lines; ++i) {
    AppendLine(out, random, words);
    out += "\r\n";
  }
  return out;
}

}  // namespace zeilomat::bench
