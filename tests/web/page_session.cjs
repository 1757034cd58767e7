// What the page's tests and benchmarks share: one browser and one server for a run of tests,
// tabs on a clock the test drives (or on real time), waits for what the page shows, headless
// runs of the same game to compare with, the game's own facts, and the page's picture, texts
// and input as a player meets them.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { option, serve, launch } = require('./page_driver.cjs');

const TIME = '12:00:00';
// The tests' own move: a cell the player can take at 12:00:00 after calling heads (movePoint
// gives its screen point). Any such cell would do; what the page does with it is compared with
// the headless game of the same click, never with an answer of the rules kept here.
const MOVE_CELL = { column: 3, row: 9 };
// Only a hang waits this long for what a test waits for.
const HANG_MS = 60000;
// How far the virtual clock goes between two looks at the page.
const STEP_MS = 50;
// Where a tab's virtual clock starts, by the wall clock (the game's own time of day is TIME).
const CLOCK_START = Date.UTC(2026, 0, 1, 12);
// Tests of tabs on the virtual clock side by side: none of them waits on real time.
const SIDE_BY_SIDE = 4;
// The picture at 1280 x 960, where each screen pixel's centre shows its colour unblended, above
// the controls, on a touch screen too.
const STAGE_STYLE =
  'main { flex-direction: column; } ' +
  '#stage { flex: none; width: 1280px; height: 960px; max-width: none; }';

// Headless runs of the game at TIME, each in a folder of its own under one work folder.
class Headless {
  constructor(binary) {
    this.binary = path.resolve(binary);
    this.work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvara-web-'));
  }

  // The run's screenshot (PNG, base64), screen attributes (the dump), screen text (its rows,
  // each a line), trace lines and saved game (or null); options go to the game's command line, and the run starts from an earlier
  // saved game if one is given.
  run(name, script, options = [], earlier = null) {
    const dir = path.join(this.work, name);
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, 'script.txt'), script.join('\n') + '\n');
    if (earlier) fs.writeFileSync(path.join(dir, 'KELVAR.GM'), earlier);
    execFileSync(
      this.binary,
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
        '--dump',
        'dump.bin',
        '--text',
        'text.txt',
        ...options,
      ],
      { cwd: dir },
    );
    const saved = path.join(dir, 'KELVAR.GM');
    return {
      png: fs.readFileSync(path.join(dir, 'shot.png')).toString('base64'),
      trace: fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8').split('\n'),
      saved: fs.existsSync(saved) ? fs.readFileSync(saved) : null,
      dump: fs.readFileSync(path.join(dir, 'dump.bin')),
      text: fs.readFileSync(path.join(dir, 'text.txt'), 'utf8'),
    };
  }

  remove() {
    fs.rmSync(this.work, { recursive: true, force: true });
  }
}

// A run of tests against the page's folder (--page), with the game (--kelvara) headless beside
// it: before the tests, the folder is served on 127.0.0.1 under prefix and Chromium started
// (--modules, --chromium); after them, both end. Every error and warning a tab of open()
// writes to its console goes to run.complaints.
function browserRun(prefix = '/games/kelvara/') {
  const { before, after } = require('node:test');
  const run = {
    pageDir: option('--page'),
    modules: option('--modules'),
    chromium: option('--chromium', ''),
    game: new Headless(option('--kelvara')),
    complaints: [],
    browser: null,
    server: null,
  };
  before(async () => {
    run.server = await serve(run.pageDir, prefix);
    run.browser = await launch(run.modules, run.chromium);
  });
  after(async () => {
    if (run.browser) await run.browser.close();
    if (run.server) run.server.close();
    run.game.remove();
  });
  return run;
}

// The contexts whose tabs run on a virtual clock: it stands still until a wait of the test
// (until) moves it on, STEP_MS at a time, every timer of the page firing at its moment, and
// only while the game waits on that clock or for the player. So a tab plays the same game
// however busy the machine is, and as fast as it can.
const virtualClocks = new WeakSet();

