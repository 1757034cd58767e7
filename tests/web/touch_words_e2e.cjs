// The page in a player's hands, in Debian's Chromium: a finger reaches every edge of the board
// on phones upright and on their side, the page never scrolls, full screen keeps the letters,
// links start and replay games as a player expects, and the words say what the screen shows.
//
// node touch_words_e2e.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH]
//                          [--shots DIR]
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, describe, test } = require('node:test');
const session = require('./page_session.cjs');
const {
  TIME,
  SIDE_BY_SIDE,
  option,
  browserRun,
  newContext,
  until,
  settle,
  message,
  facts,
  cellPoint,
  movePoint,
  boardCells,
  said,
  click,
} = session;

// Every tab on the virtual clock, side by side.
const run = browserRun();
const { game, complaints } = run;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvara-touch-'));
const shots = option('--shots', work);

// Four phones' screens, in CSS pixels, each upright and on its side; and a phone on its side
// with the browser's bars, the shortest screen the page is laid out for.
const PHONES = [
  [360, 800],
  [390, 844],
  [412, 915],
  [430, 932],
];
const SIZES = PHONES.flatMap(([width, height]) => [
  { width, height },
  { width: height, height: width },
]);
const SHORT = { width: 750, height: 342 };

// A saved game whose four edge cells each take the white piece beside them, and where white
// has no move left after any of them: from the middle of each edge inwards, a line of the
// empty cell (the target), a white piece, a red one and a blocked cell; every other cell is
// empty. The board's size and letters are the game's (its facts).
function edges({ columns, rows }) {
  const column = Math.ceil(columns / 2);
  const row = Math.floor(rows / 2);
  return {
    'the bottom row': { column, row: rows, inwards: [0, -1], gesture: 'slide' },
    'the top row': { column, row: 1, inwards: [0, 1], gesture: 'tap' },
    'the left column': { column: 1, row, inwards: [1, 0], gesture: 'slide' },
    'the right column': { column: columns, row, inwards: [-1, 0], gesture: 'tap' },
  };
}

// The cell steps cells inwards of an edge's target.
function inwards(target, steps) {
  const [across, down] = target.inwards;
  return { column: target.column + steps * across, row: target.row + steps * down };
}

// The edge game's file, in layout 5.
function edgeGame(board) {
  const columns = Array.from({ length: board.columns }, () => Array(board.rows).fill(board.empty));
  for (const target of Object.values(edges(board))) {
    [board.white, board.red, board.blocked].forEach((letter, i) => {
      const { column, row } = inwards(target, i + 1);
      columns[column - 1][row - 1] = letter;
    });
  }
  return Buffer.from(columns.map((letters) => letters.join('') + '\r\n').join('') + ' 5 \r\n');
}

after(() => fs.rmSync(work, { recursive: true, force: true }));

// A tab on the game at TIME with the context's options, once the game waits for the player.
async function open(query = '', options = {}) {
  return session.open(run.browser, run.server.url + '?time=' + TIME + query, {
    complaints,
    ...options,
  });
}

function phone(size) {
  return { viewport: size, hasTouch: true, isMobile: true };
}

// The middle of a cell on the page, in CSS pixels.
async function cellOnPage(page, column, row) {
  const at = cellPoint(await facts(page), { column, row });
  return session.pagePoint(page, at.x, at.y);
}

// The letter the game reads on a cell now, or null while no board shows.
async function cellLetter(page, column, row) {
  const board = await boardCells(page);
  return board && board.cells[(row - 1) * board.columns + column - 1];
}

async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, x, y) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
    });
  return { touch, done: () => cdp.detach() };
}

// A finger tapped on the page's point (x, y).
async function tap(page, at) {
  const { touch, done } = await fingers(page);
  await touch('touchStart', at.x, at.y);
  await touch('touchEnd');
  await done();
}

