// The page in a real browser: Debian's Chromium driven by playwright-core, the page served
// from its build folder on 127.0.0.1 under a sub-path, checked against headless runs of the
// same game.
//
// node page_e2e.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH] [--skip-words]
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const { option, serve, launch } = require('./page_driver.cjs');
const session = require('./page_session.cjs');
const {
  TIME,
  MOVE,
  SAVED_GAME_BYTES,
  STAGE_STYLE,
  Headless,
  stamped,
  settle,
  said,
  expectPicture,
  click,
  touchPlace,
} = session;

const pageDir = option('--page');
const modules = option('--modules');
const chromium = option('--chromium', '');
const game = new Headless(option('--kelvara'));
// The tests that only wait for the game could run side by side, but not on a busy machine:
// the game's clock is real time, its random draws are seeded by the clock's second, and a tab
// starved of the processor draws later than the headless game does. One at a time, then.
const TOGETHER = 1;

let server;
let browser;
const complaints = [];

// A new tab (with storage of its own) on the game at TIME, at the coin prompt, on the 1280 x
// 960 picture; its console's errors and warnings go to complaints.
async function open(query = '', options = {}) {
  return session.open(browser, server.url + '?time=' + TIME + query, {
    viewport: { width: 1280, height: 1100 },
    acceptDownloads: true,
    stage: true,
    complaints,
    ...options,
  });
}

// The tests that only wait for the game, run once the timed ones are done.
const untimed = [];
function together(name, body) {
  untimed.push([name, body]);
}

before(async () => {
  server = await serve(pageDir, '/games/kelvara/');
  browser = await launch(modules, chromium);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  game.remove();
});

together('the coin prompt shows the headless picture and its texts are read out', async () => {
  const page = await open();
  await expectPicture(page, game.run('coin', []).png, 'coin prompt');
  await said(page, 'FLIP COIN?  <H>eads <T>ails');
  assert.notEqual(await page.getAttribute('#screen', 'aria-label'), null);
  await page.context().close();
});

