/*
 * Checks how script text becomes ScriptLine records and how stamp times and key names are written
 * back as text. Most tests pass a literal to ParseScript and compare fields, or catch ScriptError
 * and compare its line number and message. The two reader tests go through ScriptReader::Open
 * instead, once with a short file and once with a pipe fed by a second thread, to cover reading in
 * blocks. The key tests cover both directions: KeyForName turns a word into a character and scan
 * code, and ScriptKeyName turns such a pair into a word.
 */
#include "host/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// The nine lines of text give seven records, because the comment and the blank line yield none but
// still count in the numbering: the first key is number 3. The input also mixes in a CRLF ending,
// leading blanks and a last line without a newline.
TEST(ScriptTest, ReadsEveryKindOfLineAndSkipsComments) {
  const std::vector<ScriptLine> lines = ParseScript(
      "# a comment\n"
      "\n"
      "key h   # call heads\r\n"
      "  click 639 199 right\n"
      "click 0 0\n"
      "move 10 20\n"
      "wait 36\n"
      "screenshot  shots/the board.png \n"
      "dump board.bin");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].kind, ScriptKind::kKey);
  EXPECT_EQ(lines[0].number, 3);
  EXPECT_EQ(lines[0].key.character, 'h');
  EXPECT_EQ(lines[0].key.scan, 35);
  EXPECT_EQ(lines[1].kind, ScriptKind::kClick);
  EXPECT_EQ(lines[1].x, 639);
  EXPECT_EQ(lines[1].y, 199);
  EXPECT_EQ(lines[1].button, 1);
  EXPECT_EQ(lines[2].button, 0) << "a click is a left click unless it says right";
  EXPECT_EQ(lines[3].kind, ScriptKind::kMove);
  EXPECT_EQ(lines[3].x, 10);
  EXPECT_EQ(lines[3].y, 20);
  EXPECT_EQ(lines[4].kind, ScriptKind::kWait);
  EXPECT_EQ(lines[4].ticks, 36u);
  EXPECT_EQ(lines[5].kind, ScriptKind::kScreenshot);
  // The name runs to the end of the line, so its inner space stays while the two blanks before it
  // and the one after it are dropped.
  EXPECT_EQ(lines[5].file, "shots/the board.png");
  EXPECT_EQ(lines[6].kind, ScriptKind::kDump);
  EXPECT_EQ(lines[6].number, 9);
  EXPECT_EQ(lines[6].file, "board.bin");
}