// A finger that touches the picture below and beside the point, slides until the arrow above
// it points there, and lifts.
async function slide(page, at) {
  // Where the finger must be for the arrow to stand on the point: the arrow's height above the
  // finger falls as the finger nears the picture's bottom edge, so the place is searched for.
  const fingerY = await page.evaluate((y) => {
    let low = y;
    let high = y + window.kelvaraProbes.aimAboveCss;
    for (let step = 0; step < 30; ++step) {
      const middle = (low + high) / 2;
      if (middle - window.kelvaraProbes.aimAboveAt(middle) < y) low = middle;
      else high = middle;
    }
    return (low + high) / 2;
  }, at.y);
  const box = await page.locator('#screen').boundingBox();
  const startX = at.x < box.x + box.width / 2 ? at.x + 30 : at.x - 30;
  const startY = Math.min(fingerY + 20, box.y + box.height - 1);
  const { touch, done } = await fingers(page);
  await touch('touchStart', startX, startY);
  for (let step = 1; step <= 4; ++step) {
    await touch(
      'touchMove',
      startX + ((at.x - startX) * step) / 4,
      startY + ((fingerY - startY) * step) / 4,
    );
  }
  await touch('touchEnd');
  await done();
}

// How far the page scrolls each way.
async function scrolls(page) {
  return page.evaluate(() => {
    const root = document.scrollingElement;
    return [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight];
  });
}

// A letter typed with the page's own button.
async function letter(page, name) {
  await page.tap(`#letters button:text-is("${name}")`);
}

// The edge game loaded into the tab's storage and onto the board, the player to move.
async function loadEdgeGame(page) {
  await page.setInputFiles('#upload', {
    name: 'KELVAR.GM',
    mimeType: 'text/plain',
    buffer: edgeGame(await facts(page)),
  });
  await message(page);
  await letter(page, 'L');
  await settle(page);
  await letter(page, 'Y');
  await settle(page);
}

describe('a finger on a phone', { concurrency: SIDE_BY_SIDE }, () => {
  for (const size of SIZES) {
    test(`${size.width} x ${size.height}: every edge of the board takes a piece`, async () => {
      const page = await open('', phone(size));
      assert.deepEqual(await scrolls(page), [0, 0]);
      await letter(page, 'H');
      await settle(page);
      await loadEdgeGame(page);
      const gameFacts = await facts(page);
      for (const [edge, target] of Object.entries(edges(gameFacts))) {
        assert.equal(await cellLetter(page, target.column, target.row), gameFacts.empty, edge);
        const at = await cellOnPage(page, target.column, target.row);
        await (target.gesture === 'tap' ? tap(page, at) : slide(page, at));
        await until(
          page,
          ([column, row]) => {
            const facts = JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts()));
            const board = Module._KelvaraBoardOnScreen();
            if (!board || !Module.HEAP32[(board + facts.boardShownAt) >> 2]) return false;
            const cell = board + facts.boardCellsAt + (row - 1) * facts.columns + column - 1;
            return String.fromCharCode(Module.HEAPU8[cell]) === facts.red;
          },
          [target.column, target.row],
          `a red piece on ${edge}`,
        );
        // The computer has no move: the player's turn comes again.
        await settle(page);
      }
      assert.deepEqual(await scrolls(page), [0, 0]);
      await page.context().close();
    });
  }

  test('750 x 342, a phone on its side with the browser bars: the page does not scroll', async () => {
    const page = await open('', phone(SHORT));
    assert.deepEqual(await scrolls(page), [0, 0]);
    // Nor once the keyboard has the words' buttons, which then take room.
    await page.focus('#words-switch');
    assert.deepEqual(await scrolls(page), [0, 0]);
    await page.screenshot({ path: path.join(shots, 'phone-750x342.png') });
    await page.context().close();
  });

  test('the focus ring shows for the keyboard only, outside the picture', async () => {
    const page = await open('', { viewport: { width: 1280, height: 900 } });
    const ring = () =>
      page.evaluate(() => getComputedStyle(document.getElementById('screen')).outlineStyle);
    await page.click('#screen');
    assert.equal(await ring(), 'none');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await ring(), 'solid');
    // Drawn in the stage's border, the ring leaves every pixel of the canvas to the picture.
    const [canvas, stage, offset] = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      return [
        screen.getBoundingClientRect().toJSON(),
        document.getElementById('stage').getBoundingClientRect().toJSON(),
        getComputedStyle(screen).outlineOffset,
      ];
    });
    assert.equal(offset, '0px');
    assert.deepEqual(
      [canvas.left - stage.left, stage.right - canvas.right, canvas.top - stage.top],
      [3, 3, 3],
    );
    await page.context().close();
  });

  test('full screen holds the letters and the controls, and the letters work', async () => {
    const page = await open('', phone({ width: 390, height: 844 }));
    await page.tap('#fullscreen');
    await until(
      page,
      () => document.fullscreenElement === document.querySelector('main'),
      null,
      'the game area in full screen',
      { still: true },
    );
    for (const name of ['#letters', '#stage', '#fullscreen']) {
      assert.ok(await page.locator(name).isVisible(), name);
    }
    await page.screenshot({ path: path.join(shots, 'phone-full-screen-390x844.png') });
    await letter(page, 'H');
    await settle(page);
    await until(
      page,
      () => /Your turn/.test(window.kelvaraProbes.words.description()),
      null,
      'the player to move',
    );
    await page.context().close();
  });
});

