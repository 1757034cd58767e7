// The page in a real browser: Debian's Chromium driven by playwright-core, the page served
// from its build folder on 127.0.0.1 under a sub-path, checked against headless runs of the
// same game.
//
// node page_e2e.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH]
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { serve, launch } = require('./page_driver.cjs');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at >= 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  throw new Error('page_e2e: ' + name + ' is needed');
}

const pageDir = option('--page');
const kelvara = path.resolve(option('--kelvara'));
const modules = option('--modules');
const chromium = option('--chromium', '');

const TIME = '12:00:00';
// A cell the player can take at 12:00:00 after calling heads: column 3, row 9.
const MOVE = { x: 92, y: 118 };
const SAVED_GAME_BYTES = 373;

let server;
let browser;
const complaints = [];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvara-web-'));

// A headless run of the same game in a folder of its own, from an earlier saved game there if
// one is given: its screenshot, trace and saved game.
function headless(name, script, earlier = null) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'script.txt'), script.join('\n') + '\n');
  if (earlier) fs.writeFileSync(path.join(dir, 'KELVAR.GM'), earlier);
  execFileSync(
    kelvara,
    [
      '--headless',
      '--time',
      TIME,
      '--script',
      'script.txt',
      '--trace',
      'trace.txt',
      '--screenshot',
      'shot.png',
    ],
    { cwd: dir },
  );
  const saved = path.join(dir, 'KELVAR.GM');
  return {
    png: fs.readFileSync(path.join(dir, 'shot.png')).toString('base64'),
    trace: fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8').split('\n'),
    saved: fs.existsSync(saved) ? fs.readFileSync(saved) : null,
  };
}

// A new tab (with storage of its own) on the game at TIME, at the coin prompt.
async function open(query = '', touch = false) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 1100 },
    acceptDownloads: true,
    hasTouch: touch,
  });
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      complaints.push(message.type() + ': ' + message.text());
    }
  });
  page.on('pageerror', (error) => complaints.push('page error: ' + error.message));
  await page.goto(server.url + '?time=' + TIME + query);
  await fixStage(page);
  await settle(page);
  return page;
}

// The picture at 1280 x 960, where each screen pixel's centre shows its colour unblended.
async function fixStage(page) {
  await page.addStyleTag({ content: '#stage { flex: none; width: 1280px; height: 960px; }' });
}

// Waits until the screen reader's region has said this line.
async function said(page, line) {
  await page.waitForFunction(
    (line) => [...document.querySelectorAll('#said p')].some((p) => p.textContent === line),
    line,
    { timeout: 5000 },
  );
}

async function settle(page) {
  await page.waitForFunction(() => window.Module && Module.kelvara.settled(), null, {
    timeout: 30000,
    polling: 50,
  });
}

// Where screen pixel (x, y) is on the page, in CSS pixels.
async function pagePoint(page, x, y) {
  return page.evaluate(
    ([x, y]) => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      const at = Module._KelvaraLayout(canvas.width, canvas.height) >> 2;
      const [left, top, width, height] = Module.HEAP32.subarray(at, at + 4);
      const scale = box.width / canvas.width;
      return {
        x: box.left + (left + ((x + 0.5) * width) / 640) * scale,
        y: box.top + (top + ((y + 0.5) * height) / 200) * scale,
      };
    },
    [x, y],
  );
}

// The screen pixels whose colour on the canvas differs from the headless screenshot.
async function differences(page, png) {
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const expected = document.createElement('canvas');
    expected.width = 640;
    expected.height = 200;
    const expectedContext = expected.getContext('2d');
    expectedContext.drawImage(image, 0, 0);
    const want = expectedContext.getImageData(0, 0, 640, 200).data;
    const canvas = document.getElementById('screen');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const at = Module._KelvaraLayout(canvas.width, canvas.height) >> 2;
    const [left, top, width, height] = Module.HEAP32.subarray(at, at + 4);
    const wrong = [];
    for (let y = 0; y < 200; ++y) {
      const row = Math.floor(top + ((y + 0.5) * height) / 200);
      for (let x = 0; x < 640; ++x) {
        const column = Math.floor(left + ((x + 0.5) * width) / 640);
        const got = (row * canvas.width + column) * 4;
        const expect = (y * 640 + x) * 4;
        for (let channel = 0; channel < 3; ++channel) {
          if (shown[got + channel] !== want[expect + channel]) {
            wrong.push(`(${x}, ${y})`);
            break;
          }
        }
      }
    }
    return { count: wrong.length, first: wrong.slice(0, 5) };
  }, png);
}

