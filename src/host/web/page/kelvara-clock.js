// The game's time and its sleep: the moment of each tick on the page's clock, and the game's
// waits, which end at their time or when input comes.
'use strict';

/* exported pageClock */
// onWaitForInput is called when the game begins to wait for the player.
function pageClock(onWaitForInput) {
  let startMs = 0;
  let tickLengthMs = 0;
  let wake = null;
  let waitingForInput = false;
  // The game presents at most once a frame: a change that comes sooner waits for the frame's
  // end, and a wait for the player that begins meanwhile ends then to present it (presenting).
  let presentDue = false;

  // A tick is timerCountsPerTick counts of a timer of timerCountsPerSecond, worked out as the
  // game works it out.
  function start(facts) {
    tickLengthMs = 1000 * (facts.timerCountsPerTick / facts.timerCountsPerSecond);
  }

  // The game's tick 0 on the page's clock, as the game starts its own.
  function startAt(ms) {
    startMs = ms;
  }

  function tickMs(tick) {
    return startMs + tick * tickLengthMs;
  }

  // The game sleeps until the given number of milliseconds has passed (forever for a negative
  // number), or until input comes; forInput when it is waiting for the player.
  function sleep(milliseconds, forInput, wakeUp, presenting) {
    let timer = null;
    waitingForInput = forInput;
    presentDue = forInput && presenting;
    if (forInput) onWaitForInput();
    wake = function () {
      if (timer !== null) clearTimeout(timer);
      wake = null;
      waitingForInput = false;
      wakeUp();
    };
    if (milliseconds >= 0) timer = setTimeout(wake, milliseconds);
  }

  // Input has been handed over: the game looks at it once this event is done.
  function wakeGame() {
    if (wake) Promise.resolve().then(() => wake && wake());
  }

  return {
    start,
    startAt,
    tickMs,
    sleep,
    wakeGame,
    waitingForInput: () => waitingForInput,
    // True while the game waits for the player with nothing left to present.
    waitingWithAllPresented: () => waitingForInput && !presentDue,
  };
}