// A stamp has two forms. TICK:STEP sets busy and fills tick and step; a plain TIME leaves busy
// false and fills time, with tick as its whole part, so 140.5 gives tick 140.
TEST(ScriptTest, ReadsTheStampsOfARecording) {
  const std::vector<ScriptLine> lines = ParseScript(
      "at 130:2 key q  # busy\n"
      "at 140.5 click 3 4 right\n"
      "at 140.05 move 5 6\n"
      "at 77 key 0:120\n"
      "and move 1 2\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[4].joined);
  // An "and" line has no moment of its own and takes over the stamp of the line before it, here
  // 77.
  EXPECT_EQ(lines[4].at, lines[3].at);
  ASSERT_TRUE(lines[0].at);
  EXPECT_TRUE(lines[0].at->busy);
  EXPECT_EQ(lines[0].at->tick, 130u);
  EXPECT_EQ(lines[0].at->step, 2u);
  EXPECT_EQ(lines[0].key.character, 'q');
  EXPECT_EQ(lines[1].kind, ScriptKind::kClick);
  EXPECT_FALSE(lines[1].at->busy);
  EXPECT_EQ(lines[1].at->tick, 140u);
  EXPECT_EQ(lines[1].at->time, 140.5);
  EXPECT_EQ(lines[1].button, 1);
  EXPECT_EQ(lines[2].kind, ScriptKind::kMove);
  // Exact equality is meant: the parsed decimal has to be the very double the compiler makes of
  // 140.05.
  EXPECT_EQ(lines[2].at->time, 140.05);
  EXPECT_EQ(lines[3].at->time, 77.0);
  EXPECT_EQ(lines[3].key.scan, 120);
  for (const auto& [time, text] :
       {std::pair{0.0, "0"}, std::pair{12.5, "12.5"}, std::pair{12.0599999, "12.059"},
        std::pair{3.999999, "3.999"}, std::pair{140.05, "140.05"}}) {
    // Times are cut to thousandths and lose trailing zeros, so 12.0599999 gives 12.059 and not
    // 12.06. Yet 140.05, which no double holds exactly, must not slip down to 140.049.
    EXPECT_EQ(ScriptTime(time), text);
  }
}

// A stamp's TIME read from a recording is written again as it was, whatever its thousandths:
// a recording replayed and recorded again keeps its stamps byte for byte.
TEST(ScriptTest, EveryStampTimeIsWrittenAgainAsItWasRead) {
  // Mismatches are counted so that a fault touching many of the 6000 times gives one failure
  // rather than thousands.
  int differing = 0;
  for (const uint64_t whole : {0ULL, 1ULL, 77ULL, 12345ULL, 1000000ULL, 4294967294ULL}) {
    for (int thousandths = 0; thousandths < 1000; ++thousandths) {
      // Adding 1000 and dropping the first digit pads to three places: 50 becomes "1050", then
      // "050", and the loop below trims it to "05". For 0 nothing is left, and the time is written
      // without a point.
      std::string decimals = std::to_string(1000 + thousandths).substr(1);
      while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
      const std::string time = std::to_string(whole) + (decimals.empty() ? "" : "." + decimals);
      const std::vector<ScriptLine> lines = ParseScript("at " + time + " key q\n");
      if (ScriptTime(lines.at(0).at->time) != time) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// A line quoted in an error shows its bytes outside printable ASCII escaped: a script can send
// no escape sequence to the terminal, and a NUL does not cut the message short.
TEST(ScriptTest, ErrorsShowTheLinesBytesPrintable) {
  // The NUL case passes its length, 7, because a std::string built from the bare literal would end
  // at the NUL and hold only "key a".
  const std::string cases[][2] = {
      {std::string("key \x1b]0;owned\x07"), "unknown key \"\\x1b]0;owned\\x07\""},
      {std::string("key a\0b", 7), "unknown key \"a\\x00b\""},
      {std::string("\xc3\xa9t\xc3\xa9"), "unknown command \"\\xc3\\xa9t\\xc3\\xa9\""},
      {std::string("\xEF\xBB\xBFkey q"), "unknown command \"\\xef\\xbb\\xbfkey\""},
  };
  for (const auto& [line, message] : cases) {
    try {
      (void)ParseScript("key a\n" + line + "\n");
      ADD_FAILURE() << "no error for " << message;
    } catch (const ScriptError& error) {
      EXPECT_EQ(std::string(error.what()), "script line 2: " + message);
    }
  }
  // Only before the first line is a byte-order mark passed over.
  const std::vector<ScriptLine> lines = ParseScript("\xEF\xBB\xBFkey q\n");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].key.character, 'q');
}

// The first # after "key" is the key itself; a later one starts a comment as usual.
TEST(ScriptTest, HashIsAKeyWhereAKeyIsExpected) {
  const std::vector<ScriptLine> lines = ParseScript("key #\nkey #  # the hash key\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].key.character, '#');
  EXPECT_EQ(lines[1].key.scan, 4);
}

// Each bad line is placed fourth, after a comment, a blank line and a good key, so the reported
// number is right only if lines without a record are counted too.
TEST(ScriptTest, MalformedLinesNameTheirLineNumber) {
  struct Case {
    std::string line;
    std::string message;
  };
  // The messages are fragments, searched for within the whole error text. Several cases sit just
  // past a limit: X 640, Y 200, and tick 4294967296, one more than 32 bits hold. In "at 12 # key
  // q" the comment swallows the input, and "and key q" fails because the "key a" before it has no
  // stamp to share.
  const Case cases[] = {
      {"jump 1 2", "unknown command \"jump\""},
      {"Key a", "unknown command \"Key\""},
      {"key", "key needs a key"},
      {"key foo", "unknown key \"foo\""},
      {"key a b", "unexpected \"b\""},
      {"key f13", "unknown key"},
      {"key alt+", "unknown key"},
      {"key ctrl+up", "unknown key"},
      {"click 10", "click needs X and Y"},
      {"click 640 10", "X must be"},
      {"click -1 10", "X must be"},
      {"click 10 200", "Y must be"},
      {"click 1x 10", "X must be"},
      {"click 1 2 middle", "left or right"},
      {"click 1 2 left 3", "unexpected \"3\""},
      {"move 1 2 left", "unexpected \"left\""},
      {"move 5", "move needs X and Y"},
      {"wait", "wait needs"},
      {"wait -3", "wait needs"},
      {"wait 2.5", "wait needs"},
      {"wait 99999999999", "wait needs"},
      {"screenshot", "screenshot needs a file name"},
      {"dump   ", "dump needs a file name"},
      {"at 12:0", "at needs a moment and an input"},
      {"at 12 # key q", "at needs a moment and an input"},
      {"at 12:x key q", "at needs TICK:STEP"},
      {"at -1 key q", "at needs TICK:STEP"},
      {"at 1.2345 key q", "at needs TICK:STEP"},
      {"at 1. key q", "at needs TICK:STEP"},
      {"at 1.-5 key q", "at needs TICK:STEP"},
      {"at 4294967296:0 key q", "at needs TICK:STEP"},
      {"at 5 wait 3", "at takes a key, click or move, not \"wait\""},
      {"at 5 click 640 0", "X must be"},
      {"at 5 key foo", "unknown key"},
      {"key 256:1", "unknown key"},
      {"and key q", "and needs an at or and line before it"},
      {"and", "and needs an input"},
  };
  for (const Case& c : cases) {
    try {
      (void)ParseScript("# first\n\nkey a\n" + c.line + "\nkey b\n");
      ADD_FAILURE() << "no error for \"" << c.line << "\"";
    } catch (const ScriptError& error) {
      EXPECT_EQ(error.Line(), 4) << c.line;
      const std::string what = error.what();
      EXPECT_EQ(what.rfind("script line 4: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << c.line << " gave: " << what;
    }
  }
}

// A script file of up to a block is read to its end before a line is handed out: a last line
// cut short (no newline) and malformed is refused before the game starts, not after.
TEST(ScriptReaderTest, AShortFileIsCheckedToItsLastLineAtOnce) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kelvara_script_test_" + std::to_string(getpid()) + ".txt");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary) << "key h\nat 12";
  // Next is not called here, so the error has to come out of Open itself.
  try {
    (void)ScriptReader::Open(path.string());
    ADD_FAILURE() << "the cut last line was not checked";
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.Line(), 2);
  }
  std::filesystem::remove(path);
}

#ifndef _WIN32  // pipe(2) and /dev/fd are POSIX's
// A script longer than a block, from a pipe that brings it in pieces of every size (the first
// line a byte at a time): every line comes out once, in order, with its number, and is checked
// before it is handed out.
TEST(ScriptReaderTest, ReadsAPipeInPiecesLineByLine) {
  std::string text;
  std::vector<int> expected;  // the numbers of the lines that do something
  int lines = 0;
  // Three blocks of text make the reader refill its buffer, and the comment lines of changing
  // length vary where lines fall against the block ends.
  while (text.size() < 3 * ScriptReader::kBlockBytes) {
    ++lines;
    if (lines % 3 == 0) {
      text += "# " + std::string(lines % 4000, '-') + "\n";
    } else {
      // Each wait carries its own line number as its ticks, so a record paired with the wrong
      // number shows up when it is read.
      text += "wait " + std::to_string(lines) + "\n";
      expected.push_back(lines);
    }
  }
  text += "key q";  // the last line has no newline
  expected.push_back(++lines);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The writing needs its own thread: a pipe holds a limited amount, and a write to a full one
  // blocks until somebody reads. The thread uses text by reference, so it must be joined before
  // text goes away.
  std::thread writer([&text, write_end = ends[1]] {
    std::size_t at = 0;
    // The first four bytes go one at a time. Meanwhile piece steps through 1, 8, 57 and 400, so
    // the next write asks for 2801 bytes; the remainder keeps every size between 1 and 9973.
    for (std::size_t piece = 1; at < text.size(); piece = piece * 7 % 9973 + 1) {
      const std::size_t size = at < 4 ? 1 : std::min(piece, text.size() - at);
      if (write(write_end, text.data() + at, size) != static_cast<ssize_t>(size)) break;
      at += size;
    }
    // Closing the write end gives the reader its end of file; without it the reading loop would
    // wait for more.
    close(write_end);
  });
  int checked = 0;
  std::vector<int> numbers;
  {
    ScriptReader reader = ScriptReader::Open("/dev/fd/" + std::to_string(ends[0]),
                                             [&checked](const ScriptLine& line) {
                                               // Numbers must rise strictly, so no line is checked
                                               // twice or out of order; checked then holds the last
                                               // line seen.
                                               EXPECT_GT(line.number, checked);
                                               checked = line.number;
                                             });
    while (std::optional<ScriptLine> line = reader.Next()) {
      // The reader may check ahead of what it hands out, so checked can be larger than this number
      // but not smaller.
      EXPECT_LE(line->number, checked) << "checked before it is handed out";
      if (line->kind == ScriptKind::kWait) {
        EXPECT_EQ(line->ticks, static_cast<uint32_t>(line->number));
      }
      numbers.push_back(line->number);
    }
  }
  writer.join();
  // The test's read end stays open until the writer has finished, since writing to a pipe without
  // a reader raises SIGPIPE.
  close(ends[0]);
  EXPECT_EQ(numbers, expected);
}
#endif

// The scan code belongs to the physical key, so "1" and "!" share 2. With Alt the character is 0,
// and with Ctrl a letter gives its place in the alphabet, so "ctrl+c" is 3. Case matters for a
// single letter but not for key names or modifiers: "Enter" and "ALT+1" are accepted.
TEST(ScriptTest, KeysAreTypedAsOnAUsKeyboard) {
  struct Case {
    std::string name;
    int character;
    int scan;
  };
  const Case cases[] = {
      {"a", 'a', 30},       {"A", 'A', 30},     {"q", 'q', 16},  {"P", 'P', 25},
      {"m", 'm', 50},       {"z", 'z', 44},     {"1", '1', 2},   {"0", '0', 11},
      {"!", '!', 2},        {"@", '@', 3},      {")", ')', 11},  {"-", '-', 12},
      {"+", '+', 13},       {"[", '[', 26},     {"}", '}', 27},  {";", ';', 39},
      {"\"", '"', 40},      {"`", '`', 41},     {"~", '~', 41},  {"\\", '\\', 43},
      {"|", '|', 43},       {",", ',', 51},     {">", '>', 52},  {"?", '?', 53},
      {"space", ' ', 57},   {"enter", 13, 28},  {"esc", 27, 1},  {"tab", 9, 15},
      {"backspace", 8, 14}, {"up", 0, 72},      {"down", 0, 80}, {"left", 0, 75},
      {"right", 0, 77},     {"home", 0, 71},    {"end", 0, 79},  {"pgup", 0, 73},
      {"pgdn", 0, 81},      {"ins", 0, 82},     {"del", 0, 83},  {"f1", 0, 59},
      {"f10", 0, 68},       {"f11", 0, 87},     {"F12", 0, 88},  {"Enter", 13, 28},
      {"alt+x", 0, 45},     {"alt+Q", 0, 16},   {"ALT+1", 0, 2}, {"ctrl+c", 3, 46},
      {"ctrl+A", 1, 30},    {"ctrl+[", 27, 26},
  };
  for (const Case& c : cases) {
    const std::optional<Key> key = KeyForName(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key->character, c.character) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
  }
  for (std::string_view unknown : {"", "xy", "f0", "f13", "alt+space", "ctrl+", "\x80", "\x01"}) {
    EXPECT_FALSE(KeyForName(unknown).has_value()) << unknown;
  }
}

struct NameCase {
  Key key;
  std::string name;
};

// When no word types exactly the pair, the name falls back to CHARACTER:SCAN in decimal. Character
// '8' with scan 72 becomes "56:72", and 0 with scan 120 stays "0:120", because "alt+1" would type
// scan 2.
TEST(ScriptKeyNameTest, TheWordThatTypesExactlyThisKey) {
  const NameCase cases[] = {
      {{'q', 16}, "q"},     {{'Q', 16}, "Q"},    {{'!', 2}, "!"},    {{'#', 4}, "#"},
      {{' ', 57}, "space"}, {{13, 28}, "enter"}, {{27, 1}, "esc"},   {{8, 14}, "backspace"},
      {{9, 15}, "tab"},     {{0, 72}, "up"},     {{0, 77}, "right"}, {{0, 59}, "f1"},
      {{0, 88}, "f12"},     {{3, 46}, "ctrl+c"}, {{0, 45}, "alt+x"}, {{0, 120}, "0:120"},  // Alt+1
      {{'8', 72}, "56:72"},  // the keypad's 8
      {{10, 28}, "10:28"},   // Ctrl+Enter
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ScriptKeyName(c.key), c.name)
        << "character " << int{c.key.character} << " scan " << int{c.key.scan};
  }
}

}  // namespace
}  // namespace kelvara
