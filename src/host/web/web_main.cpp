// The page's program: the game over the browser host, its saved game in the folder the page
// keeps in the browser's storage. The page passes what its address asks for as arguments:
// --no-mouse, --time=HH:MM:SS, --volume=0..100, --replay=FILE for a recording the page
// put into the browser's memory from a link, and --move=N to open that replay at the moment of
// its placement N, paused. It also shows the page the board as the screen
// has it, for the page to tell it in words.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "board/geometry.h"
#include "board/snapshot.h"
#include "commands/ask_and_page.h"
#include "commands/command_keys.h"
#include "commands/saved_game.h"
#include "device/host.h"
#include "device/machine.h"
#include "device/screen.h"
#include "game/game.h"
#include "game/message_lines.h"
#include "game/turn_change.h"
#include "host/script_feed.h"
#include "host/seek.h"
#include "host/time_of_day.h"
#include "host/tone_synth.h"
#include "host/web/web_host.h"
#include "rules/cursor_and_flips.h"
#include "rules/passes.h"
#include "shell/game_start.h"
#include "shell/state_loop.h"

// clang-format off
EM_JS(void, KelvaraNotice, (const char* text), { Module.kelvara.notice(UTF8ToString(text)); });
EM_JS(void, KelvaraEnd, (int status), { Module.kelvara.end(status); });
EM_JS(int, KelvaraPersist, (), {
  return Asyncify.handleSleep(function(wakeUp) { Module.kelvara.persist(wakeUp); });
});
// clang-format on

namespace kelvara {
namespace {

// Where the page mounts the browser's storage.
constexpr const char* kSaveFolder = "/kelvara";

Game* g_game = nullptr;

// The board as the screen shows it, for the page's words (page/kelvara-words.js): shown is 1
// while the board's grid is on the graphics screen; the board's size; the text row of the
// score and the game's messages, above the board, which the game prints only while the whole
// board shows; the cursor outline's cell (0, 0 where none is drawn); the cell under the mouse
// pointer as a click there would take it (0, 0 on none, and without a mouse); each cell's
// probe read as the game reads it, in the saved game's letters (board/snapshot.h), row by row
// from the top left. The page finds the fields by the offsets in its facts.
struct BoardOnScreen {
  int32_t shown = 0;
  int32_t columns = kColumns;
  int32_t rows = kRows;
  int32_t message_row = kMessageRow;
  int32_t cursor_column = 0;
  int32_t cursor_row = 0;
  int32_t pointer_column = 0;
  int32_t pointer_row = 0;
  std::array<char, kCells> cells{};
};

// The cell a point is in: strictly between its grid lines, as the player's turn reads a click.
void CellOf(const Board& board, Point at, int32_t& column, int32_t& row) {
  column = 0;
  row = 0;
  for (int i = 1; i <= kColumns; ++i) {
    if (board.ColumnX[i] < at.x && at.x < board.ColumnX[i + 1]) column = i;
  }
  for (int j = 1; j <= kRows; ++j) {
    if (board.RowY[j] < at.y && at.y < board.RowY[j + 1]) row = j;
  }
  if (column == 0 || row == 0) column = row = 0;
}

void ReadBoard(const Game& game, BoardOnScreen& out) {
  out = BoardOnScreen{};
  const Board& board = game.board;
  // Before the board's construction the tables are empty and every probe is the same pixel.
  if (game.machine.screen.Mode() != ScreenMode::kGraphics || board.ColumnX[1] == 0) return;
  out.shown = 1;
  BoardSnapshot letters;
  TakeSnapshot(board, letters);
  if (game.MousePresent) {
    CellOf(board, game.machine.mouse.MouseGetPosition(), out.pointer_column, out.pointer_row);
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      out.cells[(row - 1) * kColumns + column - 1] = letters.slots[column][row - 1];
      if (out.cursor_column == 0 && ColourUnderCursorBox(game, column, row) == kCursorColour) {
        out.cursor_column = column;
        out.cursor_row = row;
      }
    }
  }
}

// The characters the screen shows, row by row (Screen::TextAt), for the page's words.
void ReadText(const Screen& screen, std::array<char, kTextRows * kTextColumns>& out) {
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      out[(row - 1) * kTextColumns + column - 1] = screen.TextAt(row, column);
    }
  }
}

