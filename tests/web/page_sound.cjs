// The page's sound in a real browser, on real time: the notes the game queues put on the audio
// clock at their moments, and what reaches the audio output. Every other check of the page runs
// on a virtual clock (page_e2e.cjs, app_e2e.cjs); these measure time as it passes.
//
// node page_sound.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH]
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { TIME, browserRun, newContext, until, settle, facts } = require('./page_session.cjs');

const run = browserRun();
// The tests' volume setting (?volume=), and the square wave's height the game plays it at.
const VOLUME = 50;
async function amplitude(page) {
  return page.evaluate((volume) => Module._KelvaraVolumeAmplitude(volume), VOLUME);
}

test("the title's clicks are scheduled at their times", async () => {
  const context = await newContext(run.browser, { realTime: true });
  const page = await context.newPage();
  await page.goto(run.server.url + '?time=' + TIME + '&volume=' + VOLUME);
  // A click beside the canvas lets the page make sound, before the title's first click.
  await page.click('#help');
  await settle(page);
  const { timerCountsPerTick, timerCountsPerSecond } = await facts(page);
  const notes = await page.evaluate(() => window.kelvaraProbes.schedule);
  // The page plays the game's level for the volume.
  const level = await amplitude(page);
  assert.ok(level > 0 && level < 1, `level ${level}`);
  assert.equal(await page.evaluate(() => window.kelvaraProbes.speakerLevel()), level);
  // The headless game's tones, of the page's game: on real time a busy machine may end one of
  // its waits a tick or more late, which moves every tone after it, and the page's recording
  // says so in a `late` line that the headless game then plays too.
  const recording = await page.evaluate(() => window.kelvaraProbes.recording());
  const lines = recording.split('\n').filter((line) => line !== '' && !line.startsWith('#'));
  const tones = run.game
    .run('tones', lines)
    .trace.map((line) => line.match(/^(\d+) tone (\d+) ([\d.]+)$/))
    .filter(Boolean)
    .map(([, tick, hz, ticks]) => ({ tick: Number(tick), hz: Number(hz), ticks: Number(ticks) }));
  assert.ok(tones.length >= 10, 'the title clicks');
  assert.equal(notes.length, tones.length);
  tones.forEach((tone, i) => {
    const note = notes[i];
    assert.equal(note.hz, tone.hz, `note ${i}`);
    assert.ok(Math.abs(note.start - tone.tick) < 1, `note ${i} at ${note.start}, not ${tone.tick}`);
    // The trace rounds a length to a tenth; the game plays it in 22nds of a tick.
    assert.ok(Math.abs(note.soundEnd - note.start - tone.ticks) < 1 / 22, `note ${i} length`);
  });
  // On the audio clock each as far from the first as on the tick clock, none of them late;
  // but a tone that starts in the tick a late wait ended in had its moment go by while the
  // machine kept the page from running, and comes as soon as it can, or not at all.
  const lateEnds = new Set(lines.flatMap((line) => line.match(/^late \d+:\d+ (\d+)$/)?.[1] ?? []));
  const onTime = notes
    .map((note, i) => ({ note, i }))
    .filter(({ note }) => !lateEnds.has(String(Math.floor(note.start))));
  assert.ok(onTime.length >= 10, `${notes.length - onTime.length} notes after late waits`);
  const first = onTime[0].note;
  onTime.forEach(({ note, i }) => {
    assert.notEqual(note.at, null, `note ${i} was put on the audio clock`);
    assert.equal(note.late, false, `note ${i} came late`);
    const apart = ((note.start - first.start) * timerCountsPerTick) / timerCountsPerSecond;
    assert.ok(
      Math.abs(note.at - first.at - apart) < 0.005,
      `note ${i} off by ${note.at - first.at - apart} s`,
    );
  });
  await context.close();
});

