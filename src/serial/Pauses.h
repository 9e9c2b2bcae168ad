// The component's settling pauses, each with the reason it exists, and the one way a worker
// thread rests. The UI thread pauses through UiThread::Pause instead, so that the front end
// decides how its own thread blocks.
#pragma once

#include <chrono>
#include <thread>

namespace palvek::pauses {

using std::chrono::milliseconds;

// Open, once the settings are applied and both workers run: the far end gets this long to take
// the opening, and the driver to put the new line settings into effect, before the first frame
// goes out.
inline constexpr milliseconds kAfterOpen{100};

// Close, after DTR and RTS were dropped and both directions purged: the far end sees the lines
// down, and the purged requests end, before the workers are told to stop.
inline constexpr milliseconds kLinesDown{100};

// Close, after the workers were told to stop: they leave their waits and rest (kWorkerExit)
// while the port is still open, and a port closed and opened again at once (a new PortNo or
// DevicePath while open) keeps its lines down long enough to read as a hang-up, not a glitch.
inline constexpr milliseconds kWorkersStopping{500};

// A worker, after its last wait ended and before its thread finishes: the driver completes what
// the purge or the cleared event mask ended while the device is certainly still open.
inline constexpr milliseconds kWorkerExit{100};

// Half duplex, before RTS turns the line to us for a batch: the far end's transmitter, which
// may still be finishing a reply to the previous batch, lets go of the shared line first.
inline constexpr milliseconds kLineTurnaround{50};

// Worker threads only: blocks outright; nothing is processed meanwhile.
inline void Rest(milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

// For UiThread::Pause, which counts whole milliseconds.
constexpr int Ms(milliseconds duration) {
  return static_cast<int>(duration.count());
}

}  // namespace palvek::pauses