together('keys and clicks play the same game as the headless host', async () => {
  const page = await open();
  await page.keyboard.press('h');
  await settle(page);
  await said(page, 'YOU: 8     COMPUTER: 11');
  await click(page, MOVE.x, MOVE.y);
  await settle(page);
  await expectPicture(
    page,
    game.run('move', await stamped(page, ['key h', `click ${MOVE.x} ${MOVE.y}`])).png,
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
  const tones = game
    .run('tones', [])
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

together('the saved game survives a reload and downloads as the headless save', async () => {
  // On a touch screen: the coin called with the page's H button, and a tap is a left click.
  const page = await open('', { hasTouch: true });
  await page.tap('#letters button:text-is("H")');
  await settle(page);
  await touchPlace(page, MOVE.x, MOVE.y);
  await settle(page);
  await page.keyboard.press('v');
  await settle(page);
  await page.keyboard.press('y');
  await settle(page);
  const script = ['key h', `click ${MOVE.x} ${MOVE.y}`, 'key v', 'key y'];
  const reference = game.run('save', await stamped(page, script));
  await page.reload();
  await page.addStyleTag({ content: STAGE_STYLE });
  await settle(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const bytes = fs.readFileSync(await download.path());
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
  const earlier = game.run('earlier', ['key h', 'key v', 'key y']).saved;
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
    game.run('uploaded', await stamped(page, ['key h', 'key l', 'key y']), [], earlier).png,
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
  // Recorded until a little after the low tone's end on the audio clock.
  await page.waitForFunction(
    (end) => window.recordedUntil > Module.kelvara.audioTime(Module.kelvara.tickMs(end)) + 0.05,
    from + 30,
    { timeout: 10000 },
  );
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
  return game.run(name, lines);
}

// A new tab on a shared game's link, its replay begun.
async function openReplay(link) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1100 } });
  const page = await context.newPage();
  await page.goto(link);
  await page.addStyleTag({ content: STAGE_STYLE });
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

together('a game shared as a link replays in a new page, then the player takes over', async () => {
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
    game.run('taken-over', await stamped(player, ['key h', `click ${MOVE.x} ${MOVE.y}`])).png,
    'the move after taking over',
  );
  await player.context().close();
});

together('a link with a damaged or newer recording says so and starts a new game', async () => {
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
  const expected = game.run('refused', []).png;
  for (const [data, message] of cases) {
    const page = await open('#recording=' + data);
    const shown = await page.evaluate(() => document.getElementById('message').textContent);
    assert.ok(shown.startsWith(message), shown);
    await expectPicture(page, expected, 'a new game');
    await page.context().close();
  }
});

together('a whole session through every command ends with Play again', async () => {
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
});

// ---- The board in words -----------------------------------------------------------------

// These run as a test of their own (node --test-name-pattern="^words: "), and
// are left out of the rest's run with --skip-words.
const wordsTests = [];
function wordsTest(name, body) {
  wordsTests.push(['words: ' + name, body]);
}

// The board as the game draws it: each cell's probe one pixel inside its top-left corner, and
// the cursor outline one pixel further in.
const BOARD = { columns: 23, rows: 14, x: 30, y: 25, width: 25, height: 11 };
const CURSOR_COLOUR = 12;
const PROBE_LETTERS = { 9: '.', 4: 'R', 15: 'W', 0: '#' };
const WORD_LETTERS = { empty: '.', red: 'R', white: 'W', blocked: '#' };
const DIRECTIONS = [-1, 0, 1].flatMap((dc) => [-1, 0, 1].map((dr) => [dc, dr]));

function attribute(dump, x, y) {
  return dump[y * 640 + x];
}

// The board of a dump: rows of letters, and the cell the cursor outline is on.
function dumpBoard(dump) {
  const rows = [];
  let cursor = null;
  for (let row = 1; row <= BOARD.rows; ++row) {
    let letters = '';
    for (let column = 1; column <= BOARD.columns; ++column) {
      const x = BOARD.x + (column - 1) * BOARD.width;
      const y = BOARD.y + (row - 1) * BOARD.height;
      letters += PROBE_LETTERS[attribute(dump, x + 1, y + 1)] ?? '?';
      if (attribute(dump, x + 2, y + 2) === CURSOR_COLOUR) cursor = [column, row];
    }
    rows.push(letters);
  }
  return { rows, cursor };
}

// "Row 9: 2 empty, red, 20 empty. Row 10: ..." back into rows of letters.
function wordsBoard(text) {
  return [...text.matchAll(/Row (\d+): ([^.]*)\./g)].map(([, , runs]) =>
    runs
      .split(', ')
      .map((run) => {
        const [, count, name] = run.match(/^(?:(\d+) )?(\w+)$/);
        return WORD_LETTERS[name].repeat(Number(count || 1));
      })
      .join(''),
  );
}

// The cells a piece of side on (column, row) would turn, by the rule the game explains.
function flips(rows, column, row, side) {
  const at = (c, r) =>
    c >= 1 && c <= BOARD.columns && r >= 1 && r <= BOARD.rows ? rows[r - 1][c - 1] : '';
  if (at(column, row) !== '.') return [];
  const other = side === 'R' ? 'W' : 'R';
  const turned = [];
  for (const [dc, dr] of DIRECTIONS) {
    let run = 0;
    while ((dc || dr) && at(column + (run + 1) * dc, row + (run + 1) * dr) === other) ++run;
    if (run === 0 || at(column + (run + 1) * dc, row + (run + 1) * dr) !== side) continue;
    for (let k = 1; k <= run; ++k) turned.push([column + k * dc, row + k * dr]);
  }
  return turned;
}

// "You 8, computer 11. 66 blocked cells.", as the words count a board.
function tally(rows) {
  const count = (letter) => rows.join('').split(letter).length - 1;
  return `You ${count('R')}, computer ${count('W')}. ${count('#')} blocked cells.`;
}

// The board after side's piece on (column, row).
function play(rows, column, row, side) {
  const next = rows.map((letters) => [...letters]);
  for (const [c, r] of [[column, row], ...flips(rows, column, row, side)])
    next[r - 1][c - 1] = side;
  return next.map((letters) => letters.join(''));
}

// A page whose live region's every line is kept, in order, for the test to read, and the
// game's tick at each key that goes to the game, so that a headless run can type it then.
async function openHeard(query) {
  const page = await open(query);
  await page.evaluate(() => {
    window.keyTicks = [];
    window.addEventListener(
      'keydown',
      (event) => {
        if (event.altKey) return;
        const start = Module.kelvara.tickMs(0);
        window.keyTicks.push((performance.now() - start) / (Module.kelvara.tickMs(1) - start));
      },
      true,
    );
    window.heard = [...document.querySelectorAll('#said p')].map((p) => p.textContent);
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) window.heard.push(node.textContent);
      }
    }).observe(document.getElementById('said'), { childList: true });
  });
  return page;
}

// The keys typed so far as a headless script's lines, each at the tick the page typed it.
async function typed(page, keys) {
  const ticks = await page.evaluate(() => window.keyTicks);
  assert.equal(ticks.length, keys.length);
  return keys.map((key, i) => `at ${ticks[i].toFixed(3)} ${key}`);
}

async function heard(page) {
  return page.evaluate(() => window.heard);
}

