#include "soak/session_script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace kelvara::soak {

namespace {

// SplitMix64: the same numbers from the same seed on every machine and standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0..n-1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T, std::size_t n>
  const T& Pick(const std::array<T, n>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(n)))];
  }

 private:
  uint64_t state_;
};

// The grid's pixel edges, as a player measures them on the screen.
constexpr int ColumnX(int column) { return 30 + 25 * (column - 1); }
constexpr int RowY(int row) { return 25 + 11 * (row - 1); }
constexpr int kColumns = 23;
constexpr int kRows = 14;

constexpr std::array<std::string_view, 27> kNamedKeys = {
    "space", "enter", "esc",  "tab",  "backspace", "up",  "down", "left", "right",
    "home",  "end",   "pgup", "pgdn", "ins",       "del", "f1",   "f2",   "f3",
    "f4",    "f5",    "f6",   "f7",   "f8",        "f9",  "f10",  "f11",  "f12"};
constexpr std::string_view kPrintable =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=[];'`\\,./"
    "!@$%^&*()_+{}:\"~|<>?";
constexpr std::string_view kCommandLetters = "TOBNVLQS";

// How a session's player behaves: weights of the kinds of action.
struct Temper {
  int cell;                // a click on a cell, or the cursor steered to one and the space bar
  int anywhere;            // a click anywhere, on a grid line, or a pointer move
  int key;                 // any key at all
  int command;             // a command letter with what follows it
  int typed_ahead;         // a key or click typed while the game is busy
  int coin;                // H or T
  int answer;              // Y or N
  int yes_percent;         // of those answers
  int start_over_percent;  // of the new-game questions answered Y
  int load_percent;        // of the load questions answered Y
};
constexpr int TotalWeight(const Temper& temper) {
  return temper.cell + temper.anywhere + temper.key + temper.command + temper.typed_ahead +
         temper.coin + temper.answer;
}
// Plays on and on, so that games run to their end.
constexpr Temper kSteady = {390, 2, 2, 1, 2, 2, 2, 97, 5, 10};
// Tries everything, all the time.
constexpr Temper kRestless = {55, 10, 12, 9, 3, 5, 6, 80, 30, 75};

class ScriptWriter {
 public:
  ScriptWriter(Random& random, const Temper& temper, bool mouse, bool ends_by_quitting)
      : random_(random), temper_(temper), mouse_(mouse), ends_by_quitting_(ends_by_quitting) {}

  void Write(int budget) {
    while (lines_ < budget) Action();
    if (ends_by_quitting_) {
      Key(Case('q'));
      Key(Case('y'));
      Key("x");  // the farewell screen's key
    } else if (random_.Chance(20)) {
      // The run ends in the middle of whatever the game is doing then.
      Line("wait " + std::to_string(random_.Between(1, 200)));
    }
  }

  [[nodiscard]] const std::string& Script() const { return script_; }
  [[nodiscard]] int Lines() const { return lines_; }

 private:
  void Line(const std::string& line) {
    script_ += line;
    script_ += '\n';
    ++lines_;
  }
  void Key(std::string_view name) { Line("key " + std::string(name)); }
  std::string Case(char lower) {
    const char letter = random_.Chance(50) ? lower : static_cast<char>(lower - 'a' + 'A');
    return std::string(1, letter);
  }

  void Click(int x, int y) {
    Line("click " + std::to_string(x) + " " + std::to_string(y) +
         (random_.Chance(25) ? " right" : ""));
  }
  // Half the clicks lean to the middle of the board, where a game starts and grows from.
  int Towards(int middle, int spread, int last) {
    if (random_.Chance(50)) return random_.Between(1, last);
    const int offset = random_.Between(-spread, spread) + random_.Between(-spread, spread);
    return std::clamp(middle + offset / 2, 1, last);
  }
  void ClickCell() {
    const int column = Towards(12, 8, kColumns);
    const int row = Towards(7, 5, kRows);
    Click(ColumnX(column) + random_.Between(1, 24), RowY(row) + random_.Between(1, 10));
  }
  void ClickGridLine() {
    if (random_.Chance(50)) {
      Click(ColumnX(random_.Between(1, kColumns + 1)), random_.Between(20, 190));
    } else {
      Click(random_.Between(25, 610), RowY(random_.Between(1, kRows + 1)));
    }
  }

  // Without a mouse the cursor is steered to a cell from the top-left corner.
  void SteerToCell() {
    for (int step = 0; step < kColumns - 1; ++step) Key("left");
    for (int step = 0; step < kRows - 1; ++step) Key("up");
    const int column = random_.Between(1, kColumns);
    const int row = random_.Between(1, kRows);
    for (int step = 1; step < column; ++step) Key("right");
    for (int step = 1; step < row; ++step) Key("down");
    Key("space");
  }
  // Most tries start where the game left the cursor: on the top-left cell after a move or a
  // placement that captured nothing, on the refused cell after one that was occupied.
  void Wander() {
    const int across = random_.Below(kColumns);
    const int down = random_.Below(kRows);
    const bool back = random_.Chance(25);
    for (int step = 0; step < across; ++step) Key(back ? "left" : "right");
    for (int step = 0; step < down; ++step) Key(back && random_.Chance(50) ? "up" : "down");
    Key("space");
  }