// The recording of a shared game, with its time of day and mouse setting; one that cannot be
// played is said on the page, and a new game starts. A function of its own, never inlined: its
// catch is made in the browser as KELVARA_WEB_CATCHING (the top CMakeLists.txt) names it.
[[gnu::noinline]] std::optional<Recording> Replay(const std::string& file_name,
                                                  WebHostOptions& options) {
  // C's files, not the streams: the page's download carries no code of theirs.
  std::string text(kMaxRecordingBytes + 1, '\0');
  std::size_t length = 0;
  if (std::FILE* file = std::fopen(file_name.c_str(), "rb")) {
    length = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  // The page's copy of the link's recording is read: it need not take up memory for the game.
  std::remove(file_name.c_str());
  text.resize(length);
  try {
    Recording recording = ReadRecording(text);
    options.replay = recording.lines;
    options.time_of_day_seconds = recording.header.time_of_day_seconds;
    options.mouse = recording.header.mouse;
    return recording;
  } catch (const RecordingError& error) {
    const std::string notice = std::string("This game's recording cannot be replayed: it is ") +
                               error.what() + ". Here is a new game.";
    KelvaraNotice(notice.c_str());
  }
  return std::nullopt;
}

// The page's clock of real time, for the index's budget (std::chrono's would bring printf in).
double PageSeconds() { return emscripten_get_now() / 1000; }

// The saved game of a replay that seeks: a seek plays again what the replay has played
// already, saves included, and the saved game in the browser's storage is the player's. This
// folder of the page's memory, outside the stored one, holds the saved game as it stood when
// the replay began, and every run is given it so again (Reset). Only the system's own file
// calls, as the file services make them: the page's program carries no std::filesystem.
class PageScratch {
 public:
  explicit PageScratch(std::optional<std::string> seed) : seed_(std::move(seed)) {}

  // The folder, holding the saved game as it was when the replay began; false when it cannot
  // be made so.
  [[nodiscard]] bool Reset() {
    if (mkdir(kFolder, 0700) != 0 && errno != EEXIST) return false;
    const std::string saved = std::string(kFolder) + '/' + std::string(kSavedGameName);
    if (!seed_) return unlink(saved.c_str()) == 0 || errno == ENOENT;
    const int out = open(saved.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) return false;
    std::string_view rest = *seed_;
    while (!rest.empty()) {
      const ssize_t wrote = write(out, rest.data(), rest.size());
      if (wrote <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return close(out) == 0 && rest.empty();
  }
  [[nodiscard]] static std::filesystem::path Folder() { return kFolder; }

 private:
  static constexpr const char* kFolder = "/kelvara-seek";
  std::optional<std::string> seed_;
};

WebHostOptions Options(int argc, char** argv, std::optional<Recording>& recording) {
  WebHostOptions options;
  constexpr std::string_view kTime = "--time=";
  constexpr std::string_view kVolume = "--volume=";
  constexpr std::string_view kReplay = "--replay=";
  constexpr std::string_view kMove = "--move=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--no-mouse") options.mouse = false;
    if (word.starts_with(kTime)) {
      options.time_of_day_seconds = ParseTimeOfDay(word.substr(kTime.size()));
      if (!options.time_of_day_seconds) {
        KelvaraNotice("The time in the address needs HH:MM:SS; playing at the time of day.");
      }
    }
    if (word.starts_with(kVolume)) {
      const std::optional<int> volume = ParseVolume(word.substr(kVolume.size()));
      if (volume) options.volume = *volume;
      if (!volume) KelvaraNotice("The volume in the address needs a whole number from 0 to 100.");
    }
    if (word.starts_with(kReplay)) {
      recording = Replay(std::string(word.substr(kReplay.size())), options);
    }
    if (word.starts_with(kMove)) {
      const std::string_view digits = word.substr(kMove.size());
      int move = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), move);
      if (error == std::errc() && end == digits.data() + digits.size() && move >= 0) {
        options.open_at = move;
      } else {
        KelvaraNotice(
            "The move in the address needs a whole number; the replay starts at the start.");
      }
    }
  }
  if (!recording) options.open_at.reset();
  return options;
}

}  // namespace
}  // namespace kelvara

// The browser's storage takes the saved game only when the page's script copies the folder
// into it, so the flush of a new saved game does that and waits for it: a save the browser
// refuses (storage full, or none in a private window) fails here, and the game says so.
extern "C" int fsync(int /*file*/) {
  if (KelvaraPersist() == 0) return 0;
  errno = EIO;
  return -1;
}

