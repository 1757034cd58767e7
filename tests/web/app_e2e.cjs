// The page as an app, in Debian's Chromium: installable, offline after one visit, a new build
// taking over at the next load, at home on a phone's screen and under a finger, keys reaching
// the game from every control, accessible to axe-core, and ./play --web's server.
//
// node app_e2e.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH] [--shots DIR]
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { after, describe, test } = require('node:test');
const { serve, serveLikePlay, launchProfile } = require('./page_driver.cjs');
const session = require('./page_session.cjs');
const {
  TIME,
  SIDE_BY_SIDE,
  STAGE_STYLE,
  option,
  browserRun,
  newContext,
  virtualClock,
  stamped,
  until,
  settle,
  message,
  facts,
  movePoint,
  axeViolations,
  expectPicture,
  expectHeadless,
  headsThenClick,
  click,
  touchPlace,
} = session;

// Every tab on the virtual clock, side by side.
const run = browserRun();
const { game } = run;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvara-app-'));
// Screenshots to look at: the focus ring and the phone's two layouts.
const shots = option('--shots', work);
const FINISH = path.join(__dirname, '..', '..', 'src', 'host', 'web', 'finish_page.py');
const WORKER = path.join(__dirname, '..', '..', 'src', 'host', 'web', 'page', 'service-worker.js');
const PHONES = {
  upright: { width: 390, height: 844 },
  'on its side': { width: 844, height: 390 },
};

const tests = [];
function appTest(name, body) {
  tests.push([name, body]);
}

after(() => fs.rmSync(work, { recursive: true, force: true }));

// On the desktop test's canvas, where each screen pixel's centre shows its colour unblended.
async function openDesktop(url, options = {}) {
  return session.openDesktop(run, url, options);
}

async function openPhone(url, size) {
  return session.open(run.browser, url, {
    viewport: size,
    acceptDownloads: true,
    hasTouch: true,
    isMobile: true,
    deviceScaleFactor: 2,
  });
}

async function keys(page, list) {
  for (const key of list) {
    await page.keyboard.press(key);
    await settle(page);
  }
}

async function workerActive(page) {
  await until(
    page,
    async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return Boolean(
        registration && registration.active && registration.active.state === 'activated',
      );
    },
    null,
    'the service worker is active',
  );
}

async function downloadSaved(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return fs.readFileSync(await download.path());
}

appTest('the browser finds the page installable, its manifest relative to the page', async () => {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await launchProfile(run.modules, run.chromium, profile);
  try {
    await virtualClock(context);
    const page = await context.newPage();
    await page.goto(run.server.url + '?time=' + TIME);
    await settle(page);
    await workerActive(page);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const { url, data } = await cdp.send('Page.getAppManifest');
    const manifest = JSON.parse(data);
    assert.equal(new URL(manifest.start_url, url).href, run.server.url);
    assert.equal(new URL(manifest.scope, url).href, run.server.url);
    const sizes = manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose}`).sort();
    assert.deepEqual(sizes, ['192x192 any', '512x512 any', '512x512 maskable']);
  } finally {
    await context.close();
  }
});

appTest('after one visit the page plays offline, saving and loading included', async () => {
  const page = await openDesktop(run.server.url + '?time=' + TIME);
  const move = await movePoint(page);
  const save = ['key h', `click ${move.x} ${move.y}`, 'key v', 'key y'];
  await workerActive(page);
  await page.context().setOffline(true);
  await page.reload();
  await page.addStyleTag({ content: STAGE_STYLE });
  await settle(page);
  await keys(page, ['h']);
  await click(page, move.x, move.y);
  await settle(page);
  await keys(page, ['v', 'y']);
  const saved = game.run('offline-save', await stamped(page, save)).saved;
  assert.deepEqual(await downloadSaved(page), saved);
  await keys(page, ['l', 'y']);
  const loaded = await stamped(page, [...save, 'key l', 'key y']);
  await expectPicture(page, game.run('offline-load', loaded).png, 'loaded');
  // The saved game is still there on the next offline visit.
  await page.reload();
  await settle(page);
  assert.deepEqual(await downloadSaved(page), saved);
  await page.context().close();
});

// A copy of the built folder with a mark of its build in the page, its script and its style,
// finished again as the build finishes it (a new worker, a new cache name).
function markedBuild(name) {
  const dir = path.join(work, name);
  fs.cpSync(run.pageDir, dir, { recursive: true });
  const append = (file, text) => fs.appendFileSync(path.join(dir, file), text);
  append('index.html', `<meta name="kelvara-test-build" content="${name}">\n`);
  append('kelvara-page.js', `window.kelvaraTestBuild = '${name}';\n`);
  append('kelvara.css', `:root { --kelvara-test-build: ${name}; }\n`);
  execFileSync('python3', [FINISH, dir, WORKER]);
  return dir;
}

async function marks(page) {
  return page.evaluate(() => [
    document.querySelector('meta[name=kelvara-test-build]').content,
    window.kelvaraTestBuild,
    getComputedStyle(document.documentElement).getPropertyValue('--kelvara-test-build').trim(),
  ]);
}

appTest('a new build takes over at the next load, whole, and keeps the saved game', async () => {
  const old = markedBuild('old');
  const next = markedBuild('next');
  const host = await serve(old, '/kelvara/');
  try {
    const page = await openDesktop(host.url + '?time=' + TIME);
    const move = await movePoint(page);
    await workerActive(page);
    await keys(page, ['h']);
    await click(page, move.x, move.y);
    await settle(page);
    await keys(page, ['v', 'y']);
    const saved = await downloadSaved(page);
    host.publish(next);
    // This load is still the old build's, whole; it fetches the new one, which then waits.
    await page.reload();
    await settle(page);
    assert.deepEqual(await marks(page), ['old', 'old', 'old']);
    await until(
      page,
      async () => Boolean((await navigator.serviceWorker.getRegistration()).waiting),
      null,
      'the new build waits',
    );
    await page.reload();
    await settle(page);
    assert.deepEqual(await marks(page), ['next', 'next', 'next']);
    const caches = await page.evaluate(() => window.caches.keys());
    assert.equal(caches.length, 1, `one build's cache, not ${caches}`);
    assert.deepEqual(await downloadSaved(page), saved);
    await page.context().close();
  } finally {
    host.close();
  }
});