// What the page sends to the audio output, whatever makes it: everything connected to a
// destination is also recorded, in blocks, while window.recording is an array.
function recordAudio() {
  const connect = AudioNode.prototype.connect;
  const taps = new WeakMap();
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      let tap = taps.get(target.context);
      if (!tap) {
        tap = target.context.createScriptProcessor(1024, 1, 1);
        window.recordingRate = target.context.sampleRate;
        tap.onaudioprocess = (event) => {
          if (!window.recording) return;
          window.recording.push(Array.from(event.inputBuffer.getChannelData(0)));
          window.recordedUntil = event.playbackTime + event.inputBuffer.duration;
        };
        connect.call(tap, target);
        taps.set(target.context, tap);
      }
      connect.call(this, tap);
    }
    return connect.call(this, target, ...rest);
  };
}

// The power of one frequency in a block of samples (Goertzel).
function power(block, hz, sampleRate) {
  const coefficient = 2 * Math.cos((2 * Math.PI * hz) / sampleRate);
  let previous = 0;
  let before = 0;
  for (const sample of block) {
    const next = sample + coefficient * previous - before;
    before = previous;
    previous = next;
  }
  return (previous * previous + before * before - coefficient * previous * before) / block.length;
}

test('one speaker: a tone the game stops is cut off, at the loudness of ?volume=', async () => {
  const context = await newContext(run.browser, { realTime: true });
  await context.addInitScript(recordAudio);
  const page = await context.newPage();
  await page.goto(run.server.url + '?time=' + TIME + '&volume=' + VOLUME);
  await page.click('#help'); // lets the page make sound, as a player's first click does
  await settle(page);
  // What the game sends for a long low tone and a high one that comes while it sounds: the
  // low one's stretch, and later its stop where the high one's starts.
  const { timerCountsPerTick, timerCountsPerSecond } = await facts(page);
  const edge = 0.0005 * (timerCountsPerSecond / timerCountsPerTick);
  const from = await page.evaluate((edge) => {
    window.recording = [];
    const tickMs = window.kelvaraProbes.tickMs;
    const from = (performance.now() - tickMs(0)) / (tickMs(1) - tickMs(0)) + 2;
    Module.kelvara.toneStart(
      9001,
      300,
      false,
      [from, from + edge, from + 30 - edge, from + 30],
      [0, 1, 1, 0],
    );
    return from;
  }, edge);
  // Once the low tone sounds (a tick after its start), ten ticks before the stop is due.
  await until(
    page,
    (from) => performance.now() > window.kelvaraProbes.tickMs(from + 1),
    from,
    'the low tone sounds',
  );
  await page.evaluate(
    ([from, edge]) => {
      const k = Module.kelvara;
      k.toneStop(9001, from + 10);
      k.toneStart(
        9002,
        1000,
        false,
        [from + 10, from + 10 + edge, from + 20 - edge, from + 20],
        [0, 1, 1, 0],
      );
    },
    [from, edge],
  );
  // Recorded until a little after the low tone's end on the audio clock.
  await until(
    page,
    (end) =>
      window.recordedUntil >
      window.kelvaraProbes.audioTime(window.kelvaraProbes.tickMs(end)) + 0.05,
    from + 30,
    "the audio output is recorded past the low tone's end",
  );
  const blocks = await page.evaluate(() => window.recording);
  const sampleRate = await page.evaluate(() => window.recordingRate);
  const level = await amplitude(page);
  await context.close();

  const low = blocks.map((block) => power(block, 300, sampleRate));
  const high = blocks.map((block) => power(block, 1000, sampleRate));
  const loudest = Math.max(...high);
  const alone = blocks.filter(
    (block, i) => low[i] > Math.max(...low) / 2 && high[i] < loudest / 100,
  );
  assert.ok(alone.length >= 5, 'the low tone sounded before the high one');
  // A square wave's level is its height, the game's for the volume.
  const rms = Math.sqrt(alone[2].reduce((sum, x) => sum + x * x, 0) / alone[2].length);
  assert.ok(Math.abs(rms / level - 1) < 0.3, `level ${rms}, not ${level}`);
  // While the high tone sounds (its first and last block may hold the edges), the low is gone.
  const sounding = high.flatMap((p, i) => (p > loudest / 2 ? [i] : []));
  assert.ok(sounding.length >= 5, 'the high tone sounded');
  for (const i of sounding.slice(1, -1)) {
    assert.ok(low[i] < high[i] / 100, `block ${i}: the low tone sounds under the high one`);
  }
});
