// A shared game move by move: while a link replays, a timeline with a mark for each placement
// (a piece put down by either side), buttons and keys to go back or forward one placement, to
// the start and to the end, and to pause or play on, and a link to the placement on screen.
// The game goes there itself (KelvaraSeek re-runs the replay from its start, silently, and
// stays paused there) and says where the replay stands (Module.kelvara.replayAt); this script
// only asks and shows. The words say the move and its cells after each step.
'use strict';

(function () {
  const kelvara = Module.kelvara;
  const bar = document.getElementById('seek');
  const timeline = document.getElementById('timeline');
  const marks = document.getElementById('timeline-marks');
  const now = document.getElementById('timeline-now');
  const where = document.getElementById('seek-where');
  const playButton = document.getElementById('seek-play');

  // Where the replay stands: the last placement whose moment has passed, of how many, paused
  // or not; the placement asked for and not yet reached, and the one to ask for next.
  let at = 0;
  let placements = 0;
  let paused = false;
  let asked = null;
  let wanted = null;
  let known = [];
  // The pictures the game has presented, and how many there were when it last arrived where
  // it was asked to go (or opened at).
  let pictures = 0;
  let picturesThen = null;

  function speak(text) {
    kelvara.sayInWords(text);
  }

  function ready() {
    return kelvara.replayRunning && placements > 0 && typeof Module._KelvaraSeek === 'function';
  }

  // The game's own account of placement k: {side, column, row, flips, tick}, or null.
  function placement(k) {
    if (k < 1 || k > placements) return null;
    if (known[k] === undefined) {
      try {
        const text = Module.UTF8ToString(Module._KelvaraPlacement(k));
        known[k] = text ? JSON.parse(text) : null;
      } catch {
        known[k] = null;
      }
    }
    return known[k];
  }

  function plural(n, one) {
    return `${n} ${one}${n === 1 ? '' : 's'}`;
  }

  // "Move 34 of 112: white at column 3, row 9, 5 pieces turned."
  function moveWords(k) {
    if (k === 0) return `Start of the replay, before move 1 of ${placements}.`;
    const move = placement(k);
    const lead = `Move ${k} of ${placements}`;
    if (!move) return lead + '.';
    return (
      `${lead}: ${move.side} at column ${move.column}, row ${move.row}, ` +
      `${plural(move.flips, 'piece')} turned.`
    );
  }

  function drawMarks() {
    known = [];
    marks.textContent = '';
    marks.appendChild(now);
    for (let k = 1; k <= placements; ++k) {
      const mark = document.createElement('span');
      const move = placement(k);
      mark.className = 'mark ' + (move && move.side === 'white' ? 'white' : 'red');
      mark.style.left = (100 * k) / placements + '%';
      marks.appendChild(mark);
    }
  }

  function show() {
    bar.hidden = !ready();
    if (bar.hidden) return;
    const shown = asked ?? at;
    now.style.left = (100 * shown) / placements + '%';
    const text = shown === 0 ? `Start, ${placements} moves` : `Move ${shown} of ${placements}`;
    where.textContent = text;
    timeline.setAttribute('aria-valuemax', String(placements));
    timeline.setAttribute('aria-valuenow', String(shown));
    timeline.setAttribute('aria-valuetext', text);
    playButton.querySelector('.what').textContent = paused ? 'Play' : 'Pause';
    playButton.setAttribute('aria-pressed', String(paused));
  }

  // From the game: where the replay stands now.
  kelvara.replayAt = (k, m, isPaused) => {
    if (m !== placements) {
      placements = m;
      drawMarks();
    }
    at = k;
    paused = isPaused !== 0 && isPaused !== false;
    // A link to a move opens there, paused, unasked.
    const opened = picturesThen === null && asked === null && paused;
    if (opened || (asked !== null && paused && k === asked)) {
      picturesThen = pictures;
      asked = null;
      if (wanted !== null && wanted !== k) {
        // On from here, once the game sleeps again: not from within its own call.
        asked = wanted;
        wanted = null;
        setTimeout(() => {
          if (asked !== null && ready()) ask(asked);
        }, 0);
        show();
        return;
      }
      wanted = null;
      speak(moveWords(k));
    }
    show();
  };

  function ask(k) {
    Module._KelvaraSeek(k);
    kelvara.wakeGame();
  }

  // Goes to placement k (clamped); a step asked for while the game is still on its way to
  // the last one goes from there, once it has arrived.
  function go(k) {
    if (!ready()) return;
    const target = Math.max(0, Math.min(placements, k));
    if (asked !== null) {
      wanted = target;
      show();
      return;
    }
    asked = target;
    show();
    ask(target);
  }

  function step(by) {
    go((wanted ?? asked ?? at) + by);
  }

  function playOrPause() {
    if (!ready() || asked !== null) return;
    const resume = paused;
    Module._KelvaraPause(resume ? 0 : 1);
    kelvara.wakeGame();
    speak(resume ? `Playing on from move ${at} of ${placements}.` : `Paused: ${moveWords(at)}`);
  }

  // The keys, while the replay runs (it takes no other key than Esc, which takes over). They
  // are taken before the page hands keys to the game.
  const KEYS = {
    ArrowLeft: () => step(-1),
    ArrowRight: () => step(1),
    Home: () => go(0),
    End: () => go(placements),
    ' ': playOrPause,
  };
  window.addEventListener(
    'keydown',
    (event) => {
      const action = KEYS[event.key];
      if (!action || !ready()) return;
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      action();
    },
    true,
  );

  function button(id, action) {
    const control = document.getElementById(id);
    control.addEventListener('pointerdown', (event) => event.preventDefault()); // keep the focus
    control.addEventListener('click', () => {
      action();
      document.getElementById('screen').focus();
    });
  }
  button('seek-start', () => go(0));
  button('seek-back', () => step(-1));
  button('seek-play', playOrPause);
  button('seek-forward', () => step(1));
  button('seek-end', () => go(placements));
  button('seek-share', () => kelvara.shareMoment(wanted ?? asked ?? at));
  // A speed chosen while paused plays on at it (the replay's own script sets the speed first).
  for (const speed of document.querySelectorAll('#replay button[data-speed]')) {
    speed.addEventListener('click', () => {
      if (paused) playOrPause();
    });
  }

  // A tap or a click on the timeline goes to the placement nearest to it; a finger that
  // slides along it goes where it lifts.
  function placementAt(event) {
    const box = marks.getBoundingClientRect();
    const share = (event.clientX - box.left) / Math.max(1, box.width);
    return Math.round(Math.max(0, Math.min(1, share)) * placements);
  }
  let sliding = null;
  timeline.addEventListener('pointerdown', (event) => {
    if (!ready()) return;
    event.preventDefault();
    sliding = event.pointerId;
    timeline.setPointerCapture(sliding);
    now.style.left = (100 * placementAt(event)) / placements + '%';
  });
  timeline.addEventListener('pointermove', (event) => {
    if (event.pointerId !== sliding) return;
    now.style.left = (100 * placementAt(event)) / placements + '%';
  });
  timeline.addEventListener('pointerup', (event) => {
    if (event.pointerId !== sliding) return;
    sliding = null;
    go(placementAt(event));
  });
  timeline.addEventListener('pointercancel', () => {
    sliding = null;
    show();
  });

  // The replay's end hides the controls; a new one shows them once the game tells where it
  // stands.
  const replaying = kelvara.replaying;
  kelvara.replaying = (on) => {
    replaying(on);
    if (!on) {
      asked = null;
      wanted = null;
    }
    show();
  };

  // The game played again on its way to a step says nothing: only where it arrives is said.
  const print = kelvara.print;
  kelvara.print = (row, column, text) => {
    if (asked === null) print(row, column, text);
  };
  const present = kelvara.present;
  kelvara.present = (pixels) => {
    present(pixels);
    ++pictures;
  };

  // Where the replay stands, for the tests and the bench: the placement, how many, paused,
  // whether a step is still on its way, and whether the picture of where it arrived has been
  // presented; and a step to any placement.
  const probes = window.kelvaraProbes;
  probes.seekState = () => ({
    at,
    placements,
    paused,
    moving: asked !== null,
    shown: asked === null && picturesThen !== null && pictures > picturesThen,
  });
  probes.seekTo = go;
})();