// Presses a key for the game and waits until it waits again; the lines said meanwhile.
async function press(page, key) {
  const before = (await heard(page)).length;
  await page.keyboard.press(key);
  await settle(page);
  return (await heard(page)).slice(before);
}

async function readBoard(page) {
  const lines = await press(page, 'Alt+R');
  const text = lines.find((line) => line.startsWith('Row 1: '));
  assert.ok(text, 'Alt+R reads the board');
  return wordsBoard(text);
}

function cursorOf(lines) {
  const said = lines
    .map((line) => line.match(/^Column (\d+), row (\d+), (\w+)\.$/))
    .filter(Boolean);
  assert.ok(said.length > 0, `the cursor is told, in ${JSON.stringify(lines)}`);
  const [, column, row, name] = said[said.length - 1];
  return { column: Number(column), row: Number(row), letter: WORD_LETTERS[name] };
}

const ARROWS = { ArrowRight: 'right', ArrowLeft: 'left', ArrowDown: 'down', ArrowUp: 'up' };

// Steers the cursor from where the words last put it to the cell, checking every step's words,
// and places the piece; the keys pressed go on keys (in the script language) too.
async function placeAt(page, from, target, keys) {
  let at = from;
  while (at.column !== target.column || at.row !== target.row) {
    const key =
      at.column < target.column
        ? 'ArrowRight'
        : at.column > target.column
          ? 'ArrowLeft'
          : at.row < target.row
            ? 'ArrowDown'
            : 'ArrowUp';
    const next = cursorOf(await press(page, key));
    keys.push('key ' + ARROWS[key]);
    assert.notDeepEqual([next.column, next.row], [at.column, at.row], `${key} moved the cursor`);
    at = next;
  }
  keys.push('key space');
  return press(page, 'Space');
}

function placement(lines, who) {
  for (const line of lines) {
    const found = line.match(
      new RegExp(`^${who} placed on column (\\d+), row (\\d+); (\\d+) pieces? turned\\.`),
    );
    if (found) return { column: Number(found[1]), row: Number(found[2]), turned: Number(found[3]) };
  }
  return null;
}

// The best cell for red on the words' board: the most pieces turned, the first such in rows.
function bestMove(rows) {
  let best = null;
  for (let row = 1; row <= BOARD.rows; ++row) {
    for (let column = 1; column <= BOARD.columns; ++column) {
      const turned = flips(rows, column, row, 'R').length;
      if (turned > 0 && (!best || turned > best.turned)) best = { column, row, turned };
    }
  }
  return best;
}

// A game without a mouse, the coin called with H: the page, the keys typed as script lines,
// and what was said up to the first wait for the player.
async function keyboardGame() {
  const page = await openHeard('&nomouse');
  return { page, keys: ['key h'], called: await press(page, 'h') };
}

wordsTest(
  "the cursor, the board and both sides' moves are told as the headless dump has them",
  async () => {
    const { page, keys, called } = await keyboardGame();
    let lines = called;
    // The computer won the toss: its move is told with its cell and count.
    const reply = placement(lines, 'Computer');
    assert.ok(reply, `the computer's first move is told, in ${JSON.stringify(lines)}`);
    let at = cursorOf(lines);
    assert.deepEqual([at.column, at.row], [1, 1]);

    // Down the first column to row 8, then along that row to its end.
    const steps = [...Array(7).fill('ArrowDown'), ...Array(BOARD.columns - 1).fill('ArrowRight')];
    const told = [];
    for (const key of steps) {
      told.push(cursorOf(await press(page, key)));
      keys.push('key ' + ARROWS[key]);
    }
    const reference = dumpBoard(
      game.run('words-row', await typed(page, keys), ['--no-mouse']).dump,
    );
    for (const [i, cell] of told.entries()) {
      const expected = i < 7 ? [1, i + 2] : [i - 5, 8];
      assert.deepEqual([cell.column, cell.row], expected, `step ${i}`);
      assert.equal(cell.letter, reference.rows[cell.row - 1][cell.column - 1], `step ${i}'s cell`);
    }
    assert.deepEqual(reference.cursor, [BOARD.columns, 8]);
    const board = await readBoard(page);
    assert.deepEqual(board, reference.rows);
    assert.equal(board[reply.row - 1][reply.column - 1], 'W');

    // A move of ours, chosen from the words' board: our count, then the computer's reply.
    const move = bestMove(board);
    lines = await placeAt(page, told[told.length - 1], move, keys);
    assert.deepEqual(placement(lines, 'You'), move);
    const answer = placement(lines, 'Computer');
    assert.ok(answer, `the reply is told, in ${JSON.stringify(lines)}`);
    const after = dumpBoard(game.run('words-reply', await typed(page, keys), ['--no-mouse']).dump);
    assert.equal(after.rows[answer.row - 1][answer.column - 1], 'W');
    assert.deepEqual(await readBoard(page), after.rows);
    // The reply turned what its cell closes on the board our move left.
    const ours = play(board, move.column, move.row, 'R');
    assert.equal(flips(ours, answer.column, answer.row, 'W').length, answer.turned);
    assert.deepEqual(play(ours, answer.column, answer.row, 'W'), after.rows);

    const script = [...(await typed(page, keys)), 'key v', 'key y'];
    const saved = game.run('words-saved', script, ['--no-mouse']).saved;
    // Taken back: both pieces lifted and every turned one back. Then the headless game of the
    // same keys, saved, is loaded.
    const lifted = `Taken back: 2 pieces lifted, ${move.turned + answer.turned} turned back.`;
    assert.ok((await press(page, 't')).some((line) => line.startsWith(lifted)));
    assert.deepEqual(await readBoard(page), board);
    await page.setInputFiles('#upload', {
      name: 'KELVAR.GM',
      mimeType: 'text/plain',
      buffer: saved,
    });
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    await press(page, 'l');
    const loaded = await press(page, 'y');
    assert.deepEqual(
      loaded.filter((line) => /^(Game loaded|New board|The board changed)/.test(line)),
      [`Game loaded: ${tally(after.rows)}`],
    );
    assert.deepEqual(await readBoard(page), after.rows);
    await page.context().close();
  },
);

