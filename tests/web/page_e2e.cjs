// The page in a real browser: Debian's Chromium driven by playwright-core, the page served
// from its build folder on 127.0.0.1 under a sub-path, checked against headless runs of the
// same game.
//
// node page_e2e.cjs --page DIR --kelvara BINARY --modules DIR [--chromium PATH] [--skip-words]
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { describe, test } = require('node:test');
const session = require('./page_session.cjs');
const {
  TIME,
  SIDE_BY_SIDE,
  STAGE_STYLE,
  browserRun,
  newContext,
  stamped,
  until,
  settle,
  message,
  facts,
  movePoint,
  besideWhite,
  axeViolations,
  said,
  expectPicture,
  expectHeadless,
  headsThenClick,
  click,
  touchPlace,
} = session;

// Every tab on the virtual clock, side by side (the page's sound is page_sound.cjs's).
const run = browserRun();
const { game, complaints } = run;

// A new tab (with storage of its own) on the game at TIME, at the coin prompt, on the 1280 x
// 960 picture; its console's errors and warnings go to complaints.
async function open(query = '', options = {}) {
  return session.openDesktop(run, run.server.url + '?time=' + TIME + query, options);
}

const pageTests = [];
function pageTest(name, body) {
  pageTests.push([name, body]);
}

pageTest('the coin prompt shows the headless picture and its texts are read out', async () => {
  const page = await open();
  await expectPicture(page, game.run('coin', []).png, 'coin prompt');
  await said(page, (await facts(page)).coinQuestion.trim());
  assert.notEqual(await page.getAttribute('#screen', 'aria-label'), null);
  await page.context().close();
});

pageTest('keys and clicks play the same game as the headless host', async () => {
  const page = await open();
  const move = await movePoint(page);
  await page.keyboard.press('h');
  await settle(page);
  // The score as the headless game of the same key shows it.
  const { messageRow } = await facts(page);
  const score = game.run('score', await stamped(page, ['key h'])).text.split('\n')[messageRow - 1];
  await said(page, score.trim());
  await click(page, move.x, move.y);
  await settle(page);
  await expectHeadless(page, game, 'move', headsThenClick(move), 'after the move');
  await page.context().close();
});

