// What the page's tests share: their options, headless runs of the same game to compare with,
// and the page's picture, texts and input as a player meets them.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { option } = require('./page_driver.cjs');

const TIME = '12:00:00';
// A cell the player can take at 12:00:00 after calling heads: column 3, row 9.
const MOVE = { x: 92, y: 118 };
const SAVED_GAME_BYTES = 373;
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

  // The run's screenshot (PNG, base64), screen attributes (the dump), trace lines and saved
  // game (or null); options go to the game's command line, and the run starts from an earlier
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
    };
  }

  remove() {
    fs.rmSync(this.work, { recursive: true, force: true });
  }
}

// A new tab (with storage of its own, and the context's options) on url, once the game waits
// for the player; with stage, on the 1280 x 960 picture. With complaints, every error and
// warning the page writes to its console goes there.
async function open(browser, url, { stage = false, complaints = null, ...options } = {}) {
  const context = await browser.newContext(options);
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

// The script's lines as the page's game took them, each at its moment (from the page's
// recording), for a headless run of the same game: the computer's picks go by the clock's
// second, so the bare script, typed at the headless host's first waits, plays the page's game
// only while the page keeps up with them. The inputs themselves must be the script's.
async function stamped(page, script) {
  const lines = (await page.evaluate(() => Module.kelvara.recording()))
    .split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'));
  const input = (line) => line.replace(/^(at \S+|and) /, '').replace(/^click \d+ \d+$/, '$& left');
  assert.deepEqual(lines.map(input), script.map(input));
  return lines;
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

// A finger placed on screen pixel (x, y) as the page asks: it touches the picture lower down,
// slides up until the arrow above it points at (x, y), and lifts. With off, it slides off the
// picture before it lifts, which places nothing.
async function touchPlace(page, x, y, off = false) {
  const at = await pagePoint(page, x, y);
  const above = await page.evaluate(() => Module.kelvara.aimAboveCss);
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
  MOVE,
  SAVED_GAME_BYTES,
  STAGE_STYLE,
  option,
  Headless,
  open,
  stamped,
  settle,
  said,
  pagePoint,
  differences,
  expectPicture,
  click,
  touchPlace,
};
