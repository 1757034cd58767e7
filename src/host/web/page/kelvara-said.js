// What the words say aloud, and the screen's texts they say: every line goes through the page's
// live region (while the words are on), and each text row the game prints on is read from the
// screen as the game shows it now (KelvaraScreenText), a little after the last print, never
// from a copy kept here. The board in words (kelvara-words.js) hands it the prints and says
// its own lines through it.
'use strict';

/* exported pageSaid */
function pageSaid() {
  const SAID_LINES = 12;
  // A little after the last print, each row printed on is read from the screen: its pieces of
  // text (runs apart by six spaces or more) that were printed since it was last read, so that a
  // question or a banner is said once, whole, even where the game types it letter by letter.
  // The wait is the page's own, no fact of the game's: what a listener finds soon enough, and
  // well past the tick (about 55 ms) the game waits between two letters it types.
  const SAY_AFTER_MS = 300;

  const said = document.getElementById('said');
  const onOff = document.getElementById('words-switch');

  let facts = null;
  let on = true;
  // The pieces of each text row last read, by their first column.
  let heard = [];
  let changed = new Set();
  let sayTimer = null;
  // True while a replay plays to its end at once.
  let replaying = () => false;

  function speak(text) {
    if (!on) return;
    const line = document.createElement('p');
    line.textContent = text;
    said.appendChild(line);
    while (said.childNodes.length > SAID_LINES) said.removeChild(said.firstChild);
  }

  function switchOnOff() {
    on = !on;
    onOff.setAttribute('aria-pressed', String(on));
    if (on) speak('Words on.');
  }

  // Row (1-based) as the screen shows it now, or '' before the game runs.
  function screenRow(row) {
    if (!facts || !Module._KelvaraScreenText) return '';
    const at = Module._KelvaraScreenText();
    if (!at) return '';
    const from = at + (row - 1) * facts.textColumns;
    return String.fromCharCode(...Module.HEAPU8.subarray(from, from + facts.textColumns));
  }

  // The row's pieces: { column, text }.
  function pieces(row) {
    return [...screenRow(row).matchAll(/\S+(?: {1,5}\S+)*/g)].map((found) => ({
      column: found.index + 1,
      text: found[0],
    }));
  }

  function readOut() {
    sayTimer = null;
    // A replay played to its end at once says only what its end shows.
    if (replaying()) {
      sayTimer = setTimeout(readOut, SAY_AFTER_MS);
      return;
    }
    const lines = [];
    for (const row of [...changed].sort((a, b) => a - b)) {
      const now = pieces(row);
      const before = heard[row - 1];
      for (const piece of now) {
        if (before.get(piece.column) === piece.text) continue;
        lines.push({ row, text: piece.text });
      }
      heard[row - 1] = new Map(now.map((piece) => [piece.column, piece.text]));
    }
    changed.clear();
    // The turn banner is one sentence.
    const top = lines.findIndex((line) => line.row === facts.bannerRow);
    const turnLine = lines.findIndex(
      (line) => line.row === facts.bannerRow + 1 && line.text === facts.bannerTurn.trim(),
    );
    if (top >= 0 && turnLine >= 0) {
      const whose = lines[top].text;
      const sentence =
        whose === facts.bannerYours.trim()
          ? 'Your turn.'
          : whose === facts.bannerMine.trim()
            ? "The computer's turn."
            : null;
      if (sentence) {
        lines[top].text = sentence;
        lines.splice(turnLine, 1);
      }
    }
    for (const line of lines) speak(line.text);
  }

  // A print takes off what it covers of the pieces last read on its row: printed again, the
  // same text is said again, unless the print only writes the characters the screen already
  // shows there (the title turning white letter by letter). The game tells of a print before
  // its characters reach the screen. False for a print off the screen's text rows.
  function printed(row, column, text) {
    if (!facts || row < 1 || row > facts.textRows) return false;
    const shown = screenRow(row).slice(column - 1, column - 1 + text.length);
    if (shown !== text) {
      const before = heard[row - 1];
      for (const [start, piece] of [...before]) {
        if (start < column + text.length && column < start + piece.length) before.delete(start);
      }
      changed.add(row);
      if (sayTimer !== null) clearTimeout(sayTimer);
      sayTimer = setTimeout(readOut, SAY_AFTER_MS);
    }
    return true;
  }

  // A new screen mode starts with an empty screen.
  function mode() {
    if (!facts) return;
    if (sayTimer !== null) {
      clearTimeout(sayTimer);
      readOut();
    }
    heard = Array.from({ length: facts.textRows }, () => new Map());
    changed = new Set();
  }

  function start(gameFacts, isReplaying) {
    facts = gameFacts;
    replaying = isReplaying;
    mode();
  }

  // The screen's text rows as the words read them.
  function screenText() {
    if (!facts) return [];
    return Array.from({ length: facts.textRows }, (_, i) => screenRow(i + 1));
  }

  return {
    start,
    speak,
    switchOnOff,
    on: () => on,
    screenRow,
    printed,
    mode,
    // True while no row printed on is still to be said.
    quiet: () => sayTimer === null,
    screenText,
  };
}