for (const [name, size] of Object.entries(PHONES)) {
  appTest(
    `on a phone ${name}: the picture fills the screen and every control takes a thumb`,
    async () => {
      const page = await openPhone(run.server.url + '?time=' + TIME, size);
      const layout = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const at = Module._KelvaraLayout(canvas.width, canvas.height) >> 2;
        const [, , width, height] = Module.HEAP32.subarray(at, at + 4);
        const scale = canvas.getBoundingClientRect().width / canvas.width;
        const controls = [...document.querySelectorAll('button, .button, a, input:not(#upload)')]
          // What a thumb can see: not what is kept for screen readers and the keyboard alone.
          .filter(
            (element) =>
              element.getClientRects().length > 0 &&
              !element.closest('.visually-hidden, #words:not(:focus-within)'),
          )
          .map((element) => {
            const box = element.getBoundingClientRect();
            return { name: element.textContent.trim(), width: box.width, height: box.height };
          });
        const help = [...document.querySelectorAll('#side p.line')]
          .filter((element) => element.getClientRects().length > 0)
          .map((element) => element.className);
        return { picture: [width * scale, height * scale], controls, help };
      });
      await page.screenshot({ path: path.join(shots, `phone-${size.width}x${size.height}.png`) });
      const [width, height] = layout.picture;
      // All of it but the focus ring's border, 3 px each side.
      if (size.width > size.height) {
        assert.ok(Math.abs(height - (size.height - 6)) <= 1, `the picture is ${height} px tall`);
      } else {
        assert.ok(Math.abs(width - (size.width - 6)) <= 1, `the picture is ${width} px wide`);
      }
      assert.ok(layout.controls.length >= 13, `${layout.controls.length} controls`);
      for (const control of layout.controls) {
        assert.ok(
          control.width >= 44 && control.height >= 44,
          `${control.name}: ${control.width} x ${control.height}`,
        );
      }
      assert.ok(layout.help.some((name) => name.includes('touch-help')));
      assert.ok(!layout.help.some((name) => name.includes('keys-help')));
      assert.deepEqual(await axeViolations(page, run.modules), []);
      await page.context().close();
    },
  );
}

