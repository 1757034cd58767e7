// The browser host: the game on a canvas of a web page, built with Emscripten. The game's waits
// sleep through Asyncify, so the page's event loop runs while the game waits; the page's script
// (page/kelvara-page.js) hands over keys, pointer and taps, draws the picture, plays the notes
// on WebAudio and keeps the saved game in the browser's storage.
#pragma once

#include <memory>
#include <optional>

#include "device/host.h"
#include "host/tone_synth.h"

namespace kelvara {

struct WebHostOptions {
  bool mouse = true;
  std::optional<int> time_of_day_seconds;  // the local time of day when unset
  int volume = kDefaultVolume;             // kMinVolume (silent) .. kMaxVolume
};

std::unique_ptr<Host> MakeWebHost(const WebHostOptions& options);

}  // namespace kelvara
