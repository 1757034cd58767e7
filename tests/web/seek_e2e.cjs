// A shared game move by move in Debian's Chromium: a link to a move opens there, paused; every
// step forward and back shows the picture of the headless game stopped at that placement; a
// game taken over from a step back is shared again whole; the controls fit a phone.
//
// node seek_e2e.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH] [--shots DIR]
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test } = require('node:test');
const zlib = require('node:zlib');
const session = require('./page_session.cjs');
const {
  SIDE_BY_SIDE,
  STAGE_STYLE,
  DESKTOP,
  option,
  browserRun,
  newContext,
  until,
  settle,
  message,
  facts,
  cellPoint,
  boardCells,
  besideWhite,
  expectPicture,
  axeViolations,
  click,
} = session;

const run = browserRun();
const { game, complaints } = run;
const shots = option('--shots', fs.mkdtempSync(path.join(os.tmpdir(), 'kelvara-seek-')));

// A whole game at 12:00:00 as the page records it (the test player's game of the whole-game
// benchmark, recorded headless with --record, to the question after the game): well over 100
// placements of both sides.
const WHOLE_GAME = fs.readFileSync(path.join(__dirname, 'whole_game.txt'), 'utf8');

// The headless option that stops a run at the moment of a placement.
const STOP_AT = '--stop-at-move';

function lines(text) {
  return text.split('\n').filter((line) => line !== '');
}

function linkTo(text, move) {
  const data = zlib.deflateRawSync(Buffer.from(text)).toString('base64url');
  return run.server.url + '#recording=' + data + (move === undefined ? '' : '&move=' + move);
}

// The headless game of a recording stopped at the moment of placement k: its screenshot.
const pictures = new Map();
function pictureAt(name, text, k) {
  const key = name + ':' + k;
  if (!pictures.has(key)) {
    pictures.set(key, game.run(`${name}-${k}`, lines(text), [STOP_AT, String(k)]).png);
  }
  return pictures.get(key);
}

// A new tab on a link, on the virtual clock, its console's complaints kept.
async function openLink(link, options = { viewport: DESKTOP }, stage = true) {
  const context = await newContext(run.browser, options);
  const page = await context.newPage();
  // (Chromium's advice on reading a canvas often is for this test's own reads of the picture.)
  page.on('console', (line) => {
    if (/willReadFrequently/.test(line.text())) return;
    if (line.type() === 'error' || line.type() === 'warning') {
      complaints.push(line.type() + ': ' + line.text());
    }
  });
  page.on('pageerror', (error) => complaints.push('page error: ' + error.message));
  await page.goto(link);
  if (stage) await page.addStyleTag({ content: STAGE_STYLE });
  return page;
}

// Until the replay stands paused at placement k with its picture presented and drawn.
async function arrived(page, k) {
  await until(
    page,
    (k) => {
      const state = window.kelvaraProbes.seekState && window.kelvaraProbes.seekState();
      return state && state.at === k && state.paused && state.shown && !state.moving;
    },
    k,
    `the replay paused at move ${k}, its picture shown`,
  );
  await page.evaluate(() => {
    window.drawn = false;
    requestAnimationFrame(() => (window.drawn = true));
  });
  await until(page, () => window.drawn, null, 'a frame drawn');
}

// The game's own account of every placement of the replay shown.
async function placementsOf(page) {
  return page.evaluate(() => {
    const all = [];
    for (let k = 1; k <= Module._KelvaraReplayPlacements(); ++k) {
      all.push(JSON.parse(Module.UTF8ToString(Module._KelvaraPlacement(k))));
    }
    return all;
  });
}

// What the words say of placement k, from the game's own account of it.
async function moveSaid(page, k) {
  const all = await placementsOf(page);
  const { side, column, row, flips } = all[k - 1];
  const turned = `${flips} piece${flips === 1 ? '' : 's'} turned`;
  return `Move ${k} of ${all.length}: ${side} at column ${column}, row ${row}, ${turned}.`;
}

async function saidLines(page) {
  return page.$$eval('#said p', (found) => found.map((p) => p.textContent));
}