  void RandomKey() {
    switch (random_.Below(4)) {
      case 0:
        Key(random_.Pick(kNamedKeys));
        break;
      case 1: {
        const char modified = static_cast<char>('a' + random_.Below(26));
        Key(std::string(random_.Chance(50) ? "alt+" : "ctrl+") + modified);
        break;
      }
      default: {
        const char printable = kPrintable[static_cast<std::size_t>(
            random_.Below(static_cast<int>(kPrintable.size())))];
        Key(std::string(1, printable));
        FollowStray(printable);
        break;
      }
    }
  }

  // A stray Q asks to quit, and only a session meant to end so says yes to it; a stray N asks
  // to start over, answered as the player's temper has it.
  void FollowStray(char letter) {
    if ((letter == 'q' || letter == 'Q') && !ends_by_quitting_) Key(Case('n'));
    if (letter == 'n' || letter == 'N') Answer(temper_.start_over_percent);
  }

  // Keys a question swallows before its answer.
  void Swallowed() {
    const int count = random_.Below(3);
    for (int key = 0; key < count; ++key) {
      Key(random_.Chance(50) ? std::string_view("enter") : random_.Pick(kNamedKeys));
    }
  }
  void Answer(int yes_percent) {
    Swallowed();
    Key(Case(random_.Chance(yes_percent) ? 'y' : 'n'));
  }

  void Command() {
    const char letter = kCommandLetters[static_cast<std::size_t>(random_.Below(8))];
    Key(Case(static_cast<char>(letter - 'A' + 'a')));
    switch (letter) {
      case 'O':
      case 'B':
        RandomKey();  // any key closes the menu and the boss screen
        break;
      case 'N':
        Answer(temper_.start_over_percent);
        Key(Case(random_.Chance(50) ? 'h' : 't'));  // the new game's coin
        break;
      case 'V':
        Answer(75);
        break;
      case 'L':
        Answer(temper_.load_percent);
        break;
      case 'Q':
        Swallowed();
        Key(Case('n'));
        break;
      default:
        break;
    }
  }

  void Action() {
    int roll = random_.Below(TotalWeight(temper_));
    const auto next = [&roll](int weight) {
      roll -= weight;
      return roll < 0;
    };
    if (next(temper_.cell)) {
      if (mouse_) {
        ClickCell();
      } else if (random_.Chance(20)) {
        SteerToCell();
      } else {
        Wander();
      }
    } else if (next(temper_.anywhere)) {
      if (random_.Chance(60)) {
        Click(random_.Below(640), random_.Below(200));
      } else if (random_.Chance(70)) {
        ClickGridLine();
      } else {
        Line("move " + std::to_string(random_.Below(640)) + " " +
             std::to_string(random_.Below(200)));
      }
    } else if (next(temper_.key)) {
      RandomKey();
    } else if (next(temper_.command)) {
      Command();
    } else if (next(temper_.typed_ahead)) {
      // Typed while the game is busy: during a flip, the computer's move, a banner.
      Line("wait " + std::to_string(random_.Between(0, 60)));
      if (random_.Chance(50)) {
        RandomKey();
      } else {
        ClickCell();
      }
    } else if (next(temper_.coin)) {
      Key(Case(random_.Chance(50) ? 'h' : 't'));
    } else {
      // The game-over question and stray answers: mostly another game.
      const char answer = random_.Chance(temper_.yes_percent) ? 'y' : 'n';
      Key(Case(answer));
      FollowStray(answer);
    }
  }

  Random& random_;
  const Temper& temper_;
  bool mouse_;
  bool ends_by_quitting_;
  std::string script_;
  int lines_ = 0;
};

std::string TimeOfDay(Random& random) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", random.Below(24), random.Below(60),
                random.Below(60));
  return text;
}

}  // namespace

Session PlanSession(uint64_t seed) {
  Random random(seed);
  Session session;
  session.seed = seed;
  session.mouse = random.Chance(70);
  session.time = TimeOfDay(random);
  const bool ends_by_quitting = random.Chance(15);
  const bool steady = random.Chance(50);
  ScriptWriter writer(random, steady ? kSteady : kRestless, session.mouse, ends_by_quitting);
  // Without a mouse every try at a cell takes a dozen keys or more.
  const int scale = session.mouse ? 1 : 12;
  writer.Write(scale * (steady ? random.Between(8000, 30000) : random.Between(300, 4000)));
  session.script = "# soak session " + std::to_string(seed) + "\n" + writer.Script();
  session.lines = writer.Lines();
  return session;
}

std::string ReplayCommand(const Session& session, const std::string& script_file) {
  return std::string("kelvara --headless") + (session.mouse ? "" : " --no-mouse") + " --time " +
         session.time + " --script " + script_file + " --trace trace.txt";
}

}  // namespace kelvara::soak