async function expectPicture(page, png, what) {
  const wrong = await differences(page, png);
  assert.equal(wrong.count, 0, `${what}: ${wrong.count} pixels differ, first ${wrong.first}`);
}

async function click(page, x, y) {
  const at = await pagePoint(page, x, y);
  await page.mouse.click(at.x, at.y);
}

async function tap(page, x, y) {
  const at = await pagePoint(page, x, y);
  await page.touchscreen.tap(at.x, at.y);
}

before(async () => {
  server = await serve(pageDir, '/games/kelvara/');
  browser = await launch(modules, chromium);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test('the coin prompt shows the headless picture and its texts are read out', async () => {
  const page = await open();
  await expectPicture(page, headless('coin', []).png, 'coin prompt');
  await said(page, 'FLIP COIN?  <H>eads <T>ails');
  assert.notEqual(await page.getAttribute('#screen', 'aria-label'), null);
  await page.context().close();
});

test('keys and clicks play the same game as the headless host', async () => {
  const page = await open();
  await page.keyboard.press('h');
  await settle(page);
  await said(page, 'YOU: 8     COMPUTER: 11');
  await click(page, MOVE.x, MOVE.y);
  await settle(page);
  await expectPicture(
    page,
    headless('move', ['key h', `click ${MOVE.x} ${MOVE.y}`]).png,
    'after the move',
  );
  await page.context().close();
});

test("the title's clicks are scheduled at their times", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url + '?time=' + TIME + '&volume=50');
  // A click beside the canvas lets the page make sound, before the title's first click.
  await page.click('#help');
  await page.waitForFunction(() => Module.kelvara.settled(), null, { timeout: 30000 });
  const notes = await page.evaluate(() => Module.kelvara.schedule);
  // The window's loudness rule: a quarter of full scale at 100, with the cube of the setting.
  assert.ok(Math.abs((await page.evaluate(() => Module.kelvara.speakerLevel())) - 0.25 / 8) < 1e-9);
  const tones = headless('tones', [])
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
    assert.notEqual(note.at, null, `note ${i} was put on the audio clock`);
  });
  // On the audio clock each as far from the first as on the tick clock, none of them late.
  const first = notes[0];
  notes.forEach((note, i) => {
    assert.equal(note.late, false, `note ${i} came late`);
    const apart = ((note.start - first.start) * 65536) / 1193182;
    assert.ok(
      Math.abs(note.at - first.at - apart) < 0.005,
      `note ${i} off by ${note.at - first.at - apart} s`,
    );
  });
  await context.close();
});