// A page of a game that has had one move, and the link that replays it.
async function sharedGame() {
  const page = await open('', { viewport: { width: 1280, height: 900 } });
  await page.keyboard.press('h');
  await settle(page);
  const move = await movePoint(page);
  await click(page, move.x, move.y);
  await settle(page);
  await page.click('#share');
  await until(page, () => window.kelvaraProbes.sharedLink, null, 'the shared link', {
    still: true,
  });
  const link = await page.evaluate(() => window.kelvaraProbes.sharedLink);
  const recording = await page.evaluate(() => window.kelvaraProbes.recording());
  await page.context().close();
  return { link, recording };
}

// A key for the game, once the game waits again.
async function pressKey(page, key) {
  await page.keyboard.press(key);
  await settle(page);
}

// Until a replay runs on the page.
async function replaying(page) {
  await until(page, () => !document.getElementById('replay').hidden, null, 'the replay');
}

// Until the words have said all there is to say.
async function quiet(page) {
  await until(page, () => window.kelvaraProbes.words.quiet(), null, 'the words have said it');
}

async function replayed(page) {
  await until(
    page,
    () =>
      !Module.kelvara.replayRunning &&
      window.kelvaraProbes.settled() &&
      window.kelvaraProbes.words.quiet(),
    null,
    'the replay played to its end',
  );
}

// Every line the live region says from now on, each with the screen's text as the words read
// it at that moment.
async function listen(page) {
  await page.evaluate(() => {
    window.heard = [];
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          window.heard.push({
            line: node.textContent,
            screen: window.kelvaraProbes.words.screenText(),
          });
        }
      }
    }).observe(document.getElementById('said'), { childList: true });
  });
}

async function heard(page) {
  return page.evaluate(() => window.heard);
}

