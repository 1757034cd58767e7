// The game's sound on WebAudio: each stretch of tone the game works out (one speaker, a square
// wave) put on the audio clock at its ticks, a little later than its moment, the same for
// every tone. The output is taken up with the first tone after the player's first key or click
// and let go again after a rest.
'use strict';

/* exported pageSound */
// tickMs gives a tick's moment on the page's clock (the game's clock, kelvara-clock.js).
function pageSound(tickMs) {
  // After this long without a tone the audio output is let go, so that a waiting game costs
  // nothing; the next tone takes it up again.
  const AUDIO_REST_MS = 5000;
  // How much later than its moment a tone is put on the audio clock, beyond the audio
  // clock's own step (audioLead).
  const AUDIO_LEAD_SECONDS = 0.01;
  const AUDIO_DRIFT_SECONDS = 0.02;
  // The schedule keeps the latest notes only.
  const SCHEDULE_KEPT = 2000;

  // The square wave's height for the player's volume, as the game works it out; null until
  // the game has started.
  let speakerLevel = null;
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

  function setLevel(level) {
    speakerLevel = level;
  }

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

  return {
    setLevel,
    startAudio,
    note,
    toneStart,
    toneStop,
    // What the tests read of the sound (the page's probes).
    probes: {
      schedule,
      audioTime: (pageMs) => (audio ? audioTime(pageMs) : null),
      speakerLevel: () => speakerLevel,
      audioState: () => (audio ? audio.state : 'none'),
      // From a tone's moment to its sound at the output, in seconds.
      outputLatency: () =>
        audio ? audioLead() + (audio.baseLatency || 0) + (audio.outputLatency || 0) : null,
      audioParts: () => (audio ? [audioLead(), audio.baseLatency, audio.outputLatency] : null),
    },
  };
}