pageTest('the saved game survives a reload and downloads as the headless save', async () => {
  // On a touch screen: the coin called with the page's H button, and a tap is a left click.
  const page = await open('', { hasTouch: true });
  const move = await movePoint(page);
  const { savedGameBytes } = await facts(page);
  await page.tap('#letters button:text-is("H")');
  await settle(page);
  await touchPlace(page, move.x, move.y);
  await settle(page);
  await page.keyboard.press('v');
  await settle(page);
  await page.keyboard.press('y');
  await settle(page);
  const script = ['key h', `click ${move.x} ${move.y}`, 'key v', 'key y'];
  const reference = game.run('save', await stamped(page, script));
  await page.reload();
  await page.addStyleTag({ content: STAGE_STYLE });
  await settle(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const bytes = fs.readFileSync(await download.path());
  assert.equal(bytes.length, savedGameBytes);
  assert.deepEqual(bytes, reference.saved);

  // A damaged file is refused by the game's reader and leaves the saved game as it was.
  await page.setInputFiles('#upload', {
    name: 'KELVAR.GM',
    mimeType: 'text/plain',
    buffer: bytes.subarray(0, Math.floor(bytes.length / 2)),
  });
  assert.equal(await message(page), (await facts(page)).savedGameDamaged);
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
  assert.equal(await message(page), 'Saved game loaded: press L in the game to play it.');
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

pageTest('F11 and Alt+Enter switch full screen, once for a key held down', async () => {
  const page = await open();
  // Every switch the page asks of the browser, counted as it asks.
  await page.evaluate(() => {
    window.switches = 0;
    for (const [owner, name] of [
      [Element.prototype, 'requestFullscreen'],
      [Document.prototype, 'exitFullscreen'],
    ]) {
      const real = owner[name];
      owner[name] = function (...args) {
        window.switches += 1;
        return real.apply(this, args);
      };
    }
  });
  const full = (on) =>
    until(page, (on) => (document.fullscreenElement !== null) === on, on, `full screen ${on}`);
  await page.keyboard.down('F11');
  await full(true);
  await page.keyboard.down('F11'); // held: the key repeats
  await page.keyboard.up('F11');
  // The page has taken both keys (the keyboard's calls return once it has).
  assert.equal(await page.evaluate(() => window.switches), 1, 'a repeat of F11 switched again');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await full(false);
  await page.keyboard.press('Alt+Enter');
  await full(true);
  assert.equal(await page.evaluate(() => window.switches), 3);
  await page.context().close();
});

// The recording a page made, in a folder of its own, replayed headless to its screenshot.
function headlessRecording(name, recording) {
  const lines = recording.split('\n').filter((line) => line !== '');
  return game.run(name, lines);
}

// A new tab on a shared game's link, its replay begun.
async function openReplay(link) {
  const context = await newContext(run.browser, { viewport: session.DESKTOP });
  const page = await context.newPage();
  await page.goto(link);
  await page.addStyleTag({ content: STAGE_STYLE });
  await until(page, () => !document.getElementById('replay').hidden, null, 'the replay bar');
  return page;
}

async function replayed(page) {
  await until(
    page,
    () => !Module.kelvara.replayRunning && window.kelvaraProbes.settled(),
    null,
    'the replay is over and the game waits for the player',
  );
}

pageTest('a game shared as a link replays in a new page, then the player takes over', async () => {
  const page = await open();
  const move = await movePoint(page);
  await page.keyboard.press('h');
  await settle(page);
  await click(page, move.x, move.y);
  await settle(page);
  await page.click('#share');
  await until(page, () => window.kelvaraProbes.sharedLink, null, 'the shared link');
  const link = await page.evaluate(() => window.kelvaraProbes.sharedLink);
  const recording = await page.evaluate(() => window.kelvaraProbes.recording());
  assert.match(recording, /^# kelvara --time 12:00:00\n# recording format 2\n(at|late) /);
  assert.ok(link.startsWith(run.server.url + '#recording='), link);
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
  await click(player, move.x, move.y);
  await settle(player);
  await expectHeadless(
    player,
    game,
    'taken-over',
    headsThenClick(move),
    'the move after taking over',
  );
  await player.context().close();
});

pageTest('a link with a damaged or newer recording says so and starts a new game', async () => {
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

// Recordings whose moments reach the last tick a recording holds, by a stamp or by waits that
// add up past it, play to their end at "end" and show what the headless host replays them to;
// a link of 4 MiB of keys plays to its end too, in a few megabytes of the game's memory.
pageTest('links to the last tick and to 4 MiB of keys play to their end at "end"', async () => {
  const zlib = require('node:zlib');
  const header = '# kelvara --time 12:00:00\n# recording format 1\n';
  const link = (text) =>
    run.server.url + '#recording=' + zlib.deflateRawSync(Buffer.from(text)).toString('base64url');
  const watch = async (text) => {
    const page = await openReplay(link(text));
    await page.click('#replay button[data-speed="0"]');
    await replayed(page);
    return page;
  };
  const waits = 'wait 1000000000\n'.repeat(5);
  for (const [name, lines] of [
    ['last-tick', 'at 4294967294.999 key h\n'],
    ['past-the-last-tick', waits + 'key h\n'],
  ]) {
    const page = await watch(header + lines);
    await expectPicture(page, headlessRecording(name, header + lines).png, name);
    await page.context().close();
  }
  const keys = header + 'key x\n'.repeat((4 * 1024 * 1024 - 1024) / 6);
  assert.ok(link(keys).length < 16 * 1024);
  const page = await watch(keys);
  const heap = await page.evaluate(() => Module._KelvaraHeapBytes());
  assert.ok(heap <= 48 * 1024 * 1024, 'the game grew to ' + heap + ' bytes');
  await page.context().close();
});

pageTest('a whole session through every command ends with Play again', async () => {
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
  await until(page, () => !document.getElementById('again').hidden, null, 'Play again');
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

const WORD_LETTERS = { empty: '.', red: 'R', white: 'W', blocked: '#' };

// The board of a dump, as the game draws it (its facts say where and in which colours): rows
// of letters, each cell's by its probe one pixel inside its top-left corner, and the cell the
// cursor outline is on, one pixel further in.
function dumpBoard(dump, board) {
  const letters = {
    [board.emptyColour]: '.',
    [board.redColour]: 'R',
    [board.whiteColour]: 'W',
    [board.blockedColour]: '#',
  };
  const attribute = (x, y) => dump[y * board.width + x];
  const rows = [];
  let cursor = null;
  for (let row = 1; row <= board.rows; ++row) {
    let line = '';
    for (let column = 1; column <= board.columns; ++column) {
      const x = board.boardX + (column - 1) * board.cellWidth;
      const y = board.boardY + (row - 1) * board.cellHeight;
      line += letters[attribute(x + 1, y + 1)] ?? '?';
      if (attribute(x + 2, y + 2) === board.cursorColour) cursor = [column, row];
    }
    rows.push(line);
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

function count(rows, letter) {
  return rows.join('').split(letter).length - 1;
}

// "You 8, computer 11. 66 blocked cells.", as the words count a board.
function tally(rows) {
  return `You ${count(rows, 'R')}, computer ${count(rows, 'W')}. ${count(rows, '#')} blocked cells.`;
}

// The pieces on the board after ours placed (turning ours.turned) and the computer's reply
// (turning reply.turned), as the counts the words told say they must be.
function countsAfter(rows, ours, reply) {
  const back = reply ? reply.turned : 0;
  return {
    red: count(rows, 'R') + 1 + ours.turned - back,
    white: count(rows, 'W') - ours.turned + (reply ? 1 + back : 0),
  };
}

function counts(rows) {
  return { red: count(rows, 'R'), white: count(rows, 'W') };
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
        const start = window.kelvaraProbes.tickMs(0);
        window.keyTicks.push(
          (performance.now() - start) / (window.kelvaraProbes.tickMs(1) - start),
        );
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

// Presses a key for the game and waits until it waits again and the words have said it; the
// lines said meanwhile.
async function press(page, key) {
  const before = (await heard(page)).length;
  await page.keyboard.press(key);
  await settle(page);
  await until(page, () => window.kelvaraProbes.words.quiet(), null, 'the words have said it');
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

// Places a red piece where the game takes one, asking the game: from the cursor's cell, it
// tries the free cells beside a white piece in turn until the words say the piece is placed
// (the game refuses the others with a beep). The piece as told, the lines said since the
// placing key, and the cursor's cell then.
async function takeCell(page, from, rows, keys) {
  let at = from;
  for (const cell of besideWhite(rows, { free: '.', white: 'W' })) {
    const lines = await placeAt(page, at, cell, keys);
    const placed = placement(lines, 'You');
    const told = lines.some((line) => line.startsWith('Column ')) ? cursorOf(lines) : cell;
    if (placed) {
      assert.deepEqual([placed.column, placed.row], [cell.column, cell.row], 'the cell told');
      return { placed, lines, at: told };
    }
    at = told;
  }
  throw new Error(`red has no cell to take on ${JSON.stringify(rows)}`);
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
    const at = cursorOf(lines);
    assert.deepEqual([at.column, at.row], [1, 1]);

    // Down the first column to row 8, then along that row to its end.
    const board = await facts(page);
    const { columns } = board;
    const steps = [...Array(7).fill('ArrowDown'), ...Array(columns - 1).fill('ArrowRight')];
    const told = [];
    for (const key of steps) {
      told.push(cursorOf(await press(page, key)));
      keys.push('key ' + ARROWS[key]);
    }
    const reference = dumpBoard(
      game.run('words-row', await typed(page, keys), ['--no-mouse']).dump,
      board,
    );
    for (const [i, cell] of told.entries()) {
      const expected = i < 7 ? [1, i + 2] : [i - 5, 8];
      assert.deepEqual([cell.column, cell.row], expected, `step ${i}`);
      assert.equal(cell.letter, reference.rows[cell.row - 1][cell.column - 1], `step ${i}'s cell`);
    }
    assert.deepEqual(reference.cursor, [columns, 8]);
    const rows = await readBoard(page);
    assert.deepEqual(rows, reference.rows);
    assert.equal(rows[reply.row - 1][reply.column - 1], 'W');

    // A move of ours, chosen from the words' board: our count, then the computer's reply.
    const taken = await takeCell(page, told[told.length - 1], rows, keys);
    const move = taken.placed;
    lines = taken.lines;
    const answer = placement(lines, 'Computer');
    assert.ok(answer, `the reply is told, in ${JSON.stringify(lines)}`);
    const after = dumpBoard(
      game.run('words-reply', await typed(page, keys), ['--no-mouse']).dump,
      board,
    );
    assert.equal(after.rows[answer.row - 1][answer.column - 1], 'W');
    assert.deepEqual(await readBoard(page), after.rows);
    // The headless game's board holds the pieces the two counts told turned.
    assert.deepEqual(counts(after.rows), countsAfter(rows, move, answer));

    const script = [...(await typed(page, keys)), 'key v', 'key y'];
    const saved = game.run('words-saved', script, ['--no-mouse']).saved;
    // Taken back: both pieces lifted and every turned one back (a piece both turned is back
    // as it was). Then the headless game of the same keys, saved, is loaded.
    const turnedBack = [...rows.join('')].filter(
      (letter, i) => letter !== '.' && letter !== after.rows.join('')[i],
    ).length;
    const lifted = `Taken back: 2 pieces lifted, ${turnedBack} turned back.`;
    const takenBack = await press(page, 't');
    assert.ok(
      takenBack.some((line) => line.startsWith(lifted)),
      JSON.stringify(takenBack),
    );
    assert.deepEqual(await readBoard(page), rows);
    await page.setInputFiles('#upload', {
      name: 'KELVAR.GM',
      mimeType: 'text/plain',
      buffer: saved,
    });
    await message(page);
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
    let at = cursorOf(called);
    let board = await readBoard(page);
    for (let move = 1; move <= 10; ++move) {
      const taken = await takeCell(page, at, board, keys);
      at = taken.at;
      const lines = taken.lines;
      const reply = placement(lines, 'Computer');
      const next = await readBoard(page);
      // The board now holds the pieces the two counts told turned.
      assert.deepEqual(counts(next), countsAfter(board, taken.placed, reply), `move ${move}`);
      board = next;
    }
    const reference = game.run('words-ten', await typed(page, keys), ['--no-mouse']);
    assert.deepEqual(board, dumpBoard(reference.dump, await facts(page)).rows);
    // The picture is the headless one, which has no words.
    await expectPicture(page, reference.png, 'after ten moves');
    await page.context().close();
  },
);

wordsTest(
  'the page passes axe-core, and the switch silences the words and gives Alt+R back',
  async () => {
    const { page } = await keyboardGame();
    const violations = await axeViolations(page, run.modules);
    assert.deepEqual(violations, []);
    // The canvas's description: the score, whose turn and the cursor's cell.
    const described = (await page.getAttribute('#screen', 'aria-describedby')).split(' ');
    assert.deepEqual(described, ['words-score-now']);
    assert.match(
      await page.textContent('#words-score-now'),
      /^You \d+, computer \d+\. Your turn\. Cursor: Column \d+, row \d+, \w+\.$/,
    );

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

// ---- Every tab on its virtual clock, side by side ----------------------------------------

describe('the page beside the headless game', { concurrency: SIDE_BY_SIDE }, () => {
  for (const [name, body] of pageTests) test(name, body);
});
const skipWords = process.argv.includes('--skip-words');
describe('the board in words', { concurrency: SIDE_BY_SIDE }, () => {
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
