// The window host: the game in a resizable window with sound, keyboard and mouse.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/host.h"
#include "host/script.h"
#include "host/script_feed.h"
#include "host/seek.h"
#include "host/tone_synth.h"

namespace kelvara {

struct SdlHostOptions {
  bool mouse = true;
  std::optional<int> time_of_day_seconds;  // the real time of day when unset
  std::ostream* record = nullptr;  // where a headless script of the input goes (not owned), or none
  int volume = kDefaultVolume;     // kMinVolume (silent) .. kMaxVolume
  // A recording to play first, at speed times the game's pace (0: as fast as it goes, without
  // sound); then the player takes over.
  std::string replay;  // its lines, every one checked (Recording::lines); empty for none
  int speed = 1;
  // The replay's placements (IndexPlacements), which its keys step through: Left and Right one
  // back and on, Home and End to the start and the last, Space pauses. A seek plays the game
  // again from its start: the host throws ProgramRestart, and the program runs again on it.
  std::vector<Placement> placements;
  // Where the player's saved game is kept: a replay that has sought keeps its own
  // (SeekScratch), and the game goes back to this one when the player takes over.
  std::filesystem::path save_folder;
};

// Opens the window. Throws std::runtime_error with a one-line cause when there is no display.
std::unique_ptr<Host> MakeSdlHost(const SdlHostOptions& options);

}  // namespace kelvara