// The lines that are the game's own texts (the words' own sentences set apart).
const SENTENCE =
  /^(Your turn\.|The computer's turn\.|(You|Computer) placed |Column \d+, row \d+|The board: |Taken back: |Game loaded: |New board: |The board changed: |Not on a cell)/;
function screenTexts(lines) {
  return lines.filter(({ line }) => !SENTENCE.test(line));
}

async function screenNow(page) {
  return page.evaluate(() => window.kelvaraProbes.words.screenText().join('\n') + '\n');
}

describe('links', { concurrency: SIDE_BY_SIDE }, () => {
  test('Play again after a link starts a new game; a pasted link replays', async () => {
    const { link } = await sharedGame();
    const context = await newContext(run.browser, { viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await page.goto(link);
    await replaying(page);
    await page.click('#replay button[data-speed="0"]');
    await replayed(page);
    // Quit, and past the farewell screen.
    await page.keyboard.press('q');
    await settle(page);
    await page.keyboard.press('y');
    await settle(page);
    await page.keyboard.press('x');
    await until(page, () => !document.getElementById('again').hidden, null, 'Play again');
    await Promise.all([page.waitForEvent('load'), page.click('#again')]);
    assert.equal(new URL(page.url()).hash, '');
    await settle(page);
    assert.equal(await page.evaluate(() => Module.kelvara.replayRunning), false);
    await said(page, (await facts(page)).coinQuestion.trim());

    // The game here is in progress: the page asks first, and a no keeps it.
    await page.keyboard.press('h');
    await settle(page);
    const fragment = link.slice(link.indexOf('#'));
    page.once('dialog', (dialog) => dialog.dismiss());
    await page.evaluate((fragment) => (window.location.hash = fragment), fragment);
    await until(page, () => window.location.hash === '', null, 'the address as it was', {
      still: true,
    });
    assert.equal(await page.evaluate(() => Module.kelvara.replayRunning), false);
    // A yes replays the link's game.
    page.once('dialog', (dialog) => dialog.accept());
    await Promise.all([
      page.waitForEvent('load'),
      page.evaluate((fragment) => (window.location.hash = fragment), fragment),
    ]);
    await replaying(page);
    await context.close();
  });
});

describe('the words', { concurrency: SIDE_BY_SIDE }, () => {
  test('after the option menu the words read only what the screen shows', async () => {
    const page = await open('', { viewport: { width: 1280, height: 900 } });
    await page.keyboard.press('h');
    await settle(page);
    await page.keyboard.press('o');
    await settle(page);
    await page.keyboard.press('Escape');
    await settle(page);
    await listen(page);
    const move = await movePoint(page);
    await click(page, move.x, move.y);
    await settle(page);
    await quiet(page);
    const lines = await heard(page);
    for (const { line, screen } of screenTexts(lines)) {
      assert.ok(
        screen.some((row) => row.includes(line)),
        `"${line}" is on the screen`,
      );
      assert.ok(!/OPTION MENU|TAKE BACK|ANY KEY/.test(line), `"${line}" is not the menu's`);
    }
    // The banners are sentences, and the score is said once a turn.
    assert.ok(
      lines.some(({ line }) => line === "The computer's turn."),
      JSON.stringify(lines),
    );
    assert.ok(lines.some(({ line }) => line === 'Your turn.'));
    const scores = lines.filter(({ line }) =>
      /YOU: \d+ +COMPUTER: \d+|You \d+, computer/.test(line),
    );
    assert.equal(scores.length, 2, JSON.stringify(lines.map(({ line }) => line)));
    // What the words read is the headless game's screen at the same moment.
    const script = await session.stamped(page, [
      'key h',
      'key o',
      'key esc',
      `click ${move.x} ${move.y}`,
    ]);
    assert.equal(await screenNow(page), game.run('menu-text', script).text);
    await page.context().close();
  });

  test("after a replay's end the words hold only what its end shows", async () => {
    const { link, recording } = await sharedGame();
    const context = await newContext(run.browser, { viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await page.goto(link);
    await replaying(page);
    await listen(page);
    await page.click('#replay button[data-speed="0"]');
    await replayed(page);
    const screen = await screenNow(page);
    const lines = recording.split('\n').filter((line) => line !== '');
    assert.equal(screen, game.run('replay-text', lines).text);
    const said = screenTexts(await heard(page)).map(({ line }) => line);
    assert.ok(said.length > 0);
    for (const line of said) assert.ok(screen.includes(line), `"${line}" is on the screen`);
    assert.ok(!said.some((line) => /KELVARA|ENJOY/.test(line)), JSON.stringify(said));
    await context.close();
  });

  // A tab whose game is the edge game, loaded with the keys, the player to move.
  async function openEdgeGame(query) {
    const page = await open(query, { viewport: { width: 1280, height: 900 } });
    await page.keyboard.press('h');
    await settle(page);
    await page.setInputFiles('#upload', {
      name: 'KELVAR.GM',
      mimeType: 'text/plain',
      buffer: edgeGame(await facts(page)),
    });
    await message(page);
    await page.keyboard.press('l');
    await settle(page);
    await page.keyboard.press('y');
    await settle(page);
    return page;
  }

  // The edge game's cells a placement is refused on: the bottom line's blocked cell, a cell
  // far from every line, and the top line's white piece; with the words said for each.
  async function refusedCells(page) {
    const lines = edges(await facts(page));
    const told = (what, { column, row }) => {
      return { column, row, words: `Column ${column}, row ${row} ${what}: no piece placed.` };
    };
    return {
      blocked: told('is blocked', inwards(lines['the bottom row'], 3)),
      nothing: told('captures nothing', { column: 6, row: 6 }),
      taken: told('has a piece already', inwards(lines['the top row'], 1)),
    };
  }

  test('a refused placement is said, with the sound off too', async () => {
    const page = await openEdgeGame('&volume=0');
    const { blocked, nothing, taken } = await refusedCells(page);
    for (const cell of [blocked, nothing, taken]) {
      const at = cellPoint(await facts(page), cell);
      await click(page, at.x, at.y);
      await settle(page);
      await said(page, cell.words);
    }
    await page.context().close();
  });

  test('a refused placement with the keys is said', async () => {
    const page = await openEdgeGame('&nomouse&volume=0');
    const { blocked, nothing } = await refusedCells(page);
    // Each from the cursor's first cell, column 1, row 1, where a cell that captures nothing
    // puts it back (a blocked cell leaves it where it is, the last step).
    const steps = [
      [nothing, [1, 1]],
      [blocked, [blocked.column, blocked.row]],
    ];
    for (const [cell, [column, row]] of steps) {
      for (let i = 1; i < cell.column; ++i) await pressKey(page, 'ArrowRight');
      for (let i = 1; i < cell.row; ++i) await pressKey(page, 'ArrowDown');
      await pressKey(page, 'Space');
      await said(page, cell.words);
      await quiet(page);
      const description = await page.textContent('#words-score-now');
      assert.ok(description.includes(`Cursor: Column ${column}, row ${row},`), description);
    }
    await page.context().close();
  });

  test('the canvas is described short; quick cursor moves are said once', async () => {
    const page = await open('&nomouse', { viewport: { width: 1280, height: 900 } });
    await quiet(page);
    // The coin's question, which the words know by the game's own text.
    assert.match(await page.textContent('#words-score-now'), /Call the coin: H heads, T tails\.$/);
    await page.keyboard.press('h');
    await settle(page);
    await quiet(page);
    assert.equal(await page.getAttribute('#screen', 'aria-describedby'), 'words-score-now');
    const description = await page.textContent('#words-score-now');
    assert.match(
      description,
      /^You \d+, computer \d+\. Your turn\. Cursor: Column 1, row 1, \w+\.$/,
    );
    assert.ok(description.length < 100, description);
    await listen(page);
    for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
    await settle(page);
    await quiet(page);
    const cursor = (await heard(page)).filter(({ line }) => line.startsWith('Column '));
    assert.deepEqual(
      cursor.map(({ line }) => line.replace(/, \w+\.$/, '')),
      ['Column 6, row 1'],
    );
    await page.context().close();
  });
});

test('no page wrote an error or a warning to its console', () => {
  assert.deepEqual(complaints, []);
});
