// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestText.h"
#include "engine/LineList.h"
#include "engine/TextFormat.h"

using namespace zeilomat;
using zeilomat::test::RowName;

namespace {

using zeilomat::test::PrintTo;

using namespace std::string_literals;

// Checks how text is cut into lines, joined again and made from file bytes. Small inputs pin down
// the rules for CR, LF and NUL; inputs of tens of megabytes are compared with a plainly built
// result, which work done in slices or chunks has to match. Split copies the views from SplitLines
// into strings, so its result can be compared and outlives a temporary text such as the one
// JoinLines returns.
std::vector<std::string> Split(std::string_view text) {
  const auto views = SplitLines(text);
  return {views.begin(), views.end()};
}

// ---- Line model -------------------------------------------------------------------------------

struct SplitRow {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitRow> {};

TEST_P(SplitLinesTest, SplitsAtCrLf) { EXPECT_EQ(Split(GetParam().text), GetParam().lines); }

std::string Long(std::size_t n) { return std::string(n, 'x'); }

// Only the one empty piece after the last break goes: "a" with two breaks has the pieces a, empty,
// empty and gives two lines. A line keeps at most 4096 bytes and the rest is lost, not carried
// into the next line. The s suffix keeps the bytes after a NUL, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitLinesTest,
    testing::Values(SplitRow{"Empty", "", {}}, SplitRow{"NoBreak", "a", {"a"}},
                    SplitRow{"TrailingBreakDropped", "a\r\n", {"a"}},
                    SplitRow{"OnlyOneEmptyPieceDropped", "a\r\n\r\n", {"a", ""}}, SplitRow{"OnlyABreak", "\r\n", {""}},
                    SplitRow{"TwoBreaks", "\r\n\r\n", {"", ""}},
                    SplitRow{"InnerEmptyLine", "a\r\n\r\nb", {"a", "", "b"}},
                    SplitRow{"LoneCrStays", "a\rb\r\n", {"a\rb"}}, SplitRow{"LoneLfStays", "a\nb", {"a\nb"}},
                    SplitRow{"LfCrIsNoBreak", "a\n\rb", {"a\n\rb"}}, SplitRow{"TrailingLoneCr", "a\r", {"a\r"}},
                    SplitRow{"CrBeforeCrLf", "a\r\r\nb", {"a\r", "b"}},
                    SplitRow{"BlanksAndTabsKept", " \ta \r\n\t", {" \ta ", "\t"}},
                    SplitRow{"NulIsACharacter", "a\0b\r\n"s, {"a\0b"s}},
                    SplitRow{"LineOf4096Kept", Long(4096) + "\r\ny", {Long(4096), "y"}},
                    SplitRow{"LineOf4097Cut", Long(4097) + "\r\ny", {Long(4096), "y"}},
                    SplitRow{"LineOf5000Cut", Long(5000) + "\r\n", {Long(4096)}},
                    SplitRow{"LastLineCut", "a\r\n" + Long(5000), {"a", Long(4096)}}),
    RowName{});

TEST(JoinLines, EveryLineGetsCrLf) {
  const std::vector<std::string_view> lines = {"a", "", "b"};
  EXPECT_EQ(JoinLines(lines), "a\r\n\r\nb\r\n");
  // No lines and one empty line must stay apart: the first gives no bytes, the second a single
  // break.
  EXPECT_EQ(JoinLines({}), "");
  const std::vector<std::string_view> oneEmpty = {""};
  EXPECT_EQ(JoinLines(oneEmpty), "\r\n");
}

// Six lines give six breaks and so seven pieces; SplitLines drops just the last one, which is why
// the two empty lines at the end survive.
TEST(JoinLines, ReadsBackAsTheSameLines) {
  const std::vector<std::string> lines = {"", "a", "", " b ", "", ""};
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  EXPECT_EQ(Split(JoinLines(views)), lines);
}

// ---- Text file reading ------------------------------------------------------------------------

struct FileRow {
  const char* name;
  std::string bytes;
  std::string text;
};

class TextFromFileBytesTest : public testing::TestWithParam<FileRow> {};

TEST_P(TextFromFileBytesTest, NormalisesBreaks) { EXPECT_EQ(TextFromFileBytes(GetParam().bytes), GetParam().text); }

// A CR takes an LF right after it into the same break, so CR CR LF and LF CR are two breaks each.
// The text ends at the first NUL: in CrJustBeforeNul the CR is a lone break, because the LF behind
// the NUL no longer counts. Unlike in SplitLines, long lines are not cut.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextFromFileBytesTest,
    testing::Values(FileRow{"Empty", "", ""}, FileRow{"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
                    FileRow{"LoneLf", "a\nb\n", "a\r\nb\r\n"}, FileRow{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                    FileRow{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                    FileRow{"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"}, FileRow{"LfLf", "\n\n", "\r\n\r\n"},
                    FileRow{"CrLfCrLf", "\r\n\r\n", "\r\n\r\n"}, FileRow{"Mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
                    FileRow{"NulEndsText", "a\r\nb\0c\r\n"s, "a\r\nb"}, FileRow{"NulFirst", "\0abc"s, ""},
                    FileRow{"CrJustBeforeNul", "a\r\0\n"s, "a\r\n"},
                    FileRow{"ByteOrderMarkKept", "\xEF\xBB\xBFz\n", "\xEF\xBB\xBFz\r\n"},
                    FileRow{"HighBytesKept", "\x80\xE4\xFF\x81", "\x80\xE4\xFF\x81"},
                    FileRow{"TabsAndBlanksKept", " \t x \t\n", " \t x \t\r\n"},
                    FileRow{"LongLineNotCut", Long(5000) + "\n", Long(5000) + "\r\n"}),
    RowName{});

TEST_P(TextFromFileBytesTest, FromABufferAlike) {
  const std::string& bytes = GetParam().bytes;
  bool cut = false;
  EXPECT_EQ(TextFromFileBuffer(bytes, cut), GetParam().text);
  // cut tells whether a NUL ended the text, even one at the very start that leaves nothing.
  EXPECT_EQ(cut, bytes.find('\0') != std::string::npos);
}

// Files of some megabytes are scanned and converted in slices side by side: breaks and NULs at
// the edges any number of slices would have must come out as from the one-piece conversion.
TEST(TextFromFileBuffer, LargeFilesInSlicesAsInOne) {
  constexpr std::size_t size = std::size_t{40} << 20;
  std::string lf;
  std::mt19937 random(5);
  while (lf.size() < size) lf.append(random() % 30, 'l').append("\n");
  // The places where 2 to 8 equal slices would meet, 28 entries in all: edges[0] is the half,
  // edges[3] the first quarter and the last one seven eighths. Shared places such as 1/2 and 2/4
  // occur more than once.
  std::vector<std::size_t> edges;
  for (std::size_t slices = 2; slices <= 8; ++slices)
    for (std::size_t t = 1; t < slices; ++t) edges.push_back(lf.size() * t / slices);
  std::string pairs = lf, crs = lf;
  for (const std::size_t e : edges) {
    pairs[e - 1] = '\r', pairs[e] = '\n';  // a CR LF across the edge, or just before it
    pairs[e + 1] = '\r';                   // and a lone CR after it
    crs[e - 1] = '\r';
  }
  std::string crlf;
  for (const char c : lf) c == '\n' ? crlf += "\r\n" : crlf += c;
  std::vector<std::string> files{lf, pairs, crs, crlf};
  // On the first two edges the NUL replaces the LF of a pair, so the CR before it becomes a lone
  // break that ends the text. The third NUL stands seven bytes before an edge.
  for (const std::size_t e : {edges[0], edges[3], edges.back() - 7}) {
    std::string withNul = pairs;
    withNul[e] = '\0';
    files.push_back(withNul);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& bytes = files[i];
    bool cut = false;
    // Not EXPECT_EQ: a diff of texts this large takes more memory than the machine has.
    EXPECT_TRUE(TextFromFileBuffer(bytes, cut) == TextFromFileBytes(bytes)) << "file " << i;
    EXPECT_EQ(cut, bytes.find('\0') != std::string::npos) << "file " << i;
  }
  // This text has only CR LF breaks and no NUL, so the buffer moved in must come back itself,
  // without a copy. cut starts as true to show that the call clears it.
  std::string taken = crlf;
  const char* data = taken.data();
  bool cut = true;
  EXPECT_EQ(TextFromFileBuffer(std::move(taken), cut).data(), data);
  EXPECT_FALSE(cut);
}

TEST(ReadFileBytes, ReadsInSlicesWhatTheFileHolds) {
  char path[] = "/tmp/zeilomat-read-XXXXXX";
  // mkstemp writes the chosen name into path, which therefore has to be a writable array and not a
  // pointer to a literal.
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string data(std::size_t{40} << 20, '\0');
  std::mt19937 random(3);
  for (char& c : data) c = static_cast<char>(random());
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  std::string bytes = "old";
  // The write left the file offset at the end and nothing here seeks back, so each call has to
  // start at the file's first byte by itself. The sizes shrink to 0, so bytes left over from the
  // call before would show.
  for (const std::size_t size : {data.size(), data.size() - 12345, std::size_t{1000}, std::size_t{0}}) {
    EXPECT_EQ(ReadFileBytes(fd, size, bytes), 0);
    EXPECT_TRUE(bytes == data.substr(0, size)) << size;
  }
  // More than the file holds: what it holds, as from a file that shrank meanwhile.
  EXPECT_EQ(ReadFileBytes(fd, data.size() + (std::size_t{30} << 20), bytes), 0);
  EXPECT_TRUE(bytes == data);
  ::close(fd);
  ::unlink(path);
  EXPECT_EQ(ReadFileBytes(fd, 100, bytes), EBADF);
}

// Parts of tens of megabytes are moved over chunk by chunk, their pages given back behind.
TEST(LineListJoin, LargePartsGiveTheirLinesInOrder) {
  std::vector<LineList> parts(4);
  std::string text;
  std::vector<std::string> lines;
  std::mt19937 random(11);
  for (std::size_t t = 0; t < parts.size(); ++t) {
    const std::size_t size = t % 2 == 0 ? std::size_t{20} << 20 : 1000;
    for (std::size_t bytes = 0; bytes < size;) {
      std::string line(random() % 60, static_cast<char>('a' + random() % 26));
      parts[t].Add(line);
      bytes += line.size() + 2;
      text += line + "\r\n";
      lines.push_back(std::move(line));
    }
  }
  const LineList joined = LineList::Join(parts);
  EXPECT_TRUE(joined.Text() == text);
  ASSERT_EQ(joined.size(), lines.size());
  // A sample will do once the whole text has compared equal; the last line is checked apart
  // because steps of 997 can miss it.
  for (std::size_t i = 0; i < lines.size(); i += 997) ASSERT_EQ(joined[i], lines[i]) << i;
  EXPECT_EQ(joined[lines.size() - 1], lines.back());
  // Join takes the lines out of the parts and leaves them empty.
  for (const LineList& part : parts) EXPECT_TRUE(part.empty());
}

TEST(TextFromFileBytes, LfFileGivesTheSameLinesAsCrLfFile) {
  const std::string lf = TextFromFileBytes("eins\nzwei\n\ndrei\n");
  const std::string crlf = TextFromFileBytes("eins\r\nzwei\r\n\r\ndrei\r\n");
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(Split(lf), (std::vector<std::string>{"eins", "zwei", "", "drei"}));
}

}  // namespace