test('the saved game survives a reload and downloads as the headless save', async () => {
  // On a touch screen: the coin called with the page's H button, and a tap is a left click.
  const page = await open('', true);
  await page.tap('#letters button:text-is("H")');
  await settle(page);
  await tap(page, MOVE.x, MOVE.y);
  await settle(page);
  await page.keyboard.press('v');
  await settle(page);
  await page.keyboard.press('y');
  await settle(page);
  await page.reload();
  await fixStage(page);
  await settle(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const bytes = fs.readFileSync(await download.path());
  const reference = headless('save', ['key h', `click ${MOVE.x} ${MOVE.y}`, 'key v', 'key y']);
  assert.equal(bytes.length, SAVED_GAME_BYTES);
  assert.deepEqual(bytes, reference.saved);

  // A damaged file is refused by the game's reader and leaves the saved game as it was.
  await page.setInputFiles('#upload', {
    name: 'KELVAR.GM',
    mimeType: 'text/plain',
    buffer: bytes.subarray(0, 200),
  });
  await page.waitForFunction(() => document.getElementById('message').textContent !== '');
  assert.equal(await page.textContent('#message'), 'SAVED GAME IS DAMAGED');
  const [again] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.deepEqual(fs.readFileSync(await again.path()), reference.saved);

  // A good file takes the saved game's place: it downloads again as it was, and L plays it.
  const earlier = headless('earlier', ['key h', 'key v', 'key y']).saved;
  assert.notDeepEqual(earlier, reference.saved);
  await page.evaluate(() => (document.getElementById('message').textContent = ''));
  await page.setInputFiles('#upload', {
    name: 'KELVAR.GM',
    mimeType: 'text/plain',
    buffer: earlier,
  });
  await page.waitForFunction(() => document.getElementById('message').textContent !== '');
  assert.equal(
    await page.textContent('#message'),
    'Saved game loaded: press L in the game to play it.',
  );
  const [uploaded] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.deepEqual(fs.readFileSync(await uploaded.path()), earlier);
  for (const key of ['h', 'l', 'y']) {
    await page.keyboard.press(key);
    await settle(page);
  }
  await expectPicture(
    page,
    headless('uploaded', ['key h', 'key l', 'key y'], earlier).png,
    'the uploaded game loaded',
  );
  await page.context().close();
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
          if (window.recording)
            window.recording.push(Array.from(event.inputBuffer.getChannelData(0)));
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
  const context = await browser.newContext();
  await context.addInitScript(recordAudio);
  const page = await context.newPage();
  await page.goto(server.url + '?time=' + TIME + '&volume=50');
  await page.click('#help'); // lets the page make sound, as a player's first click does
  await settle(page);
  // What the game sends for a long low tone and a high one that comes while it sounds: the
  // low one's stretch, and later its stop where the high one's starts.
  const edge = 0.0005 * (1193182 / 65536);
  const from = await page.evaluate((edge) => {
    window.recording = [];
    const k = Module.kelvara;
    const from = (performance.now() - k.tickMs(0)) / (k.tickMs(1) - k.tickMs(0)) + 2;
    k.toneStart(9001, 300, false, [from, from + edge, from + 30 - edge, from + 30], [0, 1, 1, 0]);
    return from;
  }, edge);
  await page.waitForTimeout(200);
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
  await page.waitForTimeout(3000);
  const blocks = await page.evaluate(() => window.recording);
  const sampleRate = await page.evaluate(() => window.recordingRate);
  await context.close();

  const low = blocks.map((block) => power(block, 300, sampleRate));
  const high = blocks.map((block) => power(block, 1000, sampleRate));
  const loudest = Math.max(...high);
  const alone = blocks.filter(
    (block, i) => low[i] > Math.max(...low) / 2 && high[i] < loudest / 100,
  );
  assert.ok(alone.length >= 5, 'the low tone sounded before the high one');
  // A square wave's level is its height: the window's rule gives a quarter of full scale at
  // 100, with the cube of the setting.
  const level = 0.25 * 0.5 ** 3;
  const rms = Math.sqrt(alone[2].reduce((sum, x) => sum + x * x, 0) / alone[2].length);
  assert.ok(Math.abs(rms / level - 1) < 0.3, `level ${rms}, not ${level}`);
  // While the high tone sounds (its first and last block may hold the edges), the low is gone.
  const sounding = high.flatMap((p, i) => (p > loudest / 2 ? [i] : []));
  assert.ok(sounding.length >= 5, 'the high tone sounded');
  for (const i of sounding.slice(1, -1)) {
    assert.ok(low[i] < high[i] / 100, `block ${i}: the low tone sounds under the high one`);
  }
});

test('F11 and Alt+Enter switch full screen, once for a key held down', async () => {
  const page = await open();
  const full = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.keyboard.down('F11');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  await page.keyboard.down('F11'); // held: the key repeats
  await page.keyboard.up('F11');
  await page.waitForTimeout(500);
  assert.equal(await full(), true, 'a repeat of F11 switched back');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  await page.context().close();
});

// The recording a page made, in a folder of its own, replayed headless to its screenshot.
function headlessRecording(name, recording) {
  const lines = recording.split('\n').filter((line) => line !== '');
  return headless(name, lines);
}

// A new tab on a shared game's link, its replay begun.
async function openReplay(link) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1100 } });
  const page = await context.newPage();
  await page.goto(link);
  await page.addStyleTag({ content: '#stage { flex: none; width: 1280px; height: 960px; }' });
  await page.waitForSelector('#replay', { state: 'visible' });
  return page;
}

