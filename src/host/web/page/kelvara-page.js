// The page around the game: it hands the game (kelvara.js, kelvara.wasm) the keys, the pointer
// and taps, draws its picture on the canvas, plays its notes on WebAudio, keeps its saved game
// in the browser's storage and says its texts to screen readers. The game calls the functions
// of Module.kelvara; everything the game decides (the PC codes of a key, where the picture
// stands, which screen pixel is under the pointer) it decides itself.
//
// This is the page's program: it makes the parts, one a file, and hands each what it needs of
// the others: the picture (kelvara-picture.js), the game's clock and sleep (kelvara-clock.js),
// the sound (kelvara-sound.js), the board in words (kelvara-words.js, which speaks and reads
// the screen's texts through kelvara-said.js), the saved game in the browser's storage
// (kelvara-storage.js), the keys, the pointer and the buttons (kelvara-input.js, with the
// touches' aim, kelvara-touch.js). The build joins them into one script, this file last.
'use strict';

/* global pagePicture, pageClock, pageSound, pageSaid, pageWords, pageStorage, pageInput */
(function () {
  const address = new URLSearchParams(window.location.search);
  const mouse = !address.has('nomouse');
  const args = [];
  if (!mouse) args.push('--no-mouse');
  if (address.has('time')) args.push('--time=' + address.get('time'));
  if (address.has('volume')) args.push('--volume=' + address.get('volume'));

  const canvas = document.getElementById('screen');
  const gameArea = document.querySelector('main');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  if (mouse) canvas.classList.add('pointer');
  // On a touch screen the focus ring waits for a key.
  if (window.matchMedia('(pointer: coarse)').matches) canvas.classList.add('pointed');

  // What only the tests and the benches read of the page, behind this one door; the game's own
  // callbacks are Module.kelvara's.
  const probes = { firstPictureMs: null };
  window.kelvaraProbes = probes;

  // A line of the page's own under the picture: it stays until the next thing happens in the
  // game, a key or a click the game takes.
  function say(text) {
    message.textContent = text;
  }

  function gameTookInput() {
    kelvara.played = true;
    if (message.textContent !== '') message.textContent = '';
  }

  const picture = pagePicture(canvas, () => {
    if (probes.firstPictureMs === null) probes.firstPictureMs = performance.now();
  });
  const clock = pageClock(() => words.waiting());
  const sound = pageSound(clock.tickMs);
  // The board in words, for players who do not see the screen, and what it says aloud.
  const words = pageWords(clock.waitingForInput, pageSaid());
  const storage = pageStorage(say);
  const input = pageInput(canvas, gameArea, {
    words,
    layout: picture.layout,
    startAudio: sound.startAudio,
    wakeGame: clock.wakeGame,
    took: gameTookInput,
    storage,
  });

  // A new game, whatever link the page was opened with: the address without its fragment.
  again.addEventListener('click', () => {
    window.history.replaceState(null, '', window.location.pathname + window.location.search);
    window.location.reload();
  });

  function end(status) {
    again.hidden = false;
    again.focus();
    kelvara.ended = status;
  }

  // What the game calls (web_host.cpp, web_main.cpp), and what the replay (kelvara-replay.js)
  // shares with the page.
  const kelvara = {
    sleep: clock.sleep,
    wakeGame: clock.wakeGame,
    startClock: (ms, level) => {
      clock.startAt(ms);
      sound.setLevel(level);
    },
    present: picture.present,
    note: sound.note,
    toneStart: sound.toneStart,
    toneStop: sound.toneStop,
    // The words read what the game prints from its screen.
    print: (row, column, text) => words.printed(row, column, text),
    mode: () => words.mode(),
    // The replay's controls (kelvara-seek.js) say in words where a step took the replay.
    sayInWords: (text) => words.say(text),
    persist: storage.persist,
    notice: say,
    end,
    // True once the game has taken a key or a click of the player's.
    played: false,
    ended: null,
  };

  Object.assign(probes, sound.probes, input.probes, storage.probes, {
    // True once the game waits for the player and its picture is on the canvas, with no
    // change still to be presented.
    settled: () => clock.waitingWithAllPresented() && picture.drawn(),
    tickMs: clock.tickMs,
    words: words.probes,
  });

  // Before the game's main: what it tells of itself (KelvaraPageFacts: the saved game's folder
  // and name, the tick's length, the sizes of the screen and of its text, and more), then the
  // picture, the clock, the words and the storage made to fit.
  function start() {
    const facts = JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts()));
    picture.start(facts);
    clock.start(facts);
    words.start(facts, mouse, () => kelvara.replayRunning && kelvara.replaySpeed === 0);
    storage.start(facts);
  }

  window.Module = {
    arguments: args,
    kelvara,
    preRun: [start],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };

  // The game itself, once the page is the current build's (kelvara-offline.js).
  function loadGame() {
    const script = document.createElement('script');
    script.src = 'kelvara.js';
    script.async = true;
    document.body.appendChild(script);
  }

  canvas.focus();
  // Only once the page's other scripts have run: the game, coming quickly from the cache, could
  // otherwise start before the script that takes its recording (kelvara-replay.js) is there.
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => window.KelvaraOffline.thenStart(loadGame));
  } else {
    window.KelvaraOffline.thenStart(loadGame);
  }
})();