wordsTest(
  'ten moves chosen from the words alone are all taken, and the picture is unchanged',
  async () => {
    const { page, keys, called } = await keyboardGame();
    let lines = called;
    for (let move = 1; move <= 10; ++move) {
      const board = await readBoard(page);
      const best = bestMove(board);
      assert.ok(best, `move ${move}: red has a cell to take`);
      lines = await placeAt(page, cursorOf(lines), best, keys);
      assert.deepEqual(placement(lines, 'You'), best, `move ${move} was taken as told`);
      const reply = placement(lines, 'Computer');
      if (reply) {
        const ours = play(board, best.column, best.row, 'R');
        assert.equal(
          flips(ours, reply.column, reply.row, 'W').length,
          reply.turned,
          `reply ${move}`,
        );
      }
    }
    const reference = game.run('words-ten', await typed(page, keys), ['--no-mouse']);
    assert.deepEqual(await readBoard(page), dumpBoard(reference.dump).rows);
    // The picture is the headless one, which has no words.
    await expectPicture(page, reference.png, 'after ten moves');
    await page.context().close();
  },
);

wordsTest(
  'the page passes axe-core, and the switch silences the words and gives Alt+R back',
  async () => {
    const { page } = await keyboardGame();
    await page.addScriptTag({ path: path.join(modules, 'axe-core', 'axe.min.js') });
    const result = await page.evaluate(() => window.axe.run(document));
    const violations = result.violations.map(
      (violation) => violation.id + ': ' + violation.nodes.map((node) => node.target).join(' '),
    );
    assert.deepEqual(violations, []);
    // The canvas's description: the score and whose turn, and the board row by row.
    const described = (await page.getAttribute('#screen', 'aria-describedby')).split(' ');
    assert.deepEqual(described, ['words-score-now', 'words-board-now']);
    assert.match(
      await page.textContent('#words-score-now'),
      /^You \d+, computer \d+\. Your turn\.$/,
    );
    assert.equal(await page.locator('#words-board-now p').count(), BOARD.rows);

    // The words' buttons take no room until the keyboard reaches them.
    assert.equal((await page.locator('#words').boundingBox()).height, 1);
    await page.focus('#words-switch');
    assert.ok((await page.locator('#words').boundingBox()).height > 1);
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#words-switch', 'aria-pressed'), 'false');
    const lines = [...(await press(page, 'ArrowRight')), ...(await press(page, 'Alt+R'))];
    assert.deepEqual(
      lines.filter((line) => /^(Column|Row) /.test(line)),
      [],
    );
    await page.context().close();
  },
);

// ---- Registered last, so that the timed tests above run first, alone ----------------------

describe('the page beside the headless game', { concurrency: TOGETHER }, () => {
  for (const [name, body] of untimed) test(name, body);
});
const skipWords = process.argv.includes('--skip-words');
describe('the board in words', { concurrency: TOGETHER }, () => {
  for (const [name, body] of wordsTests) test(name, { skip: skipWords }, body);
});

// Once every page of the run has closed.
function noComplaints() {
  assert.deepEqual(complaints, []);
}
test('no page wrote an error or a warning to its console', noComplaints);
test(
  'words: no page wrote an error or a warning to its console',
  { skip: skipWords },
  noComplaints,
);
