// The page's service worker: it keeps one build's files (finish_page.py writes the three lines
// below) and serves the page from them, with or without a network. A new build is a new worker
// with a cache of its own; it waits while the old one has the page, and the page hands over to
// it at its next load, before the game starts (kelvara-offline.js), so a page only ever has
// the files of one build. The saved game is in the browser's storage (IndexedDB), which no
// worker touches.
'use strict';

const BUILD = 'unfinished';
// What a visit needs, the app's icons included (an installed app offline shows them), kept at
// the install, and its digest.
const FILES = [];
const FILES_DIGEST = '';
const CACHE = 'kelvara-' + BUILD;
const PREFIX = 'kelvara-';

// The digest of the fetched files, as finish_page.py makes it from the folder's.
async function digestOf(bodies) {
  const encoder = new TextEncoder();
  const parts = [];
  FILES.forEach((name, i) => {
    parts.push(encoder.encode(name + '\0' + bodies[i].byteLength + '\0'));
    parts.push(new Uint8Array(bodies[i]));
  });
  const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', all));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Each file as read whole: a response is read as it comes, since the browser fetches only a
// few at a time from one server and an unread one keeps its connection.
async function fetchAll(mode) {
  const files = await Promise.all(
    FILES.map(async (name) => {
      const response = await fetch(new Request(name, { cache: mode }));
      if (!response.ok) throw new Error(name + ': ' + response.status);
      const body = await response.arrayBuffer();
      const { status, statusText, headers } = response;
      return { body, response: () => new Response(body, { status, statusText, headers }) };
    }),
  );
  const digest = await digestOf(files.map((file) => file.body));
  return digest === FILES_DIGEST ? files.map((file) => file.response()) : null;
}

// Every file of this build, or none. The files the page has just loaded are taken from the
// browser's HTTP cache, at no cost on the wire; when they are not all this build's, they are
// asked of the server again, and a folder caught halfway through its upload is not this build
// either: the worker is then not installed, and the browser tries again at a later visit.
async function keepBuild() {
  const responses = (await fetchAll('force-cache')) || (await fetchAll('no-cache'));
  if (!responses) throw new Error('the files on the server are not build ' + BUILD);
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map((name, i) => cache.put(name, responses[i])));
}

self.addEventListener('install', (event) => event.waitUntil(keepBuild()));

// Once in charge, the older builds' caches go.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith(PREFIX) && name !== CACHE)
            .map((name) => caches.delete(name)),
        ),
      ),
  );
});

// The page asks for this at its load when a new build waits.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const folder = new URL('./', self.location);
  const url = new URL(request.url);
  if (url.origin !== folder.origin || !url.pathname.startsWith(folder.pathname)) return;
  // The page is kept as the folder's address ('./'); its address keeps its options in the
  // query (?time=..., ?nomouse).
  let name = url.pathname.slice(folder.pathname.length);
  if (name === '' || name === 'index.html') name = './';
  if (!FILES.includes(name)) return;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(name))
      .then((kept) => kept || fetch(request)),
  );
});
