// The page as an app: it registers the service worker that keeps the page for offline play,
// and, when a new build has been fetched by an earlier visit, hands over to it before the game
// starts: the new worker takes charge and the page loads again, all of it from the new build.
// KelvaraOffline.thenStart(start) calls start once the page is the current build's.
'use strict';

window.KelvaraOffline = (function () {
  const WORKER = 'service-worker.js';
  // The game's folder in the browser's storage, as its IDBFS keeps it: the folder's name (the
  // database's), and the store and the index in it.
  const SAVE_FOLDER = '/kelvara';
  const IDBFS_VERSION = 21;
  const IDBFS_STORE = 'FILE_DATA';

  // The first opening of the storage in a browser profile takes tens of milliseconds, which the
  // title's first picture would wait for: it is opened here, while the game's own files are
  // still on the way, made as IDBFS makes it, and IDBFS then opens it again at once.
  try {
    const opening = indexedDB.open(SAVE_FOLDER, IDBFS_VERSION);
    opening.onupgradeneeded = () => {
      const store = opening.result.objectStoreNames.contains(IDBFS_STORE)
        ? opening.transaction.objectStore(IDBFS_STORE)
        : opening.result.createObjectStore(IDBFS_STORE);
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    };
    opening.onsuccess = () => opening.result.close();
    opening.onerror = (event) => event.preventDefault();
  } catch {
    // No storage (a private window, or storage turned off): the game says so when it starts.
  }

  function register() {
    navigator.serviceWorker.register(WORKER, { updateViaCache: 'none' }).catch(() => {
      // No worker (a file:// page, or storage turned off): the page works online only.
    });
  }

  // The worker fetches every file of the page again to keep it: on a first visit that waits
  // until the page has loaded and the game has a moment to spare, not to slow its start.
  function registerWhenIdle() {
    const idle = () =>
      window.requestIdleCallback
        ? window.requestIdleCallback(register, { timeout: 2000 })
        : setTimeout(register, 500);
    if (document.readyState === 'complete') idle();
    else window.addEventListener('load', idle, { once: true });
  }

  function thenStart(start) {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      start();
      return;
    }
    // A page no worker controls has no newer build to hand over to: the game starts at once,
    // without waiting to hear of the registration (a tenth of a second on a busy machine).
    if (!navigator.serviceWorker.controller) {
      start();
      registerWhenIdle();
      return;
    }
    navigator.serviceWorker
      .getRegistration()
      .then((registration) => {
        const waiting = registration && registration.waiting;
        if (!waiting) {
          register();
          start();
          return;
        }
        navigator.serviceWorker.addEventListener('controllerchange', () =>
          window.location.reload(),
        );
        waiting.postMessage('take over');
      })
      .catch(() => start());
  }

  return { thenStart };
})();
