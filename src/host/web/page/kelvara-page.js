// The page around the game: it hands the game (kelvara.js, kelvara.wasm) the keys, the pointer
// and taps, draws its picture on the canvas, plays its notes on WebAudio, keeps its saved game
// in the browser's storage and says its texts to screen readers. The game calls the functions
// of Module.kelvara; everything the game decides (the PC codes of a key, where the picture
// stands, which screen pixel is under the pointer) it decides itself.
'use strict';

(function () {
  // What the game tells of itself before it starts (KelvaraPageFacts): the saved game's folder
  // and name, the tick's length, the sizes of the screen and of its text, and more.
  let facts = null;
  // After this long without a tone the audio output is let go, so that a waiting game costs
  // nothing; the next tone takes it up again.
  const AUDIO_REST_MS = 5000;
  // How much later than its moment a tone is put on the audio clock, beyond the audio
  // clock's own step (audioLead).
  const AUDIO_LEAD_SECONDS = 0.01;
  const AUDIO_DRIFT_SECONDS = 0.02;
  // The schedule keeps the latest notes only.
  const SCHEDULE_KEPT = 2000;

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
  // The board in words (kelvara-words.js), for players who do not see the screen.
  const words = window.kelvaraWords;
  if (mouse) canvas.classList.add('pointer');
  // On a touch screen the focus ring waits for a key.
  if (window.matchMedia('(pointer: coarse)').matches) canvas.classList.add('pointed');

  // A line of the page's own under the picture: it stays until the next thing happens in the
  // game, a key or a click the game takes.
  function say(text) {
    message.textContent = text;
  }

  function gameTookInput() {
    kelvara.played = true;
    if (message.textContent !== '') message.textContent = '';
  }

  // ---- The picture -------------------------------------------------------------------------

  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d');
  let image = null;
  const preScaled = document.createElement('canvas');
  const preScaledContext = preScaled.getContext('2d');
  const screenContext = canvas.getContext('2d', { alpha: false });
  let presented = false;
  let frameRequested = false;

  function draw() {
    frameRequested = false;
    const dpr = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const height = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, width, height);
    if (!presented || !Module._KelvaraLayout) return;
    const at = Module._KelvaraLayout(width, height) >> 2;
    const [x, y, w, h, preWidth, preHeight] = Module.HEAP32.subarray(at, at + 6);
    // Whole factors first, with sharp edges; only the small remainder is scaled smoothly.
    if (preScaled.width !== preWidth || preScaled.height !== preHeight) {
      preScaled.width = preWidth;
      preScaled.height = preHeight;
    }
    preScaledContext.imageSmoothingEnabled = false;
    preScaledContext.drawImage(picture, 0, 0, preWidth, preHeight);
    screenContext.imageSmoothingEnabled = true;
    screenContext.drawImage(preScaled, x, y, w, h);
  }

  function requestDraw() {
    if (frameRequested) return;
    frameRequested = true;
    window.requestAnimationFrame(draw);
  }

  function makePicture() {
    picture.width = facts.width;
    picture.height = facts.height;
    image = pictureContext.createImageData(facts.width, facts.height);
  }

  function present(pixels) {
    const rgb = Module.HEAPU32.subarray(pixels >> 2, (pixels >> 2) + facts.width * facts.height);
    const rgba = image.data;
    let blank = true;
    for (let i = 0, j = 0; i < rgb.length; ++i, j += 4) {
      const colour = rgb[i];
      if (colour !== 0) blank = false;
      rgba[j] = colour >>> 16;
      rgba[j + 1] = (colour >>> 8) & 255;
      rgba[j + 2] = colour & 255;
      rgba[j + 3] = 255;
    }
    pictureContext.putImageData(image, 0, 0);
    presented = true;
    if (!blank && kelvara.firstPictureMs === null) kelvara.firstPictureMs = performance.now();
    requestDraw();
  }

  new ResizeObserver(requestDraw).observe(canvas);

  // ---- Time and sleep ----------------------------------------------------------------------

  let clockStartMs = 0;
  // The square wave's height for the player's volume, as the game works it out; null until
  // the game has started.
  let speakerLevel = null;
  let wake = null;
  // The game presents at most once a frame: a change that comes sooner waits for the frame's
  // end, and a wait for the player that begins meanwhile ends then to present it (presenting).
  let presentDue = false;

  // The game sleeps until the given number of milliseconds has passed (forever for a negative
  // number), or until input comes; forInput when it is waiting for the player.
  function sleep(milliseconds, forInput, wakeUp, presenting) {
    let timer = null;
    kelvara.waitingForInput = forInput;
    presentDue = forInput && presenting;
    if (forInput) words.waiting();
    wake = function () {
      if (timer !== null) clearTimeout(timer);
      wake = null;
      kelvara.waitingForInput = false;
      wakeUp();
    };
    if (milliseconds >= 0) timer = setTimeout(wake, milliseconds);
  }

  // Input has been handed over: the game looks at it once this event is done.
  function wakeGame() {
    if (wake) Promise.resolve().then(() => wake && wake());
  }

  // ---- Sound -------------------------------------------------------------------------------

  // Every note the game queued, with the moment it was put on the audio clock (null while
  // there was no audio), for the test and for anyone curious: {start, soundEnd, end} in ticks.
  const schedule = [];
  let audio = null;
  let master = null;
  // The stretches of tone the game worked out (one speaker: a later tone cuts an earlier one
  // off, which may sound on after it), by their numbers, until they have sounded; and those
  // still to be put on the audio clock.
  const tones = new Map();
  let waiting = [];
  let restTimer = null;
  let soundEndMs = 0;

  // Browsers let a page make sound only after the player's first key or click: that starts
  // the output, and every note still to come from then on is played. A silent game (volume 0)
  // opens no output at all.
  function startAudio() {
    if (!speakerLevel) return;
    const activation = navigator.userActivation;
    if (activation && !activation.isActive && !activation.hasBeenActive) return;
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio = new Context({ latencyHint: 'interactive' });
      master = audio.createGain();
      master.gain.value = speakerLevel;
      master.connect(audio.destination);
      audio.onstatechange = () => {
        clockOffset = null;
        playWaiting();
      };
    }
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    playWaiting();
  }

  // Page milliseconds to the audio clock. The game queues a tone as it starts, so every tone
  // is put a little later on the audio clock than its moment: time enough for the audio
  // thread to take it in whole, and the same for every tone, so that none moves against
  // another.
  // The audio clock moves in steps of its render blocks, so the two clocks are tied once and
  // tied again only when they have drifted apart (or the output started again). A reading
  // can be up to one callback's blocks (baseLatency) behind the clock's next step, so the
  // lead is that much longer: otherwise a tie made just before a step leaves a tone no time.
  let clockOffset = null;
  function audioTime(pageMs) {
    const offset = audio.currentTime - performance.now() / 1000;
    if (clockOffset === null || Math.abs(offset - clockOffset) > AUDIO_DRIFT_SECONDS) {
      clockOffset = offset;
    }
    return pageMs / 1000 + clockOffset + audioLead();
  }

  function audioLead() {
    return AUDIO_LEAD_SECONDS + (audio.baseLatency || 0);
  }

  function tickMs(tick) {
    // A tick is timerCountsPerTick counts of a timer of timerCountsPerSecond, worked out as the
    // game works it out.
    return clockStartMs + tick * (1000 * (facts.timerCountsPerTick / facts.timerCountsPerSecond));
  }

  // A stretch runs straight from one height to the next at its ticks, from the first to the
  // last, or to where the game stopped it early.
  function playTone(tone) {
    const last = tone.ticks.length - 1;
    let from = audioTime(tickMs(tone.ticks[0]));
    const to = audioTime(tickMs(Math.min(tone.ticks[last], tone.stop)));
    if (to <= audio.currentTime || to <= from) {
      tones.delete(tone.id);
      return;
    }
    const late = from < audio.currentTime;
    from = Math.max(from, audio.currentTime);
    if (tone.entry && tone.entry.at === null) {
      tone.entry.at = from;
      tone.entry.late = late;
    }
    const oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = tone.hz;
    const envelope = audio.createGain();
    // A stretch that began before the audio output started (the output starts with the first
    // tone after the player's first key or click) has its first heights before the audio
    // clock's 0, which an AudioParam refuses: those are put at 0.
    const at = (tick) => Math.max(0, audioTime(tickMs(tick)));
    envelope.gain.setValueAtTime(tone.gains[0], at(tone.ticks[0]));
    for (let i = 1; i <= last; ++i) {
      envelope.gain.linearRampToValueAtTime(tone.gains[i], at(tone.ticks[i]));
    }
    oscillator.connect(envelope).connect(master);
    oscillator.start(from);
    oscillator.stop(to);
    oscillator.onended = () => tones.delete(tone.id);
    tone.oscillator = oscillator;
  }

  function playWaiting() {
    if (!audio || audio.state !== 'running') return;
    const ready = waiting;
    waiting = [];
    ready.forEach(playTone);
    restLater();
  }

  function restLater() {
    if (restTimer !== null) clearTimeout(restTimer);
    const quietIn = Math.max(0, soundEndMs - performance.now()) + AUDIO_REST_MS;
    restTimer = setTimeout(() => {
      restTimer = null;
      if (audio && audio.state === 'running' && waiting.length === 0) audio.suspend();
    }, quietIn);
  }

  function note(start, soundEnd, end, hz) {
    const entry = { start, soundEnd, end, hz, at: null, late: false };
    schedule.push(entry);
    if (schedule.length > SCHEDULE_KEPT) schedule.splice(0, schedule.length - SCHEDULE_KEPT);
    soundEndMs = Math.max(soundEndMs, tickMs(soundEnd));
  }

  // A stretch of tone: of the note just queued when ofNewNote, else of an earlier one.
  function toneStart(id, hz, ofNewNote, ticks, gains) {
    const entry = ofNewNote ? schedule[schedule.length - 1] : null;
    const tone = { id, hz, ticks, gains, entry, stop: Infinity, oscillator: null };
    tones.set(id, tone);
    // Before the first key or click, the stretches whose time has gone by are not kept.
    const now = performance.now();
    waiting = waiting.filter((early) => {
      const over = tickMs(Math.min(early.ticks[early.ticks.length - 1], early.stop)) <= now;
      if (over) tones.delete(early.id);
      return !over;
    });
    waiting.push(tone);
    if (!audio) {
      startAudio();
      return;
    }
    if (audio.state === 'running') {
      playWaiting();
    } else if (audio.state === 'suspended') {
      audio.resume().catch(() => {});
    }
  }

  // A stretch stops at the tick instead, where a later tone cuts it off.
  function toneStop(id, tick) {
    const tone = tones.get(id);
    if (!tone) return;
    tone.stop = Math.min(tone.stop, tick);
    if (tone.oscillator) tone.oscillator.stop(Math.max(audio.currentTime, audioTime(tickMs(tick))));
  }

  // ---- Texts for screen readers ------------------------------------------------------------

  // The words read what the game prints from its screen (kelvara-words.js).
  function print(row, column, text) {
    words.printed(row, column, text);
  }

  function mode() {
    words.mode();
  }

  // ---- The saved game in the browser's storage ----------------------------------------------

  let storage = true;
  let persisting = Promise.resolve();

  // Copies the saved game's folder into the browser's storage; wakeUp(0) once it is there,
  // wakeUp(1) when the browser refused it.
  function persist(wakeUp) {
    if (!storage) {
      wakeUp(1);
      return;
    }
    persisting = new Promise((done) => {
      FS.syncfs(false, (error) => {
        if (error) say('The browser did not keep the saved game: its storage is full or off.');
        done();
        wakeUp(error ? 1 : 0);
      });
    });
  }

  function savedGamePath() {
    return facts.saveFolder + '/' + facts.savedGame;
  }

  function mountStorage() {
    FS.mkdir(facts.saveFolder);
    try {
      FS.mount(IDBFS, {}, facts.saveFolder);
    } catch {
      storage = false;
      return;
    }
    addRunDependency('kelvara-storage');
    FS.syncfs(true, (error) => {
      if (error) {
        storage = false;
        say('This browser keeps no saved game here (private window, or storage turned off).');
      }
      removeRunDependency('kelvara-storage');
    });
  }

  // The saved game's buttons do nothing until the game has started.
  function download() {
    if (!facts) return;
    let bytes;
    try {
      bytes = FS.readFile(savedGamePath());
    } catch {
      say(facts.noGameSaved);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = facts.savedGame;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // The chosen file goes in the saved game's place only when the game's own reader takes it.
  async function upload(file) {
    if (!facts) return;
    const bytes = new Uint8Array(await file.slice(0, facts.savedGameReadBytes).arrayBuffer());
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    const good = Module._KelvaraCheckSavedGame(at, bytes.length) === 1;
    Module._free(at);
    if (!good) {
      say(facts.savedGameDamaged);
      return;
    }
    await persisting;
    FS.writeFile(savedGamePath(), bytes);
    if (!storage) {
      say('Saved game loaded for this visit only: press L in the game to play it.');
      return;
    }
    FS.syncfs(false, (error) => {
      say(
        error
          ? 'The browser did not keep the saved game: its storage is full or off.'
          : 'Saved game loaded: press L in the game to play it.',
      );
    });
  }

  // ---- Input -------------------------------------------------------------------------------

  function modifiers(event) {
    return (
      (event.shiftKey ? 1 : 0) |
      (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0) |
      (event.getModifierState('NumLock') ? 16 : 0)
    );
  }

  // The whole game area goes full screen, the letters and the controls with the picture, laid
  // out as the screen's shape has it.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (gameArea.requestFullscreen) {
      gameArea.requestFullscreen().catch(() => {});
    }
  }

  // Hands a key to the game: 0 when it is no PC key, 1 when the game has it, 2 for the
  // full-screen switch.
  function typeKey(key, code, held) {
    if (!Module._KelvaraKey) return 0;
    Module.stringToUTF8(key, Module._KelvaraKeyText(0), 32);
    Module.stringToUTF8(code, Module._KelvaraKeyText(1), 32);
    const meaning = Module._KelvaraKey(held);
    if (meaning === 1) {
      gameTookInput();
      wakeGame();
    }
    return meaning;
  }

  // Keys reach the game wherever the focus is. A page control that has the focus keeps only
  // Tab (the focus moves on) and Enter (which presses it); every other key of the game, Space
  // included, goes to the game, and the focus with it.
  function onKey(event) {
    startAudio();
    canvas.classList.remove('pointed');
    if (words.key(event)) return;
    const target = event.target;
    const control =
      target !== canvas && target !== document.body && target !== document.documentElement;
    if (control && (event.key === 'Tab' || event.key === 'Enter')) return;
    if (event.metaKey) return;
    const meaning = typeKey(event.key, event.code, modifiers(event));
    if (meaning === 2) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (meaning !== 1) return;
    if (control) {
      event.preventDefault();
      canvas.focus();
      return;
    }
    // The browser's own shortcuts, focus moves and function keys keep working.
    if (event.ctrlKey || event.altKey || event.key === 'Tab' || /^F\d+$/.test(event.key)) return;
    event.preventDefault();
  }

  // The pointer at (x, y) on the page, in CSS pixels.
  function point(x, y) {
    if (!Module._KelvaraPoint) return;
    const box = canvas.getBoundingClientRect();
    Module._KelvaraPoint(
      Math.floor(x - box.left),
      Math.floor(y - box.top),
      Math.round(box.width),
      Math.round(box.height),
      canvas.width,
      canvas.height,
    );
  }

  function press(button) {
    words.placing();
    Module._KelvaraPress(button);
    gameTookInput();
    wakeGame();
  }

  function onPointerMove(event) {
    if (event.pointerType === 'touch') return;
    point(event.clientX, event.clientY);
    wakeGame();
  }

  function onPointerDown(event) {
    startAudio();
    // Played with the pointer, the canvas shows no focus ring until a key comes (the browser
    // does not see a pointer whose events the page keeps).
    canvas.classList.add('pointed');
    canvas.focus();
    if (!Module._KelvaraPress) return;
    event.preventDefault();
    if (event.pointerType === 'touch') {
      touchAim.start(event);
      return;
    }
    point(event.clientX, event.clientY);
    const button = event.button === 2 ? 1 : event.button;
    if (button === 0 || button === 1) {
      press(button);
    } else {
      wakeGame();
    }
  }

  // ---- Touch aiming ------------------------------------------------------------------------

  // A tap places where the finger touched (a left click there). A finger covers the cell it is
  // on, so a finger that slides aims the game's own arrow a little above it instead, and
  // lifting it clicks where the arrow points. The arrow stands less far above the finger the
  // nearer the finger comes to the picture's bottom edge, and on the edge it is under the
  // finger, so that every row can be reached. A finger lifted off the picture, or a touch the
  // browser takes back, clicks nothing. One finger aims at a time.
  const touchAim = (function () {
    const ABOVE_CSS = 48;
    // A finger that stays this close to where it touched taps.
    const TAP_CSS = 10;
    let finger = null;
    let from = null;
    let slid = false;

    // The picture's bottom edge on the page, in CSS pixels.
    function pictureBottom(box) {
      if (!Module._KelvaraLayout || canvas.height === 0) return box.bottom;
      const at = Module._KelvaraLayout(canvas.width, canvas.height) >> 2;
      const [, y, , h] = Module.HEAP32.subarray(at, at + 4);
      return box.top + ((y + h) * box.height) / canvas.height;
    }

    function aboveFinger(y) {
      const bottom = pictureBottom(canvas.getBoundingClientRect());
      return ABOVE_CSS * Math.min(1, Math.max(0, (bottom - y) / ABOVE_CSS));
    }

    function aim(event) {
      point(event.clientX, event.clientY - aboveFinger(event.clientY));
      wakeGame();
    }

    function start(event) {
      if (finger !== null) return;
      finger = event.pointerId;
      from = { x: event.clientX, y: event.clientY };
      slid = false;
      canvas.setPointerCapture(finger);
      aim(event);
    }

    function move(event) {
      if (event.pointerId !== finger) return;
      if (Math.hypot(event.clientX - from.x, event.clientY - from.y) > TAP_CSS) slid = true;
      aim(event);
    }

    function lift(event) {
      if (event.pointerId !== finger) return;
      finger = null;
      const box = canvas.getBoundingClientRect();
      const over =
        event.clientX >= box.left &&
        event.clientX < box.right &&
        event.clientY >= box.top &&
        event.clientY < box.bottom;
      if (!over) return;
      // A tap clicks where the finger first touched.
      if (!slid) {
        point(from.x, from.y);
      } else {
        aim(event);
      }
      press(0);
    }

    function cancel(event) {
      if (event.pointerId === finger) finger = null;
    }

    canvas.addEventListener('pointermove', (event) => event.pointerType === 'touch' && move(event));
    canvas.addEventListener('pointerup', (event) => event.pointerType === 'touch' && lift(event));
    canvas.addEventListener('pointercancel', cancel);
    return { start, aboveFinger, ABOVE_CSS, TAP_CSS };
  })();

  document.addEventListener('keydown', onKey);
  document.addEventListener('pointerdown', startAudio);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // After a button has done its work, keys go to the game again.
  function thenPlay(action) {
    return (event) => {
      action(event);
      canvas.focus();
    };
  }
  document.getElementById('fullscreen').addEventListener('click', thenPlay(toggleFullscreen));
  document.getElementById('download').addEventListener('click', thenPlay(download));
  document.getElementById('upload').addEventListener(
    'change',
    thenPlay((event) => {
      const file = event.target.files[0];
      event.target.value = '';
      if (file) upload(file).catch(() => say(facts.savedGameDamaged));
    }),
  );
  // The letters the game asks for, as buttons for a screen without a keyboard.
  for (const button of document.querySelectorAll('#letters button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault()); // keep the focus
    button.addEventListener('click', () => {
      startAudio();
      typeKey(button.textContent, 'Key' + button.textContent, 0);
    });
  }
  // A new game, whatever link the page was opened with: the address without its fragment.
  again.addEventListener('click', () => {
    window.history.replaceState(null, '', window.location.pathname + window.location.search);
    window.location.reload();
  });

  // ---- The program -------------------------------------------------------------------------

  function end(status) {
    again.hidden = false;
    again.focus();
    kelvara.ended = status;
  }

  const kelvara = {
    sleep,
    wakeGame,
    startClock: (ms, level) => {
      clockStartMs = ms;
      speakerLevel = level;
    },
    present,
    note,
    toneStart,
    toneStop,
    print,
    mode,
    persist,
    notice: say,
    end,
    schedule,
    firstPictureMs: null,
    // True once the game has taken a key or a click of the player's.
    played: false,
    // How far above the finger a sliding touch aims at most, in CSS pixels; how far above a
    // finger at the page's y it aims; how far a tap may move.
    aimAboveCss: touchAim.ABOVE_CSS,
    aimAboveAt: touchAim.aboveFinger,
    tapCss: touchAim.TAP_CSS,
    waitingForInput: false,
    // True once the game waits for the player and its picture is on the canvas, with no
    // change still to be presented.
    settled: () => kelvara.waitingForInput && !presentDue && !frameRequested && presented,
    ended: null,
    tickMs,
    audioTime: (pageMs) => (audio ? audioTime(pageMs) : null),
    speakerLevel: () => speakerLevel,
    audioState: () => (audio ? audio.state : 'none'),
    // From a tone's moment to its sound at the output, in seconds.
    outputLatency: () =>
      audio ? audioLead() + (audio.baseLatency || 0) + (audio.outputLatency || 0) : null,
    audioParts: () => (audio ? [audioLead(), audio.baseLatency, audio.outputLatency] : null),
  };

  // Before the game's main: what it tells of itself, then the picture, the text and the
  // storage made to fit.
  function start() {
    facts = JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts()));
    makePicture();
    words.start(facts, mouse, () => kelvara.replayRunning && kelvara.replaySpeed === 0);
    mountStorage();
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
