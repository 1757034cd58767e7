// The trace's words for what the game did: one line per print, tone, bell, tune, colour
// change, mode change, key, mouse press and exit, e.g. `print 2 40 "SOUND IS OFF"` or
// `tone 300 0.3`. The headless host writes them with the tick in front, and so do the tests'
// hosts, so that a line reads the same wherever it comes from.
#pragma once

#include <string>
#include <string_view>

#include "device/host.h"

namespace kelvara {

// The events with numbers and text in them, as the trace writes them: `print 2 40 "YES"`,
// `tone 300 0.3` (the shortest number that reads back as the same duration).
[[nodiscard]] std::string PrintEvent(int row, int column, std::string_view text);
[[nodiscard]] std::string ToneEvent(int frequency_hz, double duration_ticks);

// A host that turns every event into its trace line and hands it to Record.
class TracingHost : public Host {
 public:
  void OnPrint(int row, int column, std::string_view text) override;
  void OnTone(int frequency_hz, double duration_ticks) override;
  void OnBell() override;
  void OnTune() override;
  void OnColours(int foreground, int background) override;
  void OnMode(bool graphics) override;
  void OnKey(int character, int scan) override;
  void OnMouse(int left, int right, int x, int y) override;
  void OnExit(int status) override;

 protected:
  // One event, without its tick.
  virtual void Record(std::string_view event) = 0;
};

}  // namespace kelvara
