// The board in words, for players who do not see the screen: where the keyboard cursor stands
// and what is on its cell, who placed where and how many pieces turned, the board row by row
// and the score on demand. Everything is read from the screen as the game shows it (the game
// hands over each cell's probe and the cursor outline's cell, KelvaraBoardOnScreen), and said
// through the page's live region only: the picture, sound, keys and timing stay as they are.
// The page (kelvara-page.js) calls printed() for each text the game prints, waiting() when the
// game waits for the player, and key() first for each key.
'use strict';

window.kelvaraWords = (function () {
  const SAID_LINES = 12;
  // Where the game's turn banner says whose turn it is.
  const BANNER_ROW = 13;
  // The game's letters for a cell, as in its saved game.
  const NAMES = { B: 'empty', R: 'red', W: 'white', L: 'blocked' };
  const OWNERS = { R: 'You', W: 'Computer' };

  const said = document.getElementById('said');
  const boardNow = document.getElementById('words-board-now');
  const scoreNow = document.getElementById('words-score-now');
  const onOff = document.getElementById('words-switch');

  let on = true;
  let size = null; // the board's columns and rows, as the game tells them
  let board = null; // the last whole board seen: 322 letters, row by row
  let cursor = null; // the cell the cursor was last said on, "column,row"
  let turn = '';
  let lastCommand = '';

  function speak(text) {
    if (!on) return;
    const line = document.createElement('p');
    line.textContent = text;
    said.appendChild(line);
    while (said.childNodes.length > SAID_LINES) said.removeChild(said.firstChild);
  }

  // The board on the screen now: { cells, cursor, messageRow }, cells null before the grid is
  // drawn, in text mode and while anything but a cell's tile covers a cell's probe.
  function read() {
    if (!window.Module || !Module._KelvaraBoardOnScreen) return null;
    const at = Module._KelvaraBoardOnScreen();
    if (!at) return null;
    const [shown, columns, rows, messageRow, column, row] = Module.HEAP32.subarray(
      at >> 2,
      (at >> 2) + 6,
    );
    if (!shown) return null;
    size = { columns, rows };
    const cells = String.fromCharCode(...Module.HEAPU8.subarray(at + 24, at + 24 + columns * rows));
    return {
      cells: cells.includes('N') ? null : cells,
      cursor: column ? [column, row] : null,
      messageRow,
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
    return 'You ' + count(cells, 'R') + ', computer ' + count(cells, 'W') + '.';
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
    const words = runs.map((run) => (run.length > 1 ? run.length + ' ' : '') + NAMES[run.letter]);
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

  function describe() {
    scoreNow.textContent = scoreWords();
    boardNow.replaceChildren(
      ...(board ? boardWords(board) : ['No board yet.']).map((text) => {
        const line = document.createElement('p');
        line.textContent = text;
        return line;
      }),
    );
  }

  // What changed between two whole boards: one new piece and the pieces it turned, or else
  // what a take-back, a load or a new board did.
  function change(before, after) {
    const placed = [];
    let turned = 0;
    let lifted = 0;
    let other = 0;
    for (let i = 0; i < after.length; ++i) {
      const was = before[i];
      const now = after[i];
      if (was === now) continue;
      if (was === 'B' && OWNERS[now]) {
        placed.push(i);
      } else if (OWNERS[was] && OWNERS[now]) {
        ++turned;
      } else if (OWNERS[was] && now === 'B') {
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
        return (
          `${OWNERS[side]} placed on column ${column}, row ${row}; ` +
          `${plural(turned, 'piece')} turned. ${score(after)}`
        );
      }
    }
    if (lastCommand === 't' && other === 0) {
      return `Taken back: ${plural(lifted, 'piece')} lifted, ${turned} turned back. ${score(after)}`;
    }
    // Blocked cells change only with a new layout: a new game's, or a loaded game's.
    const what =
      lastCommand === 'l' ? 'Game loaded' : other > 0 ? 'New board' : 'The board changed';
    return `${what}: ${score(after)} ${plural(count(after, 'L'), 'blocked cell')}.`;
  }

  // A whole board that differs from the last one is told: the game prints on its message
  // row only while the whole board shows (a banner, the menu or the result panel may cover
  // it at other times), and it does after every placement, take-back, load and new board.
  // A board without pieces is only a load's first step, the cells cleared.
  function take(now) {
    if (!now.cells || now.cells === board || !/[RW]/.test(now.cells)) return;
    speak(board === null ? `The board: ${score(now.cells)}` : change(board, now.cells));
    board = now.cells;
    cursor = null;
    lastCommand = '';
    describe();
  }

  // Each text the game prints; its banners and replies also say whose turn it is.
  function printed(row, column, text) {
    const now = read();
    if (now && row === now.messageRow) take(now);
    if (row === BANNER_ROW && text === 'YOUR') turn = 'Your turn.';
    if (row === BANNER_ROW && text === ' MY ') turn = "The computer's turn.";
    if (text.includes('YOU GO AGAIN')) turn = 'Your turn.';
    if (text.includes('I GO AGAIN')) turn = "The computer's turn.";
    if (text.includes('FLIP COIN')) turn = 'Call the coin: H heads, T tails.';
    if (text.includes('GAME OVER')) turn = 'Game over.';
    if (text.trim()) scoreNow.textContent = scoreWords();
  }

  // The game sleeps until the player types: where the cursor box stands now is said, with
  // what is on its cell.
  function waiting() {
    Promise.resolve().then(() => {
      if (!Module.kelvara.waitingForInput || !board) return;
      const now = read();
      if (!now || !now.cursor) return;
      const [column, row] = now.cursor;
      const at = column + ',' + row;
      if (at === cursor) return;
      cursor = at;
      speak(`Column ${column}, row ${row}, ${NAMES[letter(board, column, row)]}.`);
    });
  }

  function sayBoard() {
    speak(board ? boardWords(board).join(' ') : 'No board yet.');
  }

  function sayScore() {
    speak(scoreWords());
  }

  function switchWords() {
    on = !on;
    onOff.setAttribute('aria-pressed', String(on));
    if (on) speak('Words on.');
  }

  // Alt+R reads the board and Alt+S the score while the words are on (the game has no use
  // for them); true when the key was one of these. The game's command letters are noted, so
  // that a take-back or a load is called by its name.
  function key(event) {
    const typed = event.code.startsWith('Key') ? event.code.slice(3).toLowerCase() : '';
    if (on && event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
      const action = { r: sayBoard, s: sayScore }[typed];
      if (action) {
        event.preventDefault();
        if (!event.repeat) action();
        return true;
      }
    }
    if (event.altKey || event.ctrlKey || event.metaKey) return false;
    // Y answers the command's question.
    if (typed !== 'y') lastCommand = typed;
    return false;
  }

  function button(id, action) {
    document.getElementById(id).addEventListener('click', () => {
      action();
      document.getElementById('screen').focus();
    });
  }
  button('words-board', sayBoard);
  button('words-score', sayScore);
  button('words-switch', switchWords);
  describe();

  return { printed, waiting, key };
})();