// Puts the context's tabs on a virtual clock, before any of them loads the page. A tab the
// context already has (a profile's first) runs on from CLOCK_START on real time until the
// clock is paused, an hour later by the clock, which no busy machine has reached by then.
async function virtualClock(context) {
  await context.clock.install({ time: CLOCK_START });
  await context.clock.pauseAt(CLOCK_START + 3600 * 1000);
  virtualClocks.add(context);
}

// A new context (the options are Playwright's), its tabs on the virtual clock unless
// realTime; pages made in it with context.newPage() wait on that clock too.
async function newContext(browser, { realTime = false, ...options } = {}) {
  const context = await browser.newContext(options);
  if (!realTime) await virtualClock(context);
  return context;
}

// A new tab (with storage of its own, and the context's options) on url, once the game waits
// for the player; with stage, on the 1280 x 960 picture. With complaints, every error and
// warning the page writes to its console goes there.
async function open(browser, url, { stage = false, complaints = null, ...options } = {}) {
  const context = await newContext(browser, options);
  const page = await context.newPage();
  if (complaints) {
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        complaints.push(message.type() + ': ' + message.text());
      }
    });
    page.on('pageerror', (error) => complaints.push('page error: ' + error.message));
  }
  await page.goto(url);
  if (stage) await page.addStyleTag({ content: STAGE_STYLE });
  await settle(page);
  return page;
}

// The tab of most tests: open() on the desktop's 1280 x 960 picture (in a viewport that holds
// it above the controls), downloads accepted, the console's complaints kept in the run's.
const DESKTOP = { width: 1280, height: 1100 };
async function openDesktop(run, url, options = {}) {
  return open(run.browser, url, {
    viewport: DESKTOP,
    acceptDownloads: true,
    stage: true,
    complaints: run.complaints,
    ...options,
  });
}

// Waits until fn (run in the page, with arg) is true: on a virtual clock, moving it on between
// two looks (unless still, for what comes without the clock); on real time, as the page goes.
// Until the game has started its clock, the virtual one stands still, so that the game's
// moments are the same in every run; and while the game waits for the browser to keep its
// save, which takes the machine's own time: a clock moved on meanwhile would end the game's
// next wait late, by as much as the machine was slow. what names the wait if only a hang
// ends it.
async function until(page, fn, arg, what, { still = false } = {}) {
  if (!virtualClocks.has(page.context())) {
    await page.waitForFunction(fn, arg, { timeout: HANG_MS, polling: 'raf' });
    return;
  }
  const deadline = Date.now() + HANG_MS;
  const started = () =>
    window.kelvaraProbes &&
    window.kelvaraProbes.speakerLevel() !== null &&
    !window.kelvaraProbes.saving();
  // A page that loads itself again meanwhile (a new build taking over) is looked at anew.
  const anew = async (action) => {
    try {
      return await action();
    } catch (error) {
      if (!/Execution context was destroyed|navigat/.test(error.message)) throw error;
      await page.waitForLoadState('domcontentloaded');
      return false;
    }
  };
  while (!(await anew(() => page.evaluate(fn, arg)))) {
    const left = deadline - Date.now();
    if (left <= 0) throw new Error(`${HANG_MS / 1000} s, and still not: ${what}`);
    if (!still && (await anew(() => page.evaluate(started)))) {
      await anew(() => page.clock.runFor(STEP_MS));
    } else {
      // Something that comes by itself: a file read, the browser's storage, the game loading.
      // (The clock moves on again once the game has started and no save is on its way.)
      const moves = still ? 'false' : `(${started})()`;
      await page.waitForFunction(`${moves} || (${fn})(${JSON.stringify(arg ?? null)})`, null, {
        timeout: left,
        polling: 10,
      });
    }
  }
}

// Until the game waits for the player, with its picture shown.
async function settle(page) {
  await until(
    page,
    () => window.kelvaraProbes && window.kelvaraProbes.settled(),
    null,
    'the game waits for the player',
  );
}

