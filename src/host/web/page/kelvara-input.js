// The player's input: keys wherever the focus is, the mouse's pointer and buttons on the
// canvas, touches (kelvara-touch.js), the row of the game's letters as buttons, and the page's
// own buttons. What a key or a place on the canvas means the game decides (KelvaraKey,
// KelvaraPoint); this hands them over and wakes the game.
'use strict';

/* global pageTouch */
/* exported pageInput */
// The parts it hands input to: words (kelvara-words.js) first, the picture's layout for the
// touches' aim, startAudio for the first key or click, wakeGame once the game has input, took
// when the game took a key or a click, and the saved game's download and load.
function pageInput(canvas, gameArea, parts) {
  const { words, layout, startAudio, wakeGame, took, storage } = parts;

  function modifiers(event) {
    return (
      (event.shiftKey ? 1 : 0) |
      (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0) |
      (event.getModifierState('NumLock') ? 16 : 0)
    );
  }

  // The whole game area goes full screen, the letters and the controls with the picture, laid
  // out as the screen's shape has it.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (gameArea.requestFullscreen) {
      gameArea.requestFullscreen().catch(() => {});
    }
  }

  // Hands a key to the game: 0 when it is no PC key, 1 when the game has it, 2 for the
  // full-screen switch.
  function typeKey(key, code, held) {
    if (!Module._KelvaraKey) return 0;
    Module.stringToUTF8(key, Module._KelvaraKeyText(0), 32);
    Module.stringToUTF8(code, Module._KelvaraKeyText(1), 32);
    const meaning = Module._KelvaraKey(held);
    if (meaning === 1) {
      took();
      wakeGame();
    }
    return meaning;
  }

  // Keys reach the game wherever the focus is. A page control that has the focus keeps only
  // Tab (the focus moves on) and Enter (which presses it); every other key of the game, Space
  // included, goes to the game, and the focus with it.
  function onKey(event) {
    startAudio();
    canvas.classList.remove('pointed');
    if (words.key(event)) return;
    const target = event.target;
    const control =
      target !== canvas && target !== document.body && target !== document.documentElement;
    if (control && (event.key === 'Tab' || event.key === 'Enter')) return;
    if (event.metaKey) return;
    const meaning = typeKey(event.key, event.code, modifiers(event));
    if (meaning === 2) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (meaning !== 1) return;
    if (control) {
      event.preventDefault();
      canvas.focus();
      return;
    }
    // The browser's own shortcuts, focus moves and function keys keep working.
    if (event.ctrlKey || event.altKey || event.key === 'Tab' || /^F\d+$/.test(event.key)) return;
    event.preventDefault();
  }

  // The pointer at (x, y) on the page, in CSS pixels.
  function point(x, y) {
    if (!Module._KelvaraPoint) return;
    const box = canvas.getBoundingClientRect();
    Module._KelvaraPoint(
      Math.floor(x - box.left),
      Math.floor(y - box.top),
      Math.round(box.width),
      Math.round(box.height),
      canvas.width,
      canvas.height,
    );
  }

  function press(button) {
    words.placing();
    Module._KelvaraPress(button);
    took();
    wakeGame();
  }

  const touch = pageTouch(canvas, layout, { point, press, wakeGame });

  function onPointerMove(event) {
    if (event.pointerType === 'touch') return;
    point(event.clientX, event.clientY);
    wakeGame();
  }

  function onPointerDown(event) {
    startAudio();
    // Played with the pointer, the canvas shows no focus ring until a key comes (the browser
    // does not see a pointer whose events the page keeps).
    canvas.classList.add('pointed');
    canvas.focus();
    if (!Module._KelvaraPress) return;
    event.preventDefault();
    if (event.pointerType === 'touch') {
      touch.start(event);
      return;
    }
    point(event.clientX, event.clientY);
    const button = event.button === 2 ? 1 : event.button;
    if (button === 0 || button === 1) {
      press(button);
    } else {
      wakeGame();
    }
  }

  document.addEventListener('keydown', onKey);
  document.addEventListener('pointerdown', startAudio);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // After a button has done its work, keys go to the game again.
  function thenPlay(action) {
    return (event) => {
      action(event);
      canvas.focus();
    };
  }
  document.getElementById('fullscreen').addEventListener('click', thenPlay(toggleFullscreen));
  document.getElementById('download').addEventListener('click', thenPlay(storage.download));
  document.getElementById('upload').addEventListener(
    'change',
    thenPlay((event) => {
      const file = event.target.files[0];
      event.target.value = '';
      if (file) storage.load(file);
    }),
  );
  // The letters the game asks for, as buttons for a screen without a keyboard.
  for (const button of document.querySelectorAll('#letters button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault()); // keep the focus
    button.addEventListener('click', () => {
      startAudio();
      typeKey(button.textContent, 'Key' + button.textContent, 0);
    });
  }

  return { probes: touch.probes };
}