appTest(
  'a finger aims, drags and places on the cell it aims at; lifted off, it places nothing',
  async () => {
    // On a touch screen, with the desktop test's canvas, where the picture can be compared
    // pixel for pixel.
    const page = await openDesktop(run.server.url + '?time=' + TIME, { hasTouch: true });
    const move = await movePoint(page);
    await page.tap('#letters button:text-is("H")');
    await settle(page);
    // Aimed at the cell, then slid off the picture: nothing is placed, so the cell is still free
    // for the placement after it.
    await touchPlace(page, move.x, move.y, true);
    await settle(page);
    await touchPlace(page, move.x, move.y);
    await settle(page);
    await expectHeadless(page, game, 'touch', headsThenClick(move), 'after the touch');
    await page.context().close();
  },
);

appTest(
  'a key typed with any page control focused reaches the game; Enter presses the control',
  async () => {
    const page = await openDesktop(run.server.url + '?time=' + TIME + '&nomouse');
    await keys(page, ['h']);
    // Every control a player can reach with Tab (the file input stands in its label).
    const focusControl = (i) =>
      page.evaluate((i) => {
        const all = [...document.querySelectorAll('button, #upload')].filter(
          (element) => element.id === 'upload' || element.getClientRects().length > 0,
        );
        if (i < all.length) all[i].focus();
        return i < all.length ? all[i].id || all[i].textContent : null;
      }, i);
    const script = ['key h'];
    const names = [];
    for (let i = 0; ; ++i) {
      const name = await focusControl(i);
      if (name === null) break;
      names.push(name);
      // Space on the download button places a piece at the cursor, as on the canvas.
      for (const key of name === 'download' ? ['ArrowRight', 'Space'] : ['ArrowRight']) {
        await focusControl(i);
        await page.keyboard.press(key);
        await settle(page);
        script.push('key ' + (key === 'Space' ? 'space' : 'right'));
        assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', name);
        const played = await stamped(page, script);
        const expected = game.run(`focus-${i}-${key}`, played, ['--no-mouse']).png;
        await expectPicture(page, expected, `${key} on ${name}`);
      }
    }
    for (const name of ['fullscreen', 'download', 'upload']) assert.ok(names.includes(name), name);
    // Enter on a focused button is the button's: with no game saved, the download says so.
    await page.focus('#download');
    await page.keyboard.press('Enter');
    assert.equal(await message(page), (await facts(page)).noGameSaved);
    await page.context().close();
  },
);

// The colours at the middle of each edge of the stage's border around the 1280 x 960 canvas,
// in a screenshot of the page, which is kept in the shots folder.
async function edges(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file, clip: { x: 0, y: 0, width: 1286, height: 966 } });
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const at = (x, y) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)].join(',');
    const [middle, across, down] = [image.width / 2, image.width - 2, image.height - 2];
    return [at(1, image.height / 2), at(middle, 1), at(across, image.height / 2), at(middle, down)];
  }, fs.readFileSync(file).toString('base64'));
}

appTest('the canvas shows a focus ring while it has the keys, and none without them', async () => {
  // Wide enough for the stage's border on both sides of the 1280-pixel canvas.
  const page = await openDesktop(run.server.url + '?time=' + TIME, {
    viewport: { width: 1290, height: 1100 },
  });
  await page.focus('#screen');
  const YELLOW = '255,255,85';
  assert.deepEqual(await edges(page, 'focus-ring.png'), [YELLOW, YELLOW, YELLOW, YELLOW]);
  await page.focus('#download');
  for (const edge of await edges(page, 'no-focus-ring.png')) assert.notEqual(edge, YELLOW);
  await page.context().close();
});

appTest('the page has a heading and axe-core finds nothing on the desktop', async () => {
  const page = await openDesktop(run.server.url + '?time=' + TIME);
  assert.equal(await page.textContent('h1'), 'Kelvara');
  assert.deepEqual(await axeViolations(page, run.modules), []);
  await page.context().close();
});

appTest('a message of the page lasts until the game next takes a key', async () => {
  const page = await openDesktop(run.server.url + '?time=' + TIME);
  await page.setInputFiles('#upload', {
    name: 'KELVAR.GM',
    mimeType: 'text/plain',
    buffer: Buffer.from('no'),
  });
  const { savedGameDamaged } = await facts(page);
  assert.equal(await message(page), savedGameDamaged);
  // The pointer's move wakes the game, which takes it and waits again.
  await page.mouse.move(10, 10);
  await settle(page);
  assert.equal(await page.textContent('#message'), savedGameDamaged);
  await keys(page, ['h']);
  assert.equal(await page.textContent('#message'), '');
  await page.context().close();
});