async function replayed(page) {
  await page.waitForFunction(
    () => !Module.kelvara.replayRunning && Module.kelvara.settled(),
    null,
    {
      timeout: 60000,
      polling: 50,
    },
  );
}

test('a game shared as a link replays in a new page, then the player takes over', async () => {
  const page = await open();
  await page.keyboard.press('h');
  await settle(page);
  await click(page, MOVE.x, MOVE.y);
  await settle(page);
  await page.click('#share');
  await page.waitForFunction(() => Module.kelvara.sharedLink, null, { timeout: 5000 });
  const link = await page.evaluate(() => Module.kelvara.sharedLink);
  const recording = await page.evaluate(() => Module.kelvara.recording());
  assert.match(recording, /^# kelvara --time 12:00:00\n# recording format 1\nat /);
  assert.ok(link.startsWith(server.url + '#recording='), link);
  // The download is the same recording, for kelvara --replay.
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.click('#download-recording'),
  ]);
  assert.equal(fs.readFileSync(await download.path(), 'utf8'), recording);
  await page.context().close();
  const expected = headlessRecording('shared', recording).png;

  // Played to its end as fast as it goes, it shows what the headless host replays it to.
  const watcher = await openReplay(link);
  await watcher.click('#replay button[data-speed="16"]');
  await watcher.click('#replay button[data-speed="0"]');
  await replayed(watcher);
  await expectPicture(watcher, expected, 'the replayed game');
  assert.equal(await watcher.isVisible('#replay'), false);
  await watcher.context().close();

  // Taken over at its start, the game is the player's: the same moves play the same game.
  const player = await openReplay(link);
  await player.click('#take-over');
  await settle(player);
  await player.keyboard.press('h');
  await settle(player);
  await click(player, MOVE.x, MOVE.y);
  await settle(player);
  await expectPicture(
    player,
    headless('taken-over', ['key h', `click ${MOVE.x} ${MOVE.y}`]).png,
    'the move after taking over',
  );
  await player.context().close();
});

test('a link with a damaged or newer recording says so and starts a new game', async () => {
  const zlib = require('node:zlib');
  const packed = (text) =>
    zlib.deflateRawSync(Buffer.from(text)).toString('base64url').replace(/=+$/, '');
  const cases = [
    ['AAAA', "This game's link cannot be replayed: it is damaged. Here is a new game."],
    [
      packed('# kelvara --time 12:00:00\nat 5 jump\n'),
      "This game's recording cannot be replayed: it is damaged: script line 2:",
    ],
    [
      packed('# kelvara --time 12:00:00\n# recording format 9\n'),
      "This game's recording cannot be replayed: it is made by a newer version of the game",
    ],
  ];
  for (const [index, [data, message]] of cases.entries()) {
    const page = await open('#recording=' + data);
    const shown = await page.evaluate(() => document.getElementById('message').textContent);
    assert.ok(shown.startsWith(message), shown);
    await expectPicture(page, headless('refused-' + index, []).png, 'a new game');
    await page.context().close();
  }
});

test('a whole session through every command ends with Play again, with no console message', async () => {
  const page = await open('&nomouse');
  const keys = [
    'h',
    'Space',
    'o',
    'x',
    'b',
    'x',
    's',
    's',
    't',
    'n',
    'n',
    'l',
    'y',
    'ArrowRight',
    'Space',
    'q',
    'y',
  ];
  for (const key of keys) {
    await page.keyboard.press(key);
    await settle(page);
  }
  await page.keyboard.press('x'); // the farewell screen's key
  await page.waitForSelector('#again', { state: 'visible' });
  assert.equal(await page.evaluate(() => Module.kelvara.ended), 0);
  await page.click('#again');
  await settle(page);
  assert.equal(await page.isVisible('#again'), false);
  await page.context().close();
  assert.deepEqual(complaints, []);
});
