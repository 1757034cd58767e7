// The saved game in the browser's storage: the game's folder kept in IndexedDB (IDBFS), its
// copy there made when the game saves, and the saved game's download and upload, the upload
// checked by the game's own reader before it takes the saved game's place.
'use strict';

/* exported pageStorage */
// say puts a line of the page's own under the picture.
function pageStorage(say) {
  const NOT_KEPT = 'The browser did not keep the saved game: its storage is full or off.';
  let facts = null;
  let storage = true;
  let persisting = Promise.resolve();
  // True while the game waits for its save to be in the browser's storage.
  let saving = false;

  // Copies the saved game's folder into the browser's storage; wakeUp(0) once it is there,
  // wakeUp(1) when the browser refused it.
  function persist(wakeUp) {
    if (!storage) {
      wakeUp(1);
      return;
    }
    saving = true;
    persisting = new Promise((done) => {
      FS.syncfs(false, (error) => {
        if (error) say(NOT_KEPT);
        saving = false;
        done();
        wakeUp(error ? 1 : 0);
      });
    });
  }

  function savedGamePath() {
    return facts.saveFolder + '/' + facts.savedGame;
  }

  // Before the game's main: the saved game's folder, filled from the browser's storage.
  function start(gameFacts) {
    facts = gameFacts;
    FS.mkdir(facts.saveFolder);
    try {
      FS.mount(IDBFS, {}, facts.saveFolder);
    } catch {
      storage = false;
      return;
    }
    addRunDependency('kelvara-storage');
    FS.syncfs(true, (error) => {
      if (error) {
        storage = false;
        say('This browser keeps no saved game here (private window, or storage turned off).');
      }
      removeRunDependency('kelvara-storage');
    });
  }

  // The saved game's buttons do nothing until the game has started.
  function download() {
    if (!facts) return;
    let bytes;
    try {
      bytes = FS.readFile(savedGamePath());
    } catch {
      say(facts.noGameSaved);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = facts.savedGame;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // The chosen file goes in the saved game's place only when the game's own reader takes it.
  async function upload(file) {
    if (!facts) return;
    const bytes = new Uint8Array(await file.slice(0, facts.savedGameReadBytes).arrayBuffer());
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    const good = Module._KelvaraCheckSavedGame(at, bytes.length) === 1;
    Module._free(at);
    if (!good) {
      say(facts.savedGameDamaged);
      return;
    }
    await persisting;
    FS.writeFile(savedGamePath(), bytes);
    if (!storage) {
      say('Saved game loaded for this visit only: press L in the game to play it.');
      return;
    }
    FS.syncfs(false, (error) => {
      say(error ? NOT_KEPT : 'Saved game loaded: press L in the game to play it.');
    });
  }

  // A file the player chose; a file that cannot even be read is a damaged saved game.
  function load(file) {
    upload(file).catch(() => say(facts.savedGameDamaged));
  }

  return { start, persist, download, load, probes: { saving: () => saving } };
}