// Until the page's message line says something.
async function message(page) {
  await until(
    page,
    () => document.getElementById('message').textContent !== '',
    null,
    'a message under the picture',
    { still: true },
  );
  return page.textContent('#message');
}

// What the game tells of itself (KelvaraPageFacts): the screen's size, the tick's length, the
// board's cells and colours, the saved game's length.
async function facts(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts())));
}

// The screen point at the middle of a cell of the board.
function cellPoint(facts, { column, row }) {
  return {
    x: facts.boardX + (column - 1) * facts.cellWidth + Math.floor(facts.cellWidth / 2),
    y: facts.boardY + (row - 1) * facts.cellHeight + Math.floor(facts.cellHeight / 2),
  };
}

// The screen point of the tests' own move (MOVE_CELL).
async function movePoint(page) {
  return cellPoint(await facts(page), MOVE_CELL);
}

// The board the game shows now (KelvaraBoardOnScreen), its cells in the game's letters (the
// facts' empty, red, white, blocked): {columns, rows, cells}, cells one string row by row; null
// while no board shows.
async function boardCells(page) {
  return page.evaluate(() => {
    const facts = JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts()));
    const at = Module._KelvaraBoardOnScreen();
    const number = (offset) => Module.HEAP32[(at + offset) >> 2];
    if (!at || !number(facts.boardShownAt)) return null;
    const columns = number(facts.boardColumnsAt);
    const rows = number(facts.boardRowsAt);
    const from = at + facts.boardCellsAt;
    const cells = String.fromCharCode(...Module.HEAPU8.subarray(from, from + columns * rows));
    return { columns, rows, cells };
  });
}

// The free cells beside a white piece, in reading order: where a player looks for a move.
// rows holds the board's rows of letters, free and white the letters of a free cell and of a
// white piece in them.
function besideWhite(rows, { free, white }) {
  const isWhite = (c, r) => r >= 1 && r <= rows.length && rows[r - 1][c - 1] === white;
  const cells = [];
  rows.forEach((line, r) => {
    [...line].forEach((letter, c) => {
      const near = [-1, 0, 1].some((dc) =>
        [-1, 0, 1].some((dr) => isWhite(c + 1 + dc, r + 1 + dr)),
      );
      if (letter === free && near) cells.push({ column: c + 1, row: r + 1 });
    });
  });
  return cells;
}

