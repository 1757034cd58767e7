// The page as an app: it registers the service worker that keeps the page for offline play,
// and, when a new build has been fetched by an earlier visit, hands over to it before the game
// starts: the new worker takes charge and the page loads again, all of it from the new build.
// KelvaraOffline.thenStart(start) calls start once the page is the current build's.
'use strict';

window.KelvaraOffline = (function () {
  const WORKER = 'service-worker.js';

  function register() {
    navigator.serviceWorker.register(WORKER, { updateViaCache: 'none' }).catch(() => {
      // No worker (a file:// page, or storage turned off): the page works online only.
    });
  }

  function thenStart(start) {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      start();
      return;
    }
    navigator.serviceWorker
      .getRegistration()
      .then((registration) => {
        const waiting = registration && registration.waiting;
        if (!waiting || !navigator.serviceWorker.controller) {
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
