// The browser host: the game on a canvas of a web page, built with Emscripten. The game's waits
// sleep through Asyncify, so the page's event loop runs while the game waits; the page's script
// (page/kelvara-page.js) hands over keys, pointer and taps, draws the picture, plays the notes
// on WebAudio and keeps the saved game in the browser's storage. The session is recorded as the
// window's --record writes it, and handed to the page line by line (Module.kelvara.record), so
// that the page can share it; a recording from a link plays first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/host.h"
#include "host/script.h"
#include "host/seek.h"
#include "host/tone_synth.h"

namespace kelvara {

struct WebHostOptions {
  bool mouse = true;
  std::optional<int> time_of_day_seconds;  // the local time of day when unset
  int volume = kDefaultVolume;             // kMinVolume (silent) .. kMaxVolume
  // A recording to play first, at the page's choice of speed, until the player takes over.
  std::string replay;  // its lines, every one checked (Recording::lines); empty for none
  // The replay's placements (IndexPlacements), and the one whose moment it opens at, paused
  // (none: it plays from the start).
  std::vector<Placement> placements;
  std::optional<int> open_at;
  // Where the saved game is kept (empty: the current directory): a replay that has sought
  // keeps its own (SeekScratch), and the player's game goes back to this one at the take over.
  std::filesystem::path save_folder;
};

std::unique_ptr<Host> MakeWebHost(const WebHostOptions& options);

}  // namespace kelvara
