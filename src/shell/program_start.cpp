#include "shell/program_start.h"

#include <string_view>

namespace kelvara {
namespace {

constexpr std::string_view kTitle = "KELVARA STRATEGY GAM";
constexpr int kTitleRow = 5;
constexpr int kTitleColumn = 28;
constexpr int kClickHz = 100;

// The title in magenta with its last letter already white.
void ShowTitle(Screen& screen, Clock& clock) {
  screen.MoveTextCursor(kTitleRow, kTitleColumn);
  screen.PrintText(kTitle, LineEnd::kNo);
  screen.SetColours(15, 1);
  screen.PrintText("E", LineEnd::kYes);
  clock.WaitSeconds(1);
  screen.SetColours(13, 1);
  clock.WaitSeconds(2);
}

// The title turns white from left to right with a click per letter. The clicks go straight
// to the speaker: no command can have turned the sound off yet.
void TypeTitleInWhite(Screen& screen, Clock& clock, Speaker& speaker) {
  screen.SetColours(15, 1);
  speaker.PlayTone(kClickHz, 0.2);
  screen.MoveTextCursor(kTitleRow, kTitleColumn);
  screen.PrintText(kTitle.substr(0, 1), LineEnd::kYes);
  clock.WaitTicks(12);
  screen.MoveTextCursor(kTitleRow, kTitleColumn + 1);
  for (std::size_t i = 1; i < kTitle.size(); ++i) {
    screen.PrintText(kTitle.substr(i, 1), LineEnd::kNo);
    clock.WaitTicks(1);
    speaker.PlayTone(kClickHz, 0.1);
  }
}

void SayEnjoy(Screen& screen, Clock& clock) {
  screen.SetColours(13, 1);
  screen.SetColours(10, 1);
  screen.MoveTextCursor(18, 32);
  screen.PrintText(" ENJOY......", LineEnd::kYes);
  clock.WaitSeconds(2);
}

}  // namespace

State ProgramStart(Game& game) {
  Screen& screen = game.machine.screen;
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);
  screen.ClearScreen();
  game.SoundOn = 1;
  ShowTitle(screen, game.machine.clock);
  TypeTitleInWhite(screen, game.machine.clock, game.machine.speaker);
  SayEnjoy(screen, game.machine.clock);
  screen.SetColours(13, 1);
  screen.ClearScreen();
  game.MousePresent = game.machine.mouse.Reset();
  return State::kBoardConstruction;
}

}  // namespace kelvara
