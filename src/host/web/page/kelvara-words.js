// The game in words, for players who do not see the screen: the texts the game shows, where
// the keyboard cursor stands and what is on its cell, who placed where and how many pieces
// turned, a placement the game refused, and the board row by row and the score on demand.
// Everything is read from the screen as the game shows it now (the game hands over its text
// cells, KelvaraScreenText, and each cell's probe and the cursor outline's cell,
// KelvaraBoardOnScreen), never from a copy kept here, and said through the page's live region
// only (kelvara-said.js, which says the screen's texts too): the picture, sound, keys and
// timing stay as they are. The page (kelvara-page.js) calls start() with the game's facts,
// printed() for each text the game prints, mode() for a new screen mode, waiting() when the
// game waits for the player, placing() for a click the game takes, and key() first for each
// key; the replay's controls (kelvara-seek.js) say() where a step took the replay.
'use strict';

/* exported pageWords */
// waitingForInput() is true while the game waits for the player (kelvara-clock.js); said
// speaks and reads the screen's text (kelvara-said.js).
function pageWords(waitingForInput, said) {
  // Cursor moves that come quickly (a held arrow key) are said once, where the cursor stopped.
  // The wait is the page's own, no fact of the game's: a held key repeats at the system's
  // pace, not the game's, and this is past a repeat's gap and soon after the cursor stops.
  const CURSOR_AFTER_MS = 200;

  const scoreNow = document.getElementById('words-score-now');

  let facts = null;
  let mouse = true;
  // The board's letters and what each is called, the game's (facts.cellNames).
  let letters = {}; // letter: name
  let red = null;
  let white = null;
  let empty = null;
  let size = null; // the board's columns and rows, as the game tells them
  let board = null; // the last whole board seen, row by row
  let cursor = null; // the cell the cursor was last said on, "column,row"
  let cursorSaid = ''; // what was last said of it
  let turn = '';
  let lastCommand = '';
  let cursorTimer = null;
  // A placement handed to the game: the board then, and the cell it was for.
  let placement = null;

  const speak = said.speak;

  // ---- The screen's text -------------------------------------------------------------------

  // Each text the game prints is read out (kelvara-said.js); a print on the message row while
  // the whole board shows tells the board, and the game's texts tell whose turn it is.
  function printed(row, column, text) {
    if (!said.printed(row, column, text)) return;
    const now = read();
    if (now && row === facts.messageRow) take(now);
    if (row === facts.bannerRow && text === facts.bannerYours) turn = 'Your turn.';
    if (row === facts.bannerRow && text === facts.bannerMine) turn = "The computer's turn.";
    if (text === facts.computerPass) turn = 'Your turn.';
    if (text === facts.playerPass) turn = "The computer's turn.";
    if (text === facts.coinQuestion) turn = 'Call the coin: H heads, T tails.';
    if (text === facts.gameOver) turn = 'Game over.';
    if (text.trim()) describe();
  }

  // ---- The board ---------------------------------------------------------------------------

  // The board on the screen now: { cells, cursor, pointer }, cells null before the grid is
  // drawn, in text mode and while anything but a cell's tile covers a cell's probe.
  function read() {
    if (!facts || !window.Module || !Module._KelvaraBoardOnScreen) return null;
    const at = Module._KelvaraBoardOnScreen();
    if (!at) return null;
    const number = (offset) => Module.HEAP32[(at + offset) >> 2];
    if (!number(facts.boardShownAt)) return null;
    size = { columns: number(facts.boardColumnsAt), rows: number(facts.boardRowsAt) };
    const from = at + facts.boardCellsAt;
    const cells = String.fromCharCode(
      ...Module.HEAPU8.subarray(from, from + size.columns * size.rows),
    );
    const cell = (offset) => (number(offset) ? [number(offset), number(offset + 4)] : null);
    return {
      cells: cells.includes(facts.other) ? null : cells,
      cursor: cell(facts.boardCursorAt),
      pointer: cell(facts.boardPointerAt),
    };
  }

  function letter(cells, column, row) {
    return cells[(row - 1) * size.columns + column - 1];
  }

  function count(cells, which) {
    return cells.split(which).length - 1;
  }

  function plural(n, one) {
    return n + ' ' + one + (n === 1 ? '' : 's');
  }

  function score(cells) {
    return 'You ' + count(cells, red) + ', computer ' + count(cells, white) + '.';
  }

  // "Row 9: 2 empty, red, white, 19 empty."
  function rowWords(cells, row) {
    const runs = [];
    for (let column = 1; column <= size.columns; ++column) {
      const here = letter(cells, column, row);
      const last = runs[runs.length - 1];
      if (last && last.letter === here) {
        ++last.length;
      } else {
        runs.push({ letter: here, length: 1 });
      }
    }
    const words = runs.map((run) => (run.length > 1 ? run.length + ' ' : '') + letters[run.letter]);
    return 'Row ' + row + ': ' + words.join(', ') + '.';
  }

  function boardWords(cells) {
    const rows = [];
    for (let row = 1; row <= size.rows; ++row) rows.push(rowWords(cells, row));
    return rows;
  }

  function scoreWords() {
    if (!board) return 'No board yet.' + (turn ? ' ' + turn : '');
    return score(board) + (turn ? ' ' + turn : '');
  }

  // The canvas's description: the score, whose turn and the cursor's cell; the whole board
  // is read on demand.
  function describe() {
    scoreNow.textContent = scoreWords() + (cursorSaid ? ' Cursor: ' + cursorSaid : '');
  }

  // What changed between two whole boards: one new piece and the pieces it turned, or else
  // what a take-back, a load or a new board did. The score of a move or a take-back is the
  // game's own score line, which it prints once a turn.
  function change(before, after) {
    const placed = [];
    let turned = 0;
    let lifted = 0;
    let other = 0;
    const owner = (cell) => cell === red || cell === white;
    for (let i = 0; i < after.length; ++i) {
      const was = before[i];
      const now = after[i];
      if (was === now) continue;
      if (was === empty && owner(now)) {
        placed.push(i);
      } else if (owner(was) && owner(now)) {
        ++turned;
      } else if (owner(was) && now === empty) {
        ++lifted;
      } else {
        ++other;
      }
    }
    if (placed.length === 1 && lifted === 0 && other === 0) {
      const side = after[placed[0]];
      const onlyTheirs = [...after].every((now, i) => now === before[i] || now === side);
      if (onlyTheirs) {
        const column = (placed[0] % size.columns) + 1;
        const row = Math.floor(placed[0] / size.columns) + 1;
        const who = side === red ? 'You' : 'Computer';
        return `${who} placed on column ${column}, row ${row}; ${plural(turned, 'piece')} turned.`;
      }
    }
    if (lastCommand === facts.takeBackKey.toLowerCase() && other === 0) {
      return `Taken back: ${plural(lifted, 'piece')} lifted, ${turned} turned back.`;
    }
    // Blocked cells change only with a new layout: a new game's, or a loaded game's.
    const what =
      lastCommand === facts.loadKey.toLowerCase()
        ? 'Game loaded'
        : other > 0
          ? 'New board'
          : 'The board changed';
    return `${what}: ${score(after)} ${plural(count(after, facts.blocked), 'blocked cell')}.`;
  }

  // A whole board that differs from the last one is told: the game prints on its message
  // row only while the whole board shows (a banner, the menu or the result panel may cover
  // it at other times), and it does after every placement, take-back, load and new board.
  // A board without pieces is only a load's first step, the cells cleared.
  function take(now) {
    if (!now.cells || now.cells === board) return;
    if (!now.cells.includes(red) && !now.cells.includes(white)) return;
    speak(board === null ? `The board: ${score(now.cells)}` : change(board, now.cells));
    board = now.cells;
    cursor = null;
    lastCommand = '';
    describe();
  }

  // ---- The player's moves ------------------------------------------------------------------

  // A question of the game's stands on its status line.
  function asking() {
    return said
      .screenRow(facts.messageRow)
      .slice(facts.statusColumn - 1)
      .includes(facts.yesNoMark);
  }

  // A click (with the mouse) or Space (without) handed to the game while the player is to
  // move: if the game waits again with the board as it was, it refused the cell.
  function placing() {
    placement = null;
    if (!facts || turn !== 'Your turn.' || !waitingForInput()) return;
    const now = read();
    if (!now || !now.cells || asking()) return;
    placement = { cells: now.cells, cell: mouse ? now.pointer : now.cursor };
  }

  function refused(now) {
    const tried = placement;
    placement = null;
    if (!tried || !now || now.cells !== tried.cells || asking() || turn !== 'Your turn.') return;
    if (!tried.cell) {
      speak('Not on a cell: no piece placed.');
      return;
    }
    const [column, row] = tried.cell;
    const here = letter(now.cells, column, row);
    const why =
      here === facts.blocked
        ? 'is blocked'
        : here === empty
          ? 'captures nothing'
          : 'has a piece already';
    speak(`Column ${column}, row ${row} ${why}: no piece placed.`);
  }

  function sayCursor() {
    cursorTimer = null;
    if (!waitingForInput() || !board) return;
    const now = read();
    if (!now || !now.cursor) return;
    const [column, row] = now.cursor;
    const at = column + ',' + row;
    if (at === cursor) return;
    cursor = at;
    cursorSaid = `Column ${column}, row ${row}, ${letters[letter(board, column, row)]}.`;
    speak(cursorSaid);
    describe();
  }

  // The game sleeps until the player types: a refused placement is said, and where the cursor
  // box stands once it has stopped, with what is on its cell.
  function waiting() {
    Promise.resolve().then(() => {
      if (!waitingForInput()) return;
      if (placement) refused(read());
      if (cursorTimer !== null) clearTimeout(cursorTimer);
      cursorTimer = setTimeout(sayCursor, CURSOR_AFTER_MS);
    });
  }

  function sayBoard() {
    speak(board ? boardWords(board).join(' ') : 'No board yet.');
  }

  function sayScore() {
    speak(scoreWords());
  }

  // Alt+R reads the board and Alt+S the score while the words are on (the game has no use
  // for them); true when the key was one of these. The game's command letters are noted, so
  // that a take-back or a load is called by its name, and Space without a mouse places.
  function key(event) {
    const typed = event.code.startsWith('Key') ? event.code.slice(3).toLowerCase() : '';
    if (said.on() && event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
      const action = { r: sayBoard, s: sayScore }[typed];
      if (action) {
        event.preventDefault();
        if (!event.repeat) action();
        return true;
      }
    }
    if (event.altKey || event.ctrlKey || event.metaKey) return false;
    if (!mouse && event.code === 'Space') placing();
    // A yes answers the command's question.
    if (!facts || typed !== facts.yesKey.toLowerCase()) lastCommand = typed;
    return false;
  }

  // True while nothing is still to be said of what has happened.
  function quiet() {
    return said.quiet() && cursorTimer === null;
  }

  function start(gameFacts, withMouse, isReplaying) {
    facts = gameFacts;
    mouse = withMouse;
    said.start(facts, isReplaying);
    [empty, red, white] = [facts.empty, facts.red, facts.white];
    letters = facts.cellNames;
  }

  function button(id, action) {
    document.getElementById(id).addEventListener('click', () => {
      action();
      document.getElementById('screen').focus();
    });
  }
  button('words-board', sayBoard);
  button('words-score', sayScore);
  button('words-switch', said.switchOnOff);
  describe();

  return {
    start,
    say: speak,
    printed,
    mode: said.mode,
    waiting,
    placing,
    key,
    // What the tests read of the words (the page's probes).
    probes: { quiet, screenText: said.screenText, description: () => scoreNow.textContent },
  };
}