// Checks a file the player chose with the game's own reader before the page puts it in
// the saved game's place: 1 when the game can load it.
extern "C" EMSCRIPTEN_KEEPALIVE int KelvaraCheckSavedGame(const char* bytes, int size) {
  if (bytes == nullptr || size < 0) return 0;
  return kelvara::ParseSavedGame(std::string_view(bytes, static_cast<std::size_t>(size)))
                 .has_value()
             ? 1
             : 0;
}

// What the page's script needs to know of the game, as JSON: the saved game's folder and
// name, how much of a chosen file the game's reader looks at (one byte more than it takes,
// to see a larger one), what the game says without a saved game or with a damaged one, the
// tick's length (the timer's counts in a tick and in a second), the largest recording it
// reads, and the sizes of the screen and of its text; for the page's words, the rows and texts
// by which they tell whose turn it is, the keys of a take-back and of a load, and the board's
// cells: their letters and their names.
// The page asks before the game starts. None of the texts needs escaping in JSON.
namespace kelvara {
namespace {

// The board as a new game draws it, for those who read it off the screen (the page's tests
// compare the page with the headless host's screen dump): its first cell's corner, a cell's
// size, its probe pixels' attributes and the cursor's, and the length of a saved game.
std::string BoardFacts() {
  Screen screen;
  screen.SetGraphicsMode();
  Board board(screen);
  ConstructBoard(board);
  BoardSnapshot snapshot;
  TakeSnapshot(board, snapshot);
  std::string facts;
  for (const auto& [name, value] :
       {std::pair<std::string_view, int>{"columns", kColumns},
        {"rows", kRows},
        {"boardX", board.ColumnX[1]},
        {"boardY", board.RowY[1]},
        {"cellWidth", board.ColumnX[2] - board.ColumnX[1]},
        {"cellHeight", board.RowY[2] - board.RowY[1]},
        {"emptyColour", kEmptyColour},
        {"redColour", kRedColour},
        {"whiteColour", kWhiteColour},
        {"blockedColour", kBlockedColour},
        {"cursorColour", kCursorColour},
        {"savedGameBytes", static_cast<int>(FormatSavedGame(snapshot, 1).size())}}) {
    facts += '"' + std::string(name) + "\":" + std::to_string(value) + ',';
  }
  return facts;
}

}  // namespace
}  // namespace kelvara

extern "C" EMSCRIPTEN_KEEPALIVE const char* KelvaraPageFacts() {
  using namespace kelvara;
  static std::string facts;
  const auto text = [](std::string_view name, std::string_view value) {
    return '"' + std::string(name) + "\":\"" + std::string(value) + "\",";
  };
  // The board's cells by the names the page's words say them by, and the letter of each in
  // BoardOnScreen's cells, as the saved game writes them; "other" (anything but a cell's tile
  // over a cell's probe) is never said.
  constexpr std::array<std::pair<std::string_view, CellState>, 5> kCells{{
      {"empty", CellState::kEmpty},
      {"red", CellState::kRed},
      {"white", CellState::kWhite},
      {"blocked", CellState::kBlocked},
      {"other", CellState::kOther},
  }};
  std::string letters;
  std::string names = "\"cellNames\":{";
  for (const auto& [name, state] : kCells) {
    letters += text(name, std::string(1, LetterOf(state)));
    if (state != CellState::kOther) names += text(std::string(1, LetterOf(state)), name);
  }
  names.back() = '}';
  const auto number = [](std::string_view name, auto value) {
    return '"' + std::string(name) + "\":" + std::to_string(value) + ',';
  };
  facts = '{' + text("saveFolder", kSaveFolder) + text("savedGame", kSavedGameName) +
          number("savedGameReadBytes", kMaxSavedGameBytes + 1) +
          text("noGameSaved", kNoGameSavedText) + text("savedGameDamaged", kSavedGameDamagedText) +
          number("timerCountsPerTick", kTimerCountsPerTick) +
          number("timerCountsPerSecond", kTimerCountsPerSecond) +
          number("maxRecordingBytes", kMaxRecordingBytes) + number("width", kScreenWidth) +
          number("height", kScreenHeight) + number("textRows", kTextRows) +
          number("textColumns", kTextColumns) + BoardFacts() + number("messageRow", kMessageRow) +
          number("statusColumn", kStatusColumn) + number("bannerRow", kBannerRow) +
          text("bannerYours", kBannerYours) + text("bannerMine", kBannerMine) +
          text("bannerTurn", kBannerTurn) + text("playerPass", kPlayerPassText) +
          text("computerPass", kComputerPassText) + text("coinQuestion", kCoinQuestion) +
          text("gameOver", kGameOverText) +
          text("takeBackKey", std::string(1, CommandLetterOf(&TakeBack))) +
          text("loadKey", std::string(1, CommandLetterOf(&LoadGame))) +
          text("yesNoMark", kYesNoMark) + text("yesKey", std::string(1, kYesKey)) + letters +
          names + ',' + number("boardShownAt", offsetof(BoardOnScreen, shown)) +
          number("boardColumnsAt", offsetof(BoardOnScreen, columns)) +
          number("boardRowsAt", offsetof(BoardOnScreen, rows)) +
          number("boardCursorAt", offsetof(BoardOnScreen, cursor_column)) +
          number("boardPointerAt", offsetof(BoardOnScreen, pointer_column)) +
          number("boardCellsAt", offsetof(BoardOnScreen, cells));
  facts.back() = '}';
  return facts.c_str();
}

