// The machine the game believes it runs on: screen, keyboard, mouse, clock, speaker, random
// generator and files, all over one host.
#pragma once

#include "device/clock.h"
#include "device/files.h"
#include "device/host.h"
#include "device/keyboard.h"
#include "device/mouse.h"
#include "device/random.h"
#include "device/screen.h"
#include "device/speaker.h"

namespace kelvara {

class Machine {
 public:
  explicit Machine(Host& host)
      : host(host),
        screen(&host),
        mouse(&host),
        keyboard(host, mouse),
        clock(host),
        speaker(host, clock),
        random(&host) {
    host.Attach(*this);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host;
  Screen screen;
  Mouse mouse;
  Keyboard keyboard;
  Clock clock;
  Speaker speaker;
  Random random;
  Files files;
};

}  // namespace kelvara
