// What a first visit to the page costs on the wire, from the built folder alone: the page, the
// service worker's script and every file the worker keeps (its FILES, which it fetches as it
// installs: the page's own fetches of them come first and the worker's come from the
// browser's cache), each as the Brotli-compressed NAME.br that ./play --web's server sends a
// browser taking Brotli. The files' sizes are the build's, byte for byte, so this fails
// whenever a change takes a first visit over the README's 100 KB, with every file and its
// size. bench/web_page.cjs measures the same visit on the wire, where each fetch also costs
// its request's and its response's headers, which a folder cannot know: about 760 bytes a
// fetch in headless Chromium from ./play --web's server, so this keeps 800 bytes a fetch
// clear of the 100 KB for them.
//
// node tests/web/first_visit_size.cjs --page DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { option } = require('./page_driver.cjs');

const GOAL_BYTES = 100000;
const HEADERS_BYTES_A_FETCH = 800;

const pageDir = option('--page', path.join(__dirname, '../../build/web/page'));
const worker = 'service-worker.js';
const kept = fs.readFileSync(path.join(pageDir, worker), 'utf8').match(/^const FILES = (.*);$/m);
if (!kept) throw new Error(`${worker} lists no FILES: is ${pageDir} a finished build?`);
// "./" is the page itself.
const fetched = [
  ...JSON.parse(kept[1]).map((name) => (name === './' ? 'index.html' : name)),
  worker,
];

const sizes = fetched.map((name) => {
  const packed = path.join(pageDir, `${name}.br`);
  const sent = fs.existsSync(packed) ? packed : path.join(pageDir, name);
  return { name: path.basename(sent), bytes: fs.statSync(sent).size };
});
const files = sizes.reduce((sum, file) => sum + file.bytes, 0);
const headers = HEADERS_BYTES_A_FETCH * sizes.length;
const most = GOAL_BYTES - headers;
for (const { name, bytes } of [...sizes].sort((a, b) => b.bytes - a.bytes)) {
  console.log(`  ${name}: ${bytes} bytes`);
}
console.log(
  `A first visit: ${sizes.length} files, ${files} bytes; with ${headers} bytes kept for their ` +
    `headers, at most ${most} (${GOAL_BYTES} on the wire).`,
);
if (files > most) {
  console.error(`first visit: ${files - most} bytes over; see the list above`);
  process.exitCode = 1;
}