describe('seek', { concurrency: SIDE_BY_SIDE }, () => {
  test('a link to a move opens at its picture, paused, and says the move', async () => {
    const page = await openLink(linkTo(WHOLE_GAME, 34));
    await arrived(page, 34);
    await expectPicture(page, pictureAt('whole', WHOLE_GAME, 34), 'move 34');
    const state = await page.evaluate(() => window.kelvaraProbes.seekState());
    assert.ok(state.placements > 100, `${state.placements} placements`);
    // Paused: the game's clock moves on, the replay does not.
    await page.clock.runFor(5000);
    assert.equal((await page.evaluate(() => window.kelvaraProbes.seekState())).at, 34);
    await expectPicture(page, pictureAt('whole', WHOLE_GAME, 34), 'move 34, 5 s later');
    const move = (await placementsOf(page))[33];
    const words = `Move 34 of ${state.placements}: ${move.side} at column ${move.column}, row ${move.row}`;
    assert.ok(
      (await saidLines(page)).some((line) => line.startsWith(words)),
      `the words say ${words}`,
    );
    assert.equal(await page.textContent('#seek-where'), `Move 34 of ${state.placements}`);
    // Share offers the move on screen, and the whole game however much of it has played.
    const shared = async (button) => {
      await page.evaluate(() => (window.kelvaraProbes.sharedLink = null));
      await page.click(button);
      await until(page, () => window.kelvaraProbes.sharedLink, null, 'the shared link');
      return page.evaluate(() => window.kelvaraProbes.sharedLink);
    };
    assert.equal(await shared('#seek-share'), linkTo(WHOLE_GAME, 34));
    assert.equal(await shared('#share'), linkTo(WHOLE_GAME));
    // The game played again on the way to a step says nothing; where it arrives is said once.
    // Steps asked for while the game is on its way add up.
    await page.evaluate(() => (document.getElementById('said').textContent = ''));
    for (let step = 0; step < 5; ++step) await page.keyboard.press('ArrowRight');
    await arrived(page, 39);
    await expectPicture(page, pictureAt('whole', WHOLE_GAME, 39), 'move 39, five steps on');
    assert.deepEqual(await saidLines(page), [await moveSaid(page, 39)]);
    await page.evaluate(() => (document.getElementById('said').textContent = ''));
    await page.keyboard.press('End');
    await arrived(page, state.placements);
    await page.clock.runFor(1000);
    assert.deepEqual(await saidLines(page), [await moveSaid(page, state.placements)]);
    await page.context().close();
  });

  // Past the last placement a link opens at the last; a move that is no number is said, and
  // the replay plays from its start.
  test('a link to a move out of range or of no number opens gently', async () => {
    const far = await openLink(linkTo(WHOLE_GAME, '9'.repeat(25)));
    await until(far, () => window.kelvaraProbes.seekState().placements > 0, null, 'the replay');
    const last = await far.evaluate(() => window.kelvaraProbes.seekState().placements);
    await arrived(far, last);
    await expectPicture(far, pictureAt('whole', WHOLE_GAME, last), 'the last move');
    await far.context().close();
    for (const move of ['-3', '34x', '', '1e3']) {
      const page = await openLink(linkTo(WHOLE_GAME, move));
      assert.match(await message(page), /move is not a move's number/, move);
      await page.click('#replay button[data-speed="16"]');
      await until(
        page,
        () => window.kelvaraProbes.seekState().at >= 1 && !window.kelvaraProbes.seekState().paused,
        null,
        `the replay of a link to move "${move}" plays from its start`,
      );
      await page.context().close();
    }
  });

  test('every step forward and back shows the headless picture of its placement', async () => {
    const page = await openLink(linkTo(WHOLE_GAME, 0));
    await arrived(page, 0);
    const last = await page.evaluate(() => Module._KelvaraReplayPlacements());
    await expectPicture(page, pictureAt('whole', WHOLE_GAME, 0), 'the start');
    for (let k = 1; k <= last; ++k) {
      await page.keyboard.press('ArrowRight');
      await arrived(page, k);
      await expectPicture(page, pictureAt('whole', WHOLE_GAME, k), `forward to move ${k}`);
    }
    // One more step forward stays at the last placement.
    await page.keyboard.press('ArrowRight');
    await arrived(page, last);
    for (let k = last - 1; k >= 0; --k) {
      await page.keyboard.press('ArrowLeft');
      await arrived(page, k);
      await expectPicture(page, pictureAt('whole', WHOLE_GAME, k), `back to move ${k}`);
    }
    // The buttons and the timeline go where their keys go.
    await page.click('#seek-end');
    await arrived(page, last);
    await page.click('#seek-start');
    await arrived(page, 0);
    const box = await page.locator('#timeline-marks').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await arrived(page, Math.round(last / 2));
    await expectPicture(page, pictureAt('whole', WHOLE_GAME, Math.round(last / 2)), 'halfway');
    // Played on from there, the replay passes the next placement and pauses again.
    await page.keyboard.press('Space');
    const from = Math.round(last / 2);
    await until(page, (k) => window.kelvaraProbes.seekState().at > k, from, 'the replay plays on');
    await page.keyboard.press('Space');
    await until(page, () => window.kelvaraProbes.seekState().paused, null, 'paused again');
    // A speed chosen while paused plays on at it.
    const paused = (await page.evaluate(() => window.kelvaraProbes.seekState())).at;
    await page.click('#replay button[data-speed="16"]');
    await until(
      page,
      (k) => window.kelvaraProbes.seekState().at > k + 2,
      paused,
      'the replay plays on at 16x',
    );
    await page.context().close();
  });

  // The player takes red over at placement 20, plays three moves and shares the game: the new
  // link replays the 20 shared placements and the three new ones (with the computer's
  // replies) exactly.
  test('a game taken over at move 20 is shared with its beginning and its new moves', async () => {
    const original = await openLink(linkTo(WHOLE_GAME, 20));
    await arrived(original, 20);
    const shared = (await placementsOf(original)).slice(0, 20);
    await original.click('#take-over');
    await until(original, () => !Module.kelvara.replayRunning, null, 'the player has the game');
    await settle(original);
    const played = [];
    for (let move = 0; move < 3; ++move) played.push(await placeRed(original));
    await original.click('#share');
    await until(original, () => window.kelvaraProbes.sharedLink, null, 'the shared link');
    const link = await original.evaluate(() => window.kelvaraProbes.sharedLink);
    const recording = await original.evaluate(() => window.kelvaraProbes.recording());
    await expectPicture(original, game.run('taken-over', lines(recording)).png, 'after 3 moves');
    await original.context().close();

    const again = await openLink(link);
    await until(again, () => window.kelvaraProbes.seekState().placements > 0, null, 'the replay');
    const replayed = await placementsOf(again);
    assert.deepEqual(replayed.slice(0, 20), shared);
    const red = replayed.slice(20).filter((placement) => placement.side === 'red');
    assert.deepEqual(
      red.map(({ column, row }) => ({ column, row })),
      played,
    );
    await again.click('#seek-end');
    await arrived(again, replayed.length);
    await expectPicture(
      again,
      pictureAt('taken-over', recording, replayed.length),
      'the new link at its last move',
    );
    await again.click('#seek-start');
    await arrived(again, 0);
    for (let k = 1; k <= replayed.length; ++k) {
      await again.keyboard.press('ArrowRight');
      await arrived(again, k);
      await expectPicture(again, pictureAt('taken-over', recording, k), `new link, move ${k}`);
    }
    await again.context().close();
  });

  test('on a phone held upright the controls fit, each a thumb wide', async () => {
    const phone = { width: 390, height: 844 };
    const page = await openLink(
      linkTo(WHOLE_GAME, 34),
      { viewport: phone, hasTouch: true, isMobile: true },
      false,
    );
    await arrived(page, 34);
    await page.screenshot({ path: path.join(shots, 'phone-seek-390x844.png') });
    for (const id of ['seek-start', 'seek-back', 'seek-play', 'seek-forward', 'seek-end']) {
      const box = await page.locator('#' + id).boundingBox();
      assert.ok(box.width >= 44 && box.height >= 44, `${id}: ${box.width} x ${box.height}`);
      assert.ok(box.x >= 0 && box.x + box.width <= phone.width, `${id} across the screen`);
      assert.ok(box.y + box.height <= phone.height, `${id} below the screen`);
    }
    const timeline = await page.locator('#timeline').boundingBox();
    assert.ok(timeline.height >= 44 && timeline.y + timeline.height <= phone.height);
    assert.ok(await page.isVisible('#take-over'));
    assert.deepEqual(await axeViolations(page, run.modules), []);
    assert.deepEqual(await page.evaluate(() => [document.body.scrollHeight, window.innerHeight]), [
      phone.height,
      phone.height,
    ]);
    // A tap on a button steps.
    await page.tap('#seek-forward');
    await arrived(page, 35);
    await page.context().close();
  });
});

// Places a red piece where the game takes one: the empty cells beside a white piece, tried in
// turn, each a click the game refuses or takes; resolves to the cell once a piece stands there
// and the game waits for the player again.
async function placeRed(page) {
  const board = await boardCells(page);
  const { columns } = board;
  const rows = Array.from({ length: board.rows }, (_, r) =>
    board.cells.slice(r * columns, (r + 1) * columns),
  );
  const screen = await facts(page);
  for (const cell of besideWhite(rows, { free: screen.empty, white: screen.white })) {
    const point = cellPoint(screen, cell);
    await click(page, point.x, point.y);
    await settle(page);
    // The computer's reply may have turned it white already.
    const now = await boardCells(page);
    if (now.cells[(cell.row - 1) * columns + cell.column - 1] !== screen.empty) return cell;
  }
  throw new Error('no cell took a red piece');
}

test('no page wrote an error or a warning to its console', () => {
  assert.deepEqual(complaints, []);
});