// What axe-core (from the driver's modules) finds on the page: each violation's id and the
// elements it names. It checks in steps of its own timers, which a virtual clock must run.
async function axeViolations(page, modules) {
  await page.addScriptTag({ path: path.join(modules, 'axe-core', 'axe.min.js') });
  await page.evaluate(() => {
    window.axeFound = null;
    window.axe.run(document).then((result) => (window.axeFound = result.violations));
  });
  await until(page, () => window.axeFound !== null, null, 'axe-core has checked the page');
  const found = await page.evaluate(() => window.axeFound);
  return found.map((violation) => `${violation.id}: ${violation.nodes.map((n) => n.target)}`);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The script's lines as the page's game took them, each at its moment (from the page's
// recording), for a headless run of the same game: the computer's picks go by the clock's
// second, so the bare script, typed at the headless host's first waits, plays the page's game
// only while the page keeps up with them. The inputs themselves must be the script's; a busy
// machine may add `late` lines (a wait that ended a tick or more past its moment), which the
// headless run needs to play the same game but which are no input.
async function stamped(page, script) {
  const lines = (await page.evaluate(() => window.kelvaraProbes.recording()))
    .split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'));
  const input = (line) => line.replace(/^(at \S+|and) /, '').replace(/^click \d+ \d+$/, '$& left');
  const typed = lines.filter((line) => !line.startsWith('late '));
  assert.deepEqual(typed.map(input), script.map(input));
  return lines;
}

// Waits until the screen reader's region has said this line.
async function said(page, line) {
  await until(
    page,
    (line) => [...document.querySelectorAll('#said p')].some((p) => p.textContent === line),
    line,
    `the screen reader's region says ${line}`,
  );
}

// Where screen pixel (x, y) is on the page, in CSS pixels.
async function pagePoint(page, x, y) {
  return page.evaluate(
    ([x, y]) => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      const at = Module._KelvaraLayout(canvas.width, canvas.height) >> 2;
      const [left, top, width, height] = Module.HEAP32.subarray(at, at + 4);
      const screen = JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts()));
      const scale = box.width / canvas.width;
      return {
        x: box.left + (left + ((x + 0.5) * width) / screen.width) * scale,
        y: box.top + (top + ((y + 0.5) * height) / screen.height) * scale,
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
    const { width: screenWidth, height: screenHeight } = JSON.parse(
      Module.UTF8ToString(Module._KelvaraPageFacts()),
    );
    const expected = document.createElement('canvas');
    expected.width = screenWidth;
    expected.height = screenHeight;
    const expectedContext = expected.getContext('2d');
    expectedContext.drawImage(image, 0, 0);
    const want = expectedContext.getImageData(0, 0, screenWidth, screenHeight).data;
    const canvas = document.getElementById('screen');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const at = Module._KelvaraLayout(canvas.width, canvas.height) >> 2;
    const [left, top, width, height] = Module.HEAP32.subarray(at, at + 4);
    const wrong = [];
    for (let y = 0; y < screenHeight; ++y) {
      const row = Math.floor(top + ((y + 0.5) * height) / screenHeight);
      for (let x = 0; x < screenWidth; ++x) {
        const column = Math.floor(left + ((x + 0.5) * width) / screenWidth);
        const got = (row * canvas.width + column) * 4;
        const expect = (y * screenWidth + x) * 4;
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

// Checks that the page shows the picture of the headless game (a Headless) of the script,
// typed at the moments the page took it (stamped); name names the headless run.
async function expectHeadless(page, game, name, script, what) {
  await expectPicture(page, game.run(name, await stamped(page, script)).png, what);
}

// The script lines of the tests' first move: heads called, then a click on point.
function headsThenClick(point) {
  return ['key h', `click ${point.x} ${point.y}`];
}

async function click(page, x, y) {
  const at = await pagePoint(page, x, y);
  await page.mouse.click(at.x, at.y);
}

// A finger placed on screen pixel (x, y) as the page asks: it touches the picture lower down,
// slides up until the arrow above it points at (x, y), and lifts. With off, it slides off the
// picture before it lifts, which places nothing.
async function touchPlace(page, x, y, off = false) {
  const at = await pagePoint(page, x, y);
  const above = await page.evaluate(() => window.kelvaraProbes.aimAboveCss);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const finger = (fx, fy) => [{ x: fx, y: fy, id: 1 }];
  const fingerY = at.y + above;
  await touch('touchStart', finger(at.x + 20, fingerY + 25));
  for (let step = 1; step <= 4; ++step) {
    await touch('touchMove', finger(at.x + 20 - 5 * step, fingerY + 25 - (25 * step) / 4));
  }
  if (off) {
    const bottom = await page.evaluate(
      () => document.getElementById('screen').getBoundingClientRect().bottom,
    );
    await touch('touchMove', finger(at.x, bottom + 30));
  }
  await touch('touchEnd', []);
  await cdp.detach();
}

module.exports = {
  TIME,
  MOVE_CELL,
  SIDE_BY_SIDE,
  STAGE_STYLE,
  option,
  browserRun,
  newContext,
  virtualClock,
  Headless,
  DESKTOP,
  open,
  openDesktop,
  until,
  settle,
  message,
  facts,
  cellPoint,
  movePoint,
  boardCells,
  besideWhite,
  axeViolations,
  median,
  stamped,
  said,
  pagePoint,
  differences,
  expectPicture,
  expectHeadless,
  headsThenClick,
  click,
  touchPlace,
};