appTest('?volume=0 opens no audio output; another volume opens one at the first key', async () => {
  const cases = [
    ['0', 0],
    ['40', 1],
  ];
  // Each in a tab of its own, side by side.
  const tab = async ([volume, outputs]) => {
    const context = await newContext(run.browser);
    await context.addInitScript(() => {
      const Real = window.AudioContext;
      window.audioOutputs = 0;
      window.AudioContext = class extends Real {
        constructor(...args) {
          super(...args);
          window.audioOutputs += 1;
        }
      };
    });
    const page = await context.newPage();
    await page.goto(run.server.url + '?time=' + TIME + '&volume=' + volume);
    await settle(page);
    // Until the toss and the computer's move have sounded.
    await keys(page, ['h']);
    assert.equal(await page.evaluate(() => window.audioOutputs), outputs, `volume ${volume}`);
    await context.close();
  };
  await Promise.all(cases.map(tab));
});

function get(port, name, headers = {}) {
  return new Promise((resolve, reject) => {
    http
      .get({ host: '127.0.0.1', port, path: '/' + name, headers }, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () =>
          resolve({
            statusCode: response.statusCode,
            headers: response.headers,
            body: Buffer.concat(chunks),
          }),
        );
      })
      .on('error', reject);
  });
}

appTest(
  "./play --web's server: precompressed files, cache headers, its port, a busy port",
  async () => {
    const host = await serveLikePlay(run.pageDir);
    try {
      const wasm = path.join(run.pageDir, 'kelvara.wasm');
      for (const [accepts, encoding, file] of [
        ['gzip, deflate, br, zstd', 'br', wasm + '.br'],
        ['gzip, br;q=0', 'gzip', wasm + '.gz'],
        [undefined, undefined, wasm],
      ]) {
        const headers = accepts ? { 'Accept-Encoding': accepts } : {};
        const response = await get(host.port, 'kelvara.wasm', headers);
        assert.equal(response.headers['content-encoding'], encoding, accepts);
        assert.equal(response.headers['content-type'], 'application/wasm');
        assert.equal(response.headers.vary, 'Accept-Encoding');
        assert.deepEqual(response.body, fs.readFileSync(file), accepts);
      }
      for (const name of ['', 'service-worker.js', 'kelvara.js']) {
        const response = await get(host.port, name);
        assert.equal(response.statusCode, 200, name);
        assert.equal(response.headers['cache-control'], 'no-cache', name);
        const again = await get(host.port, name, { 'If-None-Match': response.headers.etag });
        assert.equal(again.statusCode, 304, name);
      }
      for (const name of [
        'kelvara.wasm.gz',
        'kelvara.js.br',
        '../page/index.html',
        '%2e%2e/index.html',
        'nothing',
      ]) {
        assert.equal((await get(host.port, name)).statusCode, 404, name);
      }
    } finally {
      host.close();
    }
    // --port and KELVARA_PORT, and a port that is taken.
    const taken = net.createServer();
    await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
    const busy = taken.address().port;
    try {
      const free = await new Promise((resolve) => {
        const probe = net.createServer().listen(0, '127.0.0.1', () => {
          const port = probe.address().port;
          probe.close(() => resolve(port));
        });
      });
      const byOption = await serveLikePlay(run.pageDir, ['--port', String(free)]);
      assert.equal(byOption.port, free);
      // Once it has ended, its port is free again.
      await byOption.close();
      const env = { ...process.env, KELVARA_PORT: String(free) };
      const byEnvironment = await serveLikePlay(run.pageDir, [], env);
      assert.equal(byEnvironment.port, free);
      await byEnvironment.close();
      const serveWeb = path.join(__dirname, '..', '..', 'scripts', 'serve-web.py');
      let failure = null;
      try {
        execFileSync('python3', [serveWeb, run.pageDir, '--port', String(busy)], { stdio: 'pipe' });
      } catch (error) {
        failure = error;
      }
      assert.ok(failure, 'the server started on a busy port');
      assert.equal(failure.status, 1);
      assert.equal(
        failure.stderr.toString(),
        `play: port ${busy} is in use; choose another with --port N\n`,
      );
    } finally {
      taken.close();
    }
  },
);

describe('the page as an app', { concurrency: SIDE_BY_SIDE }, () => {
  for (const [name, body] of tests) test(name, body);
});