// The square wave's height, as a fraction of full scale, that the game plays at a volume
// setting (the page's test asks it of the game for the level it hears).
extern "C" EMSCRIPTEN_KEEPALIVE double KelvaraVolumeAmplitude(int volume) {
  return kelvara::VolumeAmplitude(volume);
}

// The board on the screen now, for the page's words (BoardOnScreen's layout).
extern "C" EMSCRIPTEN_KEEPALIVE const void* KelvaraBoardOnScreen() {
  static kelvara::BoardOnScreen board;
  if (kelvara::g_game == nullptr) return nullptr;
  kelvara::ReadBoard(*kelvara::g_game, board);
  return &board;
}

// The characters the screen shows now, 25 rows of 80, for the page's words.
extern "C" EMSCRIPTEN_KEEPALIVE const char* KelvaraScreenText() {
  static std::array<char, kelvara::kTextRows * kelvara::kTextColumns> text;
  if (kelvara::g_game == nullptr) return nullptr;
  kelvara::ReadText(kelvara::g_game->machine.screen, text);
  return text.data();
}

int main(int argc, char** argv) {
  using namespace kelvara;
  std::optional<Recording> recording;
  WebHostOptions options = Options(argc, argv, recording);
  // The saved game's folder is the current directory, so that the file service has no folder
  // of its own to make (the browser's file system refuses to make "/" again).
  if (chdir(kSaveFolder) != 0) KelvaraNotice("The saved game lasts only while the page is open.");
  // A replay's placements, for its seeks: the game played once at once, beside its own copy of
  // the saved game, as every seek plays it.
  std::optional<PageScratch> scratch;
  if (recording) {
    scratch.emplace(SavedGameBytes({}));
    if (scratch->Reset()) {
      options.placements = IndexPlacements(*recording, &RunProgramOnce, PageScratch::Folder(),
                                           kIndexBudgetSeconds, &PageSeconds)
                               .placements;
    } else {
      // The replay plays on, without its steps: a seek would play its saves over the player's.
      KelvaraNotice("This replay cannot step through its moves: the page is out of memory.");
      scratch.reset();
      options.open_at.reset();
    }
    recording.reset();
  }
  const bool opens_sought = options.open_at.has_value();
  const auto host = MakeWebHost(options);
  int status = 0;
  // A seek in the replay plays the game again from its start (ProgramRestart): the replay's
  // saved game is then its own copy, and the player's again at the take over.
  for (bool sought = opens_sought;; sought = true) {
    Machine machine(*host);
    if (sought && scratch) {
      if (!scratch->Reset()) {
        KelvaraNotice("The replay cannot go on: the page is out of memory.");
        status = 1;
        break;
      }
      machine.files.SetFolder(PageScratch::Folder());
    }
    Game game(machine);
    g_game = &game;
    try {
      status = RunProgram(game);
      break;
    } catch (const ProgramRestart&) {
      g_game = nullptr;
    }
  }
  g_game = nullptr;
  KelvaraEnd(status);
  return status;
}
